// Win at Chess (300 positions) solved at 1 s and 0.2 s per position: quelm's own "epdtest", and
// quelm, Debian's toga2 and stockfish each answering UCI "go movetime" for every position, judged
// alike (solved when the final move is a "bm" move, or not an "am" move). The engines run side by
// side, one process each, so that the whole run takes about six minutes.
#include <cstdio>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

#include "chess/bitboards.h"
#include "chess/movetext.h"
#include "chess/position.h"
#include "harness.h"
#include "io/files.h"
#include "io/input.h"
#include "tools/epd.h"

namespace {

struct Suite {
    std::vector<std::string> lines;
    std::vector<EpdRecord> records;
    std::vector<std::string> ids;
};

Suite ReadSuite(const std::string& path)
{
    Suite suite;
    InputFile f;
    if (!f.Open(path, ANY_SIZE))
        return suite;
    for (std::string line; f.ReadLine(line);) {
        EpdRecord r;
        if (!ParseEpd(line, r))
            continue;
        const size_t id = line.find("id \"");
        suite.ids.push_back(id == std::string::npos ? "?" : line.substr(id + 4, line.find('"', id + 4) - id - 4));
        suite.lines.push_back(line);
        suite.records.push_back(r);
    }
    return suite;
}

std::string Program(const std::string& name)
{
    for (const char* dir : {"/usr/games/", "/usr/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    return "";
}

struct Result {
    int solved = -1;  // -1: the engine could not be run
    std::vector<bool> each;
};

// One engine over the suite through UCI, a fresh process for the run.
Result RunUci(const std::string& binary, const Suite& suite, int milliseconds)
{
    Result result;
    Session e({}, binary);
    e.Send("uci\nisready\n");
    if (!e.WaitForLine("readyok", 10000))
        return result;
    result.solved = 0;
    static thread_local Position pos;
    for (const EpdRecord& r : suite.records) {
        e.Send("position fen " + r.fen + "\ngo movetime " + std::to_string(milliseconds) + "\n");
        const std::string line = e.WaitForLine("bestmove ", milliseconds + 30000).value_or("");
        std::string move = line.size() > 9 ? line.substr(9, line.find(' ', 9) - 9) : "";
        while (!move.empty() && (move.back() == '\r' || move.back() == ' '))
            move.pop_back();
        pos.SetFEN(r.fen.c_str());
        const Move m = TextToMove(move.c_str(), pos);
        const bool ok = m != 0 && IsSolution(r, m);
        result.each.push_back(ok);
        result.solved += ok;
    }
    e.Send("quit\n");
    e.Wait(10000);
    return result;
}

// quelm's own runner: the last "Score" line of the run.
Result RunEpdTest(const std::string& path, double seconds, size_t positions)
{
    Result result;
    Session e;
    e.Send("xboard\nepdtest " + path + " " + std::to_string(seconds) + "\n");
    std::string score;
    for (size_t i = 0; i < positions; i++) {
        score = e.WaitForLine("Score: ", int(seconds * 1000) + 60000).value_or("");
        if (score.empty())
            return result;
    }
    result.solved = std::stoi(score.substr(7));
    e.Send("quit\n");
    e.Wait(10000);
    return result;
}

}  // namespace

int main()
{
    InitTables();
    InitHashKeys();
    const std::string path = TestData("epd/wac.epd");
    const Suite suite = ReadSuite(path);
    if (suite.records.size() != 300) {
        printf("wac: %s holds %zu positions, not 300\n", path.c_str(), suite.records.size());
        return 1;
    }
    const std::string toga = Program("toga2"), stockfish = Program("stockfish");
    const std::vector<std::pair<std::string, std::string>> uciEngines = {
        {"quelm (go movetime)", QuelmBinary()}, {"toga2 (go movetime)", toga}, {"stockfish (go movetime)", stockfish}};

    printf("%-24s %10s %10s   (positions solved of %zu)\n", "engine", "1 s", "0.2 s", suite.records.size());
    std::vector<std::vector<Result>> table(uciEngines.size() + 1);
    for (int ms : {1000, 200}) {
        std::vector<std::future<Result>> runs;
        runs.push_back(std::async(std::launch::async, [&] { return RunEpdTest(path, ms / 1000.0, 300); }));
        for (const auto& [name, binary] : uciEngines)
            runs.push_back(std::async(
                std::launch::async, [&, b = binary] { return b.empty() ? Result() : RunUci(b, suite, ms); }));
        for (size_t i = 0; i < runs.size(); i++)
            table[i].push_back(runs[i].get());
    }
    auto cell = [](const Result& r) { return r.solved < 0 ? std::string("-") : std::to_string(r.solved); };
    printf("%-24s %10s %10s\n", "quelm (epdtest)", cell(table[0][0]).c_str(), cell(table[0][1]).c_str());
    for (size_t i = 0; i < uciEngines.size(); i++)
        printf("%-24s %10s %10s\n", uciEngines[i].first.c_str(), cell(table[i + 1][0]).c_str(),
            cell(table[i + 1][1]).c_str());

    // What each engine misses at 1 s.
    for (size_t i = 0; i < uciEngines.size(); i++) {
        const Result& r = table[i + 1][0];
        if (r.solved < 0)
            continue;
        printf("missed at 1 s by %s:", uciEngines[i].first.c_str());
        for (size_t k = 0; k < suite.records.size(); k++)
            if (!r.each[k])
                printf(" %s", suite.ids[k].substr(4).c_str());
        printf("\n");
    }
    return 0;
}
