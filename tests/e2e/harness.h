#pragma once
#include <optional>
#include <string>
#include <vector>

// Runs the real quelm binary (or another program) with given arguments and input, through pipes or
// under a pseudo-terminal, and collects what it printed. Every run has a hard timeout.

struct RunResult {
    std::string out;  // standard output; under a terminal, what the terminal received
    std::string err;  // standard error
    int exitCode = -1;  // exit status, -1 when a signal ended the program
    int signal = 0;  // the signal that ended it, 0 if none
    bool timedOut = false;
};

struct RunOptions {
    std::vector<std::string> args;
    std::string input;
    std::string cwd;  // empty: a fresh temporary directory, removed afterwards
    bool terminal = false;  // standard input and output on a pseudo-terminal (a console)
    bool closeInput = true;  // end of input after the text: pipe closed, or Ctrl-D on the terminal
    int timeoutMs = 60000;
    long addressSpaceLimitMB = 0;  // address-space limit of the child, 0 for none
    std::vector<std::string> env;  // extra NAME=value entries
    std::string binary;  // empty: the quelm under test; a name without '/' is looked up in PATH
};

RunResult RunQuelm(const RunOptions& options);
// Standard input a pipe: UCI-style output, no prompt, no hash lines.
RunResult RunPipe(const std::string& input, const std::vector<std::string>& args = {});
// Standard input and output a terminal: prompt, hash lines and highlight escapes.
RunResult RunPty(const std::string& input, const std::vector<std::string>& args = {});

// The quelm under test: $QUELM_BINARY, else the one this build made.
std::string QuelmBinary();
// A path below tests/data.
std::string TestData(const std::string& relative);
// The quelm under test is a Windows program (under wine; $QUELM_WINDOWS_PROGRAM set): it separates
// the folders of a path list by ';' and joins a folder and a file name with '\'.
bool WindowsProgram();

// The last line of start-up on a console.
inline const std::string CONSOLE_HINT = "Type help for the commands, quit to end.\n";
// The answer to "xboard": the feature line between blank lines.
inline const std::string FEATURE_LINE =
    "\nfeature myname=\"Quelm 6.25 KX\" setboard=1 analyze=1 colors=0 san=0 ping=1 name=1 memory=1 smp=1 egt=\"syzygy\""
    " variants=\"normal,fischerandom\""
    " option=\"MultiPV -spin 1 1 128\" option=\"Move Overhead -spin 100 0 5000\" option=\"Clear Hash -button\""
    " option=\"OwnBook -check 1\" option=\"BookFile -file \" option=\"UCI_LimitStrength -check 0\""
    " option=\"UCI_Elo -spin 1500 800 2240\" option=\"SyzygyProbeLimit -spin 7 0 7\""
    " option=\"Search -combo *Classic /// Modern\" option=\"EvalFile -file \" done=1\n\n";
// The answer to "uci".
inline const std::string UCI_ANSWER = "id name Quelm 6.25 KX\nid author Ivor Quenby\n"
                                      "option name Hash type spin default 32 min 1 max 51738\n"
                                      "option name Threads type spin default 1 min 1 max 256\n"
                                      "option name MultiPV type spin default 1 min 1 max 128\n"
                                      "option name Move Overhead type spin default 100 min 0 max 5000\n"
                                      "option name Ponder type check default false\n"
                                      "option name Clear Hash type button\n"
                                      "option name OwnBook type check default true\n"
                                      "option name BookFile type string default <empty>\n"
                                      "option name UCI_LimitStrength type check default false\n"
                                      "option name UCI_Elo type spin default 1500 min 800 max 2240\n"
                                      "option name SyzygyPath type string default <empty>\n"
                                      "option name SyzygyProbeLimit type spin default 7 min 0 max 7\n"
                                      "option name UCI_Chess960 type check default false\n"
                                      "option name Search type combo default Classic var Classic var Modern\n"
                                      "option name EvalFile type string default <empty>\n"
                                      "uciok\n";
// The text after the start-up block (after the seed line, the empty line that follows it and, on a
// console, the hint).
std::string AfterStartup(const std::string& out);
// The same text with every seed number replaced by N.
std::string MaskSeed(const std::string& out);

// Terminal escapes written around the banner.
constexpr const char* HIGHLIGHT_ON = "\x1b[1;37m";
constexpr const char* HIGHLIGHT_OFF = "\x1b[0m";

// A temporary directory that is removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }
    // Whole contents of a file in the directory, empty when it does not exist.
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void Write(const std::string& name, const std::string& text) const;

private:
    std::string path;
};

// A program the test talks to step by step through pipes, in its own process group, which is killed
// when the session ends without the program having exited.
class Session {
public:
    explicit Session(const std::vector<std::string>& args = {}, const std::string& binary = "");
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Writes the text in one write.
    void Send(const std::string& text);
    // Waits until the output after the last text found holds text; true when it came in time.
    bool WaitFor(const std::string& text, int timeoutMs = 20000);
    // The next line after the last text found, without its line end; nothing at the timeout or when
    // the output has ended.
    std::optional<std::string> ReadLine(int timeoutMs);
    // Reads lines until one begins with prefix and returns it; every line read is added to seen.
    std::optional<std::string> WaitForLine(const std::string& prefix, int timeoutMs, std::string* seen = nullptr);
    // What standard error has received so far.
    const std::string& Errors();
    // Everything printed so far, and what came after the last text found.
    const std::string& Output();
    std::string Rest();
    void CloseInput();
    void Signal(int sig);
    // Waits for the exit; on a timeout the program is killed and timedOut set.
    RunResult Wait(int timeoutMs = 20000);
    int Pid() const { return pid; }

private:
    // Reads what is waiting, for at most timeoutMs; false when both outputs are closed.
    bool Pump(int timeoutMs);

    int pid = -1;
    int inFd = -1, outFd = -1, errFd = -1;
    bool exited = false;
    int status = 0;
    std::string out, err;
    size_t cursor = 0;
    TempDir dir;  // the program runs in a directory of its own
};
