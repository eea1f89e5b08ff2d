/*
 * Tests the text side of the engine: finding a command from a shortened word, splitting a line
 * into words and numbers, reading lines from standard input, and copying input and output to the
 * log. The input tests push bytes through a StdinPipe and look at what the readers make of them.
 * The last test joins the parts by running CommandLoop over queued lines and then piped ones. The
 * log file and the engine object are globals, so a test that opens a log closes it and sets the
 * pointer back to null.
 */
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "chess/bitboards.h"
#include "frontend/commands.h"
#include "frontend/game.h"
#include "io/input.h"
#include "io/output.h"
#include "io/text.h"
#include "platform/platform.h"

namespace {

// The first word of line is compared with name; minLength is the fewest letters that word may
// have.
struct MatchCase {
    const char* line;
    const char* name;
    int minLength;
    bool matches;
};

TEST(MatchCommand, FirstWordMustBeAPrefixOfAtLeastTheMinimum)
{
    // A match needs three things: the word is no longer than the name, no shorter than the
    // minimum, and equal to the name letter by letter. So "pi 3" fails against "ping" because two
    // letters are fewer than four, while "boo" fails against "board" at its third letter.
    const MatchCase cases[] = {
        {"quit", "quit", 1, true},
        {"q", "quit", 1, true},
        {"qui", "quit", 1, true},
        {"quit now", "quit", 1, true},
        {"q  x", "quit", 1, true},
        {"quitx", "quit", 1, false},  // longer than the name
        {"QUIT", "quit", 1, false},  // case counts
        {"", "quit", 1, false},
        {" quit", "quit", 1, false},  // empty first word
        {"q\tx", "quit", 1, false},  // a tab does not end the word
        {"boo", "board", 1, false},
        {"accepte", "accepted", 8, false},
        {"accepted", "accepted", 8, true},
        {"accepted x", "accepted", 8, true},
        {"pi 3", "ping", 4, false},
        {"ping 3", "ping", 4, true},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchCommand(c.line, c.name, c.minLength), c.matches) << '"' << c.line << "\" vs " << c.name;
}

struct Entry {
    const char* name;
    int minLength;
};

// The command table: every name in full finds its own entry, and one letter short of the minimum it
// does not.
TEST(CommandTable, EveryEntryHasItsMinimumLength)
{
    // The minimums keep similar names apart. With "board" at 1 and "book" at 4, "b" and "bo" mean
    // board, and book has to be typed in full.
    const Entry table[] = {
        {"?", 1},
        {"accepted", 8},
        {"analyze", 2},
        {"attacks", 1},
        {"board", 1},
        {"bench", 5},
        {"bk", 2},
        {"book", 4},
        {"computer", 4},
        {"easy", 4},
        {"epdtest", 3},
        {"eval", 1},
        {"fen", 3},
        {"force", 5},
        {"go", 2},
        {"hard", 4},
        {"help", 1},
        {"isready", 7},
        {"list", 1},
        {"level", 5},
        {"load", 2},
        {"mirror", 2},
        {"mt", 2},
        {"name", 4},
        {"new", 3},
        {"perft", 2},
        {"ping", 4},
        {"position", 8},
        {"post", 4},
        {"protover", 8},
        {"quit", 1},
        {"random", 6},
        {"remove", 3},
        {"rep", 3},
        {"result", 6},
        {"setboard", 8},
        {"setoption", 8},
        {"st", 2},
        {"stop", 4},
        {"test", 1},
        {"time", 2},
        {"uci", 3},
        {"undo", 1},
        {"xboard", 6},
    };
    for (const Entry& e : table) {
        SCOPED_TRACE(e.name);
        const char* found = FindCommand(e.name);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, e.name);
        // The first minLength letters, for example "pe" for perft with a minimum of 2.
        std::string shortest(e.name, size_t(e.minLength));
        found = FindCommand(shortest.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, e.name);
        std::string tooShort(e.name, size_t(e.minLength - 1));
        found = FindCommand(tooShort.c_str());
        // A word that is too short for this entry may still belong to another: "a" is too short
        // for analyze but finds attacks. For entries with a minimum of 1 the word is empty and
        // finds nothing.
        EXPECT_TRUE(found == nullptr || strcmp(found, e.name) != 0) << "\"" << tooShort << "\" finds " << found;
    }
}

