#include <regex>
#include <string>

#include "support.h"

namespace {

// Node count of the last thinking line of an xboard search.
std::string LastNodes(const std::string& out)
{
    static const std::regex line(R"(\n *\d+ +-?\d+ +\d+ +(\d+) \t)");
    std::string nodes;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        nodes = (*it)[1];
    return nodes;
}

// Values of the options added for tournaments, in UCI: good values are taken without a word, bad
// ones refused with the reason, and the value in force stays.
TEST(Options, UciValuesAreCheckedByType)
{
    RunCases({
        {"setoption name Move Overhead value 0\nsetoption name Move Overhead value 5000\n", ""},
        {"setoption name Move Overhead value 5001\n",
            "info string Move Overhead must be a whole number from 0 to 5000, not 5001: unchanged\n"},
        {"setoption name Move Overhead value -1\n",
            "info string Move Overhead must be a whole number from 0 to 5000, not -1: unchanged\n"},
        {"setoption name Move Overhead\nsetoption name Move\n", "info string unknown option Move\n"},
        {"setoption name Ponder value true\nsetoption name Ponder value false\n", ""},
        {"setoption name Ponder value yes\n", "info string Ponder must be true or false, not yes: unchanged\n"},
        {"setoption name Clear Hash\nsetoption name Clear Hash value x\n", ""},
    });
}

// Option names are not case-sensitive, in UCI and in xboard's "option": every option of the table is
// found in small and in capital letters, and a wrong value is refused under the option's own name.
TEST(Options, NamesInAnyCase)
{
    RunCases({
        {"setoption name hash value 64\nsetoption name HASH value 1\n", ""},
        {"setoption name hash value 0\n",
            "info string Hash must be a whole number from 1 to 51738, not 0: unchanged\n"},
        {"setoption name multipv value 0\n",
            "info string MultiPV must be a whole number from 1 to 128, not 0: unchanged\n"},
        {"setoption name move overhead value -1\n",
            "info string Move Overhead must be a whole number from 0 to 5000, not -1: unchanged\n"},
        {"setoption name THREADS value 0\n",
            "info string Threads must be a whole number from 1 to 256, not 0: unchanged\n"},
        {"setoption name ponder value maybe\n", "info string Ponder must be true or false, not maybe: unchanged\n"},
        {"setoption name ownbook value x\n", "info string OwnBook must be true or false, not x: unchanged\n"},
        {"setoption name uci_limitstrength value x\n",
            "info string UCI_LimitStrength must be true or false, not x: unchanged\n"},
        {"setoption name uci_elo value 1\n",
            "info string UCI_Elo must be a whole number from 800 to 2240, not 1: unchanged\n"},
        {"setoption name syzygyprobelimit value 8\n",
            "info string SyzygyProbeLimit must be a whole number from 0 to 7, not 8: unchanged\n"},
        {"setoption name uci_chess960 value x\n", "info string UCI_Chess960 must be true or false, not x: unchanged\n"},
        // Found, and set to nothing or pressed, without a word; a name that is none gets its line.
        {"setoption name bookfile value <empty>\nsetoption name clear hash\nsetoption name hashx value 1\n",
            "info string unknown option hashx\n"},
        {"xboard\noption move overhead=-1\noption multipv=0\n",
            FEATURE_LINE +
                "Error (Move Overhead must be a whole number from 0 to 5000): option Move Overhead=-1\n"
                "Error (MultiPV must be a whole number from 1 to 128): option MultiPV=0\n"},
    });
    // The setting is that of the option so named: two lines for MultiPV 2.
    const std::string out = Reply("setoption name MULTIPV value 2\nposition startpos\ngo depth 1\n");
    EXPECT_NE(out.find("info multipv 2 depth 1 "), std::string::npos) << out;
}

// xboard sets the same options by "option NAME=VALUE" and the hash size by "memory".
TEST(Options, XboardOptionAndMemoryCommands)
{
    const std::string xboard = "xboard\nprotover 2\n";
    const std::string features = FEATURE_LINE;
    RunCases({
        {xboard + "option Move Overhead=250\noption MultiPV=2\noption Clear Hash\n", features},
        {xboard + "option MultiPV=0\n",
            features + "Error (MultiPV must be a whole number from 1 to 128): option MultiPV=0\n"},
        {xboard + "option Move Overhead=fast\n",
            features + "Error (Move Overhead must be a whole number from 0 to 5000): option Move Overhead=fast\n"},
        {xboard + "option Hash=64\noption Nothing=1\n",
            features + "Error (unknown option): option Hash=64\nError (unknown option): option Nothing=1\n"},
        {xboard + "memory 64\n", features + SIZES_64},
        // More than the tables can take gets the largest they can.
        {xboard + "memory 0\nmemory x\nmemory\n",
            features +
                "Error (memory must be a whole number of megabytes, at least 1): memory 0\n"
                "Error (memory must be a whole number of megabytes, at least 1): memory x\n"
                "Error (memory must be a whole number of megabytes, at least 1): memory\n"},
    });
}

// "Clear Hash" empties the tables, as "new" does not: the same search then counts the nodes of a
// fresh engine.
TEST(Options, ClearHashEmptiesTheTables)
{
    const std::string search = "force\nsetboard r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\n"
                               "post\nsd 5\ngo\n";
    const std::string fresh = LastNodes(Reply("xboard\n" + search));
    ASSERT_NE(fresh, "");
    const std::string again = Reply("xboard\n" + search + "new\n" + search);
    const std::string cleared = Reply("xboard\n" + search + "new\noption Clear Hash\n" + search);
    EXPECT_NE(LastNodes(again), fresh);
    EXPECT_EQ(LastNodes(cleared), fresh);
}

// EvalFile: a network's file gives the modern search's evaluation from then on, one that is no
// network is refused in one line and the network stays, and an empty value goes back to the built-in
// network; the classic evaluation never changes. xboard sets it by "option EvalFile=PATH".
TEST(Options, EvalFileChoosesTheModernNetwork)
{
    TempDir dir;
    // A hidden size of 32, every weight 0 and an output bias worth 1000 centipawns: every position is
    // worth 1000 to the side to move.
    std::string flat = "QNN1";
    for (uint32_t v : {32u, 127u, 64u, 400u, 0u, 0u})
        for (int i = 0; i < 4; i++)
            flat += char(v >> (8 * i));
    flat.resize(24 + 2 * 768 * 32 + 6 * 32);
    for (int i = 0; i < 4; i++)
        flat += char(20320 >> (8 * i));
    dir.Write("flat.nnue", flat);
    dir.Write("short.nnue", "QNN1");
    const std::string flatPath = dir.File("flat.nnue"), shortPath = dir.File("short.nnue");
    const std::string classic = Reply("eval\n"), builtIn = Reply("search modern\neval\n");
    ASSERT_EQ(classic.rfind("eval = ", 0), 0u) << classic;
    ASSERT_NE(builtIn, "eval = 1000\n");
    EXPECT_EQ(Reply("setoption name EvalFile value " + flatPath + "\neval\nsearch modern\neval\n" +
                  "setoption name EvalFile value " + shortPath + "\neval\n"),
        "info string EvalFile " + flatPath + ": a network of hidden size 32\n" + classic + "eval = 1000\n" +
            "info string EvalFile " + shortPath +
            " is 4 bytes, too short for a network: the network in use is unchanged\neval = 1000\n");
    const std::string reset =
        Reply("search modern\nsetoption name EvalFile value " + flatPath + "\nsetoption name EvalFile value\neval\n");
    EXPECT_EQ(reset.rfind("info string EvalFile " + flatPath + ": a network of hidden size 32\n" +
                      "info string EvalFile: the built-in network ",
                  0),
        0u)
        << reset;
    EXPECT_EQ(reset.substr(reset.size() - builtIn.size()), builtIn) << reset;
    EXPECT_EQ(Reply("xboard\nsearch modern\noption EvalFile=" + flatPath + "\neval\n"),
        FEATURE_LINE + "EvalFile " + flatPath + ": a network of hidden size 32\neval = 1000\n");
}

}  // namespace