// What the order of the table and the minimums make of short and odd words.
TEST(CommandTable, Abbreviations)
{
    // A null name means that no command is found. "st" is a whole command, but "sto" is longer
    // than that name and shorter than the four letters stop needs, so it finds nothing. In the
    // same way "ep" differs from eval at the second letter and is one letter short for epdtest.
    const std::pair<const char*, const char*> cases[] = {
        {"a", "attacks"},
        {"at", "attacks"},
        {"an", "analyze"},
        {"b", "board"},
        {"bo", "board"},
        {"boo", nullptr},
        {"be", nullptr},
        {"h", "help"},
        {"ha", nullptr},
        {"e", "eval"},
        {"ep", nullptr},
        {"epd x", "epdtest"},
        {"l", "list"},
        {"q", "quit"},
        {"t", "test"},
        {"ti", "time"},
        {"u", "undo"},
        {"un", "undo"},
        {"uc", nullptr},
        {"re", nullptr},
        {"rem", "remove"},
        {"rep", "rep"},
        {"st", "st"},
        {"sto", nullptr},
        {"stop", "stop"},
        {"n", nullptr},
        {"ne", nullptr},
        {"p", nullptr},
        {"pe 3", "perft"},
        {"po", nullptr},
        {"QUIT", nullptr},
        {"quitx", nullptr},
        {"", nullptr},
        {" quit", nullptr},
        {"??", nullptr},
        {"exit", nullptr},
        {"ucinewgame", "ucinewgame"},
        {"nopost", "nopost"},
        {"nopos", nullptr},
    };
    for (const auto& [line, name] : cases) {
        const char* found = FindCommand(line);
        if (name == nullptr)
            EXPECT_EQ(found, nullptr) << '"' << line << "\" finds " << found;
        else
            EXPECT_STREQ(found, name) << '"' << line << '"';
    }
}

TEST(Words, BlankRunsSeparateAndTabsDoNot)
{
    // Five words come out: the double and triple blanks each separate once, the tab stays inside
    // its word, and the blank at the end adds no empty sixth word.
    Words w("setoption  name Hash\tx   value 64 ");
    ASSERT_EQ(w.Count(), 5);
    EXPECT_STREQ(w[0], "setoption");
    EXPECT_STREQ(w[2], "Hash\tx");
    EXPECT_STREQ(w[4], "64");
    // An index just past the last word gives null, so a caller can test for a missing argument
    // without asking for the count first.
    EXPECT_EQ(w[5], nullptr);
    EXPECT_EQ(Words("").Count(), 0);
    EXPECT_EQ(Words("   ").Count(), 0);
    EXPECT_STREQ(Words("  go").operator[](0), "go");
    // The longest line holds as many one-letter words as fit.
    std::string full(MAX_INPUT_LINE - 1, 'a');
    // Blanks go on the odd indexes, leaving a letter on each even one. If the limit were 8, the
    // text would be "a a a a": 7 characters and 8 / 2 = 4 words.
    for (size_t i = 1; i < full.size(); i += 2)
        full[i] = ' ';
    Words many(full.c_str());
    EXPECT_EQ(many.Count(), int(MAX_INPUT_LINE / 2));
    EXPECT_STREQ(many[many.Count() - 1], "a");
}

TEST(Words, NumbersReadFromTheStartOfAWord)
{
    // Reading stops at the first character that cannot continue the number, so "64MB" gives 64. A
    // word without digits gives 0, which cannot be told from a real zero, and a value outside 32
    // bits is held at the nearest limit.
    const std::pair<const char*, int32_t> cases[] = {
        {"64", 64},
        {"64MB", 64},
        {"-5", -5},
        {"+7", 7},
        {"  12", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& [word, value] : cases)
        EXPECT_EQ(WordToInt(word), value) << '"' << word << '"';
}

// Lines already taken into the program's own buffer must count as waiting, or a search would
// never see the second of two lines that arrived together.
TEST(Input, BufferedLinesCountAsWaitingInput)
{
    StdinPipe in;
    std::string line;
    EXPECT_FALSE(InputAvailable());
    in.Send("isready\nquit\n");
    EXPECT_TRUE(InputAvailable());
    ASSERT_EQ(ReadInputLine(line), LineRead);
    EXPECT_EQ(line, "isready");
    EXPECT_TRUE(InputAvailable());
    ASSERT_EQ(ReadInputLine(line), LineRead);
    EXPECT_EQ(line, "quit");
    EXPECT_FALSE(InputAvailable());
    in.Close();
    EXPECT_TRUE(InputAvailable());  // the end of input is there to be read
    EXPECT_EQ(ReadInputLine(line), InputEnded);
    // Asking again after the end gives the same answer.
    EXPECT_EQ(ReadInputLine(line), InputEnded);
}

// Half a line is not a line to read yet: a search that looked at it must not wait for the rest.
TEST(Input, OnlyWholeLinesCountAsWaitingLines)
{
    StdinPipe in;
    std::string line;
    EXPECT_FALSE(LineWaiting());
    in.Send("isre");
    EXPECT_FALSE(LineWaiting());
    // The two questions differ here: bytes have arrived, but they do not yet make a line.
    EXPECT_TRUE(InputAvailable());
    in.Send("ady\nsto");
    EXPECT_TRUE(LineWaiting());
    ASSERT_EQ(ReadInputLine(line), LineRead);
    EXPECT_EQ(line, "isready");
    // The "sto" that came with the end of the first line is still unfinished.
    EXPECT_FALSE(LineWaiting());
    in.Close();
    EXPECT_TRUE(LineWaiting());  // the end of input completes the last line
    ASSERT_EQ(ReadInputLine(line), LineRead);
    EXPECT_EQ(line, "sto");
    EXPECT_EQ(ReadInputLine(line), InputEnded);
}

TEST(Input, LinesAreReadWhole)
{
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    // Lengths around 4096 bytes test the joins between blocks. With 4095 letters and "\r\n", the
    // carriage return is byte 4096 and the newline byte 4097, so a reader working in blocks of
    // 4096 meets them in different blocks and must still drop both.
    const std::string x4094(4094, 'x'), x4095(4095, 'x');
    const Case cases[] = {
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"x\r\r\n\n", {"x", ""}},
        {"a\rb\r", {"a\rb"}},  // CR alone does not end a line
        {"\rquit\n", {"\rquit"}},
        {"last", {"last"}},
        {"", {}},
        {x4094 + "\n", {x4094}},
        {x4095 + "\n", {x4095}},
        {x4095 + "\r\nz", {x4095, "z"}},
        {std::string(10000, 'y') + "\nz\n", {std::string(10000, 'y'), "z"}},
        {std::string("is\0ready\n", 9), {"is"}},  // a NUL byte ends the text of the line
        {"\xff\x80 \xfe\n", {"\xff\x80 \xfe"}},
    };
    for (const Case& c : cases) {
        // A new pipe for each case, so that no bytes or end of input carry over from the one
        // before.
        StdinPipe in;
        in.Send(c.input);
        EXPECT_EQ(in.ReadAll(), c.lines) << "input of " << c.input.size() << " bytes";
    }
}

TEST(Input, LogGetsEveryLineExactlyAsRead)
{
    StdinPipe in;
    logFile = tmpfile();
    ASSERT_NE(logFile, nullptr);
    // The length is given because the text holds a NUL. Twenty bytes are the nineteen written out
    // and the literal's own closing NUL, so the last line is "end" followed by a NUL: the reader
    // cuts it off, but the log must keep it.
    const std::string input("isready\r\n\nab\0c\r\nend", 20);
    in.Send(input);
    std::vector<std::string> lines = in.ReadAll();
    EXPECT_EQ(lines, (std::vector<std::string> {"isready", "", "ab", "end"}));
    std::string out = CaptureStdout([] { Out("text\n"); });
    EXPECT_EQ(out, "text\n");

    // A stream that was just written to must be flushed or repositioned before it is read.
    fflush(logFile);
    rewind(logFile);
    std::string logged;
    // An int, because EOF must stay distinct from all byte values.
    int ch;
    while ((ch = fgetc(logFile)) != EOF)
        logged += char(ch);
    EXPECT_EQ(logged, input + "text\n");
    fclose(logFile);
    // Out writes to the log as well, so the pointer must not go on naming a closed stream.
    logFile = nullptr;
}

TEST(Output, OutFFormatsTextsOfAnyLength)
{
    // Three times LINE_SIZE, so the text cannot fit a buffer of one line and must still come out
    // uncut.
    std::string longText(3 * LINE_SIZE, 'w');
    EXPECT_EQ(CaptureStdout([] { OutF("%s = %d\n", "eval", -17); }), "eval = -17\n");
    EXPECT_EQ(
        CaptureStdout([&] { OutF("Unknown command: %s\n", longText.c_str()); }), "Unknown command: " + longText + "\n");
}

// Queued lines run before standard input is read again, without a prompt, without a second copy in
// the log and without stripping.
TEST(CommandLoop, QueuedLinesComeFirst)
{
    InitTables();
    InitHashKeys();
    engine.game.SetInitial();
    engine.protocol = Protocol::Console;
    SetUciOutput(false);
    StdinPipe in;
    in.Send("ping 2\n");
    // With the pipe closed, the loop meets the end of input after "ping 2" and returns; left open,
    // it would wait for more.
    in.Close();
    logFile = tmpfile();
    ASSERT_NE(logFile, nullptr);
    engine.commandQueue = {"isready", "ping 1", "isready\r"};

    std::string out = CaptureStdout([] { CommandLoop(); });
    // The three queued replies come without a prompt. Then the loop prompts, reads "ping 2",
    // answers, prompts again and finds the end of input. The carriage return kept on the third
    // queued line makes it an unknown command.
    EXPECT_EQ(out, "readyok\npong 1\nUnknown command: isready\r\nWhite(1): pong 2\nWhite(1): ");
    EXPECT_TRUE(engine.commandQueue.empty());

    rewind(logFile);
    std::string logged;
    for (int ch; (ch = fgetc(logFile)) != EOF;)
        logged += char(ch);
    // The log differs from the output only by "ping 2", the one line read from standard input; the
    // queued commands themselves are not in it.
    EXPECT_EQ(logged, "readyok\npong 1\nUnknown command: isready\r\nWhite(1): ping 2\npong 2\nWhite(1): ");
    fclose(logFile);
    logFile = nullptr;
}

}  // namespace
