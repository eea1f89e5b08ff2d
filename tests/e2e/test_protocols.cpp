// xboard and UCI commands whose answers a front end depends on: illegal moves and positions,
// "position" move lists, option values.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support.h"

namespace {

const std::string NO_KING_FEN = "8/8/8/4k3/8/8/8/8 w - - 0 1";
// The refusal of a "setboard" names the FEN as it came.
std::string Illegal(const std::string& fen) { return "tellusererror Illegal position: " + fen + "\n"; }

TEST(Xboard, IllegalMoveIsAnsweredAsSuch)
{
    const std::string features = Reply("xboard\n");
    RunCases({
        {"xboard\nforce\ne2e5\nfen\n", features + "Illegal move: e2e5\n" + START_FEN_LINE},
        {"xboard\nforce\ne7e8q\ne1e1\n", features + "Illegal move: e7e8q\nIllegal move: e1e1\n"},
        // Not shaped like a move: still an unknown command.
        {"xboard\ne2e9\nNf6\n", features + "Unknown command: e2e9\nUnknown command: Nf6\n"},
        // Outside xboard the protocol's answer is not owed.
        {"force\ne2e5\n", "Unknown command: e2e5\n"},
    });
}

// A FEN that cannot be read as written, or gives an impossible position, is refused with one line
// and the game goes on where it was: in force mode, with the moves played before.
TEST(Xboard, RefusedPositionLeavesTheGame)
{
    const std::string features = Reply("xboard\n");
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
    const std::string kings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const char* refused[] = {
        "nonsense",  // read by SetFEN as nnn5/8/8/8/8/8/8/8
        "1234",  // too short for SetFEN, which kept the position without a word
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // a 9 in a rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",  // nine squares
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPP/RNBQKBNR w KQkq - 0 1",  // six squares
        "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",  // no side to move
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e5 0 1",  // no en-passant square
        "8/8/8/4k3/8/8/8/8 w - - 0 1",  // no white king
        "4k3/8/8/8/8/8/8/K3K3 w - -",  // two white kings
        "4k2P/8/8/8/8/8/8/4K3 b - - 0 1",  // a pawn on its last rank
        "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",  // Black in check, White to move
    };
    for (const char* fen : refused) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(Reply("xboard\nforce\ne2e4\nsetboard " + std::string(fen) + "\nfen\nundo\nfen\n"),
            features + Illegal(fen) + afterE4 + START_FEN_LINE);
    }
    RunCases({
        // The FEN as received, blanks before it dropped.
        {"xboard\nsetboard   4k3/8/8/8/8/8/8/K3K3 w  - -\n", features + Illegal("4k3/8/8/8/8/8/8/K3K3 w  - -")},
        // The game goes on: a move of the position before is played and answered.
        {"xboard\nsetboard " + kings + "\nsetboard " + NO_KING_FEN + "\nforce\ne1e2\nfen\n",
            features + Illegal(NO_KING_FEN) + "4k3/8/8/8/8/8/4K3/8 b - - 1 1\n"},
        // Readable FENs are read as they always were: the side to move in check, no counters, the
        // placement alone.
        {"xboard\nsetboard 4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1\nfen\n", features + "4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1\n"},
        {"xboard\nsetboard 4k3/8/8/8/8/8/8/4K2R w K -\nfen\n", features + "4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"},
        {"xboard\nsetboard 4k3/8/8/8/8/8/8/4K2R\nfen\n", features + "4k3/8/8/8/8/8/8/4K2R w - - 0 1\n"},
        // Nothing after the word: nothing happens.
        {"xboard\nsetboard\nsetboard   \nfen\n", features + START_FEN_LINE},
        // Outside xboard the same line.
        {"setboard nonsense\nfen\n", Illegal("nonsense") + START_FEN_LINE},
    });
    const std::string mate = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    const std::string searched = Reply("xboard\nsetboard " + mate + "\nsetboard nonsense\nsd 2\ngo\n");
    EXPECT_NE(searched.find(Illegal("nonsense")), std::string::npos) << searched;
    EXPECT_NE(searched.find("\nmove d1d8\n"), std::string::npos) << searched;
}

// UCI: the position stays, and as the front end's "go" is for the position it sent, the search
// answers with the null move until a position is taken.
TEST(Uci, RefusedPositionIsNotSearched)
{
    RunCases({
        {"position startpos moves e2e4\nposition fen " + NO_KING_FEN + " moves e5e4\ngo depth 3\nfen\n",
            "info string Illegal position\ninfo string Illegal position\nbestmove 0000\n" +
                std::string("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n")},
        {"position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nfen\n",
            "info string Illegal position\n" + START_FEN_LINE},
        {"position fen nonsense\nposition fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2\nfen\n",
            "info string Illegal position\n4k3/8/8/8/8/8/4K3/8 b - - 1 1\n"},
    });
}

// The xboard thinking lines of an answer (a tab before the variation), the time column left out.
std::vector<std::string> ThinkingLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::istringstream columns(line.substr(0, tab));
        std::string depth, score, time, nodes;
        columns >> depth >> score >> time >> nodes;
        lines.push_back(depth + " " + score + " " + nodes + line.substr(tab));
    }
    return lines;
}

// Version 1 (no "protover") knows no thinking before "post", and a front end of that version takes a
// thinking line for a move; version 2 has it on until "nopost". Analysis and test suites print anyway.
TEST(Xboard, ThinkingFollowsPostAndTheProtocolVersion)
{
    TempDir dir;
    dir.Write("one.epd", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#;\n");
    const struct {
        std::string input;
        bool thinking;
    } cases[] = {
        {"xboard\nsd 3\ngo\n", false},
        {"xboard\npost\nsd 3\ngo\n", true},
        {"xboard\nprotover 2\nsd 3\ngo\n", true},
        {"xboard\nprotover 2\nnopost\nsd 3\ngo\n", false},
        {"xboard\nprotover 2\nnopost\npost\nsd 3\ngo\n", true},
        {"xboard\nnopost\nsd 3\nanalyze\n", true},
        {"xboard\nnopost\nepdtest " + dir.File("one.epd") + " 0.1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string out = Reply(c.input);
        EXPECT_EQ(ThinkingLines(out).empty(), !c.thinking) << out;
        if (c.input.find("go") != std::string::npos) {
            EXPECT_NE(out.find("\nmove "), std::string::npos) << out;
        }
    }
}

// The console has the thinking on from the start.
TEST(Xboard, ThinkingOnAConsole) { EXPECT_EQ(ThinkingLines(ReplyOnConsole("sd 3\ngo\n")).size(), 3u); }

// From version 2 on, a mate in N moves is 100000 + N in the score column and being mated -100000 - N,
// and the line ends in the mate sign; before it, the score in plies and the mate comment stay.
TEST(Xboard, MateScoresAfterProtover2)
{
    const struct {
        const char* prefix;
        const char* fen;
        const char* last;
    } cases[] = {
        {"protover 2\n", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "2 100001 102\t1. Rd8# "},
        {"protover 2\n", "2k5/8/1K6/8/8/8/8/7R w - - 0 1", "2 100002 369\t1. Rd1 Kb8 2. Rd8# "},
        {"protover 2\n", "k7/8/1K6/8/8/8/8/7R b - - 0 1", "2 -100001 211\t1. ... Kb8 2. Rh8# "},
        {"post\n", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "2 32766 102\t1. Rd8# {+Mate in 1} "},
        {"post\n", "k7/8/1K6/8/8/8/8/7R b - - 0 1", "2 -32765 211\t1. ... Kb8 2. Rh8# {-Mate in 1} "},
    };
    for (const auto& c : cases) {
        const std::string input = std::string("xboard\n") + c.prefix + "setboard " + c.fen + "\nsd 2\ngo\n";
        SCOPED_TRACE(input);
        const std::vector<std::string> lines = ThinkingLines(Reply(input));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
    }
}

// The search vectors through the program as front ends start it: "xboard", then "post" (xboard sends
// it in every game) with or without "protover 2". Each position in a fresh engine, to depth 5: every
// thinking line, time masked, and the move.
TEST(Xboard, ConformanceVectorsWithPost)
{
    struct Vector {
        std::string fen, move;
        std::vector<std::string> lines;
    };
    std::vector<Vector> vectors;
    std::ifstream file(TestData("conformance/think.txt"));
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("FEN ", 0) == 0)
            vectors.push_back({line.substr(4), "", {}});
        else if (line.rfind("bestmove ", 0) == 0)
            vectors.back().move = line.substr(9);
        else if (line.rfind("depth ", 0) != 0 && !vectors.empty())
            vectors.back().lines.push_back(line);
    }
    ASSERT_EQ(vectors.size(), 20u);
    for (const char* start : {"xboard\npost\n", "xboard\nprotover 2\npost\n"}) {
        for (const Vector& v : vectors) {
            SCOPED_TRACE(start + v.fen);
            Session e;
            e.Send(std::string(start) + "sd 5\nsetboard " + v.fen + "\ngo\n");
            std::string seen;
            const std::optional<std::string> move = e.WaitForLine("move ", 60000, &seen);
            ASSERT_TRUE(move.has_value()) << seen;
            std::vector<std::string> lines;
            std::istringstream in(seen);
            while (std::getline(in, line))
                if (line.size() > 22 && line[0] == ' ' && line.find('\t') != std::string::npos)
                    lines.push_back(line.substr(0, 15) + "   TIME" + line.substr(22));
            EXPECT_EQ(lines, v.lines);
            EXPECT_EQ(move->substr(5), v.move);
            e.Send("quit\n");
            ExpectCleanExit(e.Wait(5000));
        }
    }
}

// "ucinewgame" answers nothing and empties the tables: the next search is, node for node, that of a
// freshly started engine.
TEST(Uci, NewGameEmptiesTheTables)
{
    EXPECT_EQ(Reply("uci\nucinewgame\nisready\n").substr(Reply("uci\n").size()), "readyok\n");
    // The info lines of each search in turn, without their clock readings; each search is let finish
    // before the next line goes.
    auto searches = [](const std::vector<std::string>& lines) {
        Session s;
        std::string text;
        for (const std::string& l : lines) {
            s.Send(l);
            if (l.find("go depth") == std::string::npos)
                continue;
            std::string seen;
            EXPECT_TRUE(s.WaitForLine("bestmove", 60000, &seen).has_value());
            std::istringstream in(seen);
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("info multipv", 0) == 0)
                    text += line.substr(0, line.find(" time ")) + line.substr(line.find(" pv ")) + "\n";
            text += "--\n";
        }
        return text;
    };
    const std::string first = "position startpos\ngo depth 7\n";
    const std::string later = "position startpos moves e2e4 e7e5\ngo depth 7\n";
    const std::string fresh = searches({later});
    ASSERT_NE(fresh.find("info multipv 1 depth 7 "), std::string::npos) << fresh;
    const std::string before = searches({first});
    EXPECT_EQ(searches({first, "ucinewgame\n", later}), before + fresh);
    // Without it the tables of the first search change the second.
    EXPECT_NE(searches({first, later}), before + fresh);
}

// Under UCI the position is the front end's: "go" again without a new "position" (ChessX does so when
// the number of lines changes) searches the same position and gives the same move. xboard and the
// console play the move on their board.
TEST(Uci, GoLeavesThePositionAsSet)
{
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8";
    const std::string out = Reply("uci\nposition fen " + fen + "\ngo depth 4\ngo depth 4\ngo depth 4\nfen\n");
    std::vector<std::string> moves;
    for (size_t at = out.find("\nbestmove "); at != std::string::npos; at = out.find("\nbestmove ", at + 1))
        moves.push_back(out.substr(at + 10, out.find('\n', at + 1) - at - 10));
    ASSERT_EQ(moves.size(), 3u) << out;
    EXPECT_EQ(moves[1], moves[0]);
    EXPECT_EQ(moves[2], moves[0]);
    EXPECT_TRUE(out.ends_with("\n" + fen + "\n")) << out;

    // The move line, then the FEN after it; the Windows programs' tests have no console to run on.
    std::vector<std::string> replies = {Reply("xboard\nforce\nsetboard " + fen + "\nsd 4\ngo\nfen\n")};
    if (!WindowsProgram())
        replies.push_back(ReplyOnConsole("force\nsetboard " + fen + "\nsd 4\ngo\nfen\n"));
    for (const std::string& played : replies) {
        const size_t at = played.find("\nmove ");
        ASSERT_NE(at, std::string::npos) << played;
        const std::string after = Reply("force\nsetboard " + fen + "\n" + played.substr(at + 6, 4) + "\nfen\n");
        EXPECT_NE(played.find(after, at), std::string::npos) << played;
    }
}

// A pipe alone gives UCI's output, not UCI: console moves through it are answered and the answer is
// played. Once the front end speaks UCI ("uci", or a "position" command) the move is an answer only.
TEST(Uci, BestMoveIsPlayedOnlyOutsideUci)
{
    const std::string afterE4 = Reply("force\ne4\nfen\n");
    struct {
        const char* input;
        bool played;
    } cases[] = {
        {"sd 2\ne4\nfen\n", true},
        {"uci\nposition startpos moves e2e4\ngo depth 2\nfen\n", false},
        {"position startpos moves e2e4\ngo depth 2\nfen\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string out = Reply(c.input);
        const size_t at = out.find("\nbestmove ");
        ASSERT_NE(at, std::string::npos) << out;
        const std::string move = out.substr(at + 10, 4);
        const std::string expected = c.played ? Reply("force\ne4\n" + move + "\nfen\n") : afterE4;
        EXPECT_TRUE(out.ends_with("\n" + expected)) << out;
    }
}

// A word of the move list that is no legal move stops the list there; the engine goes on.
TEST(Uci, PositionMoveLists)
{
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n";
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    RunCases({
        {"position startpos moves e2e4 e2e4 d7d5\nfen\nisready\n",
            "info string illegal move in position: e2e4\n" + afterE4 + "readyok\n"},
        {"position startpos moves e2e4 zz\nfen\n", "info string illegal move in position: zz\n" + afterE4},
        {"position fen " + fen + " moves e2e4 e8d8 e1e3\nfen\n",
            "info string illegal move in position: e1e3\n3k4/8/8/8/4P3/8/8/4K3 w - - 1 2\n"},
        {"position fen " + fen + "\nfen\n", fen + "\n"},
        {"position fen " + fen + " moves\nfen\n", fen + "\n"},
        // Nothing to set up: the position stays.
        {"position startpos moves e2e4\nposition fen\nposition fen   \nposition\nfen\n", afterE4},
    });
}

// A whole game on one line, longer than any fixed buffer of the old kind.
TEST(Uci, PositionOf900Plies)
{
    std::string line = "position startpos moves";
    const char* shuffle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int ply = 0; ply < 900; ply++)
        line += shuffle[ply % 4];
    line += " e2e4";
    ASSERT_GT(line.size(), 4096u);
    EXPECT_EQ(Reply(line + "\nfen\n"), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 451\n");
    std::string searched = Reply(line + "\ngo depth 2\n");
    EXPECT_NE(searched.find("\nbestmove "), std::string::npos) << searched;
}

TEST(Uci, OptionValuesOutsideTheirRangeAreRefused)
{
    auto refused = [](const std::string& name, const std::string& value) {
        const std::string range = name == "Hash" ? "1 to 51738" : "1 to 128";
        return "info string " + name + " must be a whole number from " + range + ", not " + value + ": unchanged\n";
    };
    RunCases({
        {"setoption name Hash value 1\nsetoption name Hash value 1024\nsetoption name MultiPV value 128\n", ""},
        {"setoption name Hash value 0\n", refused("Hash", "0")},
        {"setoption name Hash value 51739\n", refused("Hash", "51739")},
        {"setoption name Hash value -5\n", refused("Hash", "-5")},
        {"setoption name Hash value 64MB\n", refused("Hash", "64MB")},
        {"setoption name Hash value 99999999999\n", refused("Hash", "99999999999")},
        {"setoption name MultiPV value 0\n", refused("MultiPV", "0")},
        {"setoption name MultiPV value 129\n", refused("MultiPV", "129")},
        {"setoption name MultiPV value three\n", refused("MultiPV", "three")},
        {"setoption name MultiPV value 2.5\n", refused("MultiPV", "2.5")},
    });
    // A refused value leaves the last good one in force: three lines per iteration.
    std::string out = Reply("setoption name MultiPV value 3\nsetoption name MultiPV value 0\ngo depth 1\n");
    EXPECT_NE(out.find("info multipv 3 depth 1 "), std::string::npos) << out;
}

// Castling mates: the king stays on g1 and the rook goes to f1.
const std::string CASTLE_MATE = "4rkr1/4p1p1/8/8/2B5/8/6PP/6KR w K - 0 1";
const std::string ITALIAN = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
const std::string AFTER_ITALIAN_CASTLE = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4\n";
const std::string CHESS960 = "setoption name UCI_Chess960 value true\n";
// Rooks on b and g, Shredder-FEN: both sides may castle either way.
const std::string WINGS = "1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w BGbg - 0 1";

// With UCI_Chess960 castling is the king taking its rook, both ways; without it, as always.
TEST(Uci, Chess960)
{
    const std::string searched = Reply(CHESS960 + "position fen " + CASTLE_MATE + "\ngo depth 3\n");
    EXPECT_NE(searched.find("\nbestmove g1h1\n"), std::string::npos) << searched;
    RunCases({
        {CHESS960 + ITALIAN + "e1h1\nfen\n", AFTER_ITALIAN_CASTLE},
        {ITALIAN + "e1g1\nfen\n", AFTER_ITALIAN_CASTLE},
        {ITALIAN + "e1h1\nfen\n",
            "info string illegal move in position: e1h1\n" +
                std::string("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\n")},
        // Shredder-FEN in, X-FEN out; "false" brings the standard reading back.
        {CHESS960 + "position fen " + WINGS + " moves e1b1\nfen\n", "1r2k1r1/6p1/8/8/8/8/6P1/2KR2R1 b kq - 1 1\n"},
        {CHESS960 + "setoption name UCI_Chess960 value false\nposition fen " + CASTLE_MATE + "\nfen\n",
            "4rkr1/4p1p1/8/8/2B5/8/6PP/6KR w - - 0 1\n"},
    });
}

// xboard sends castling as O-O and O-O-O in fischerandom and takes the king taking its rook back;
// "new" ends the variant, which xboard names again after it.
TEST(Xboard, FischerRandom)
{
    const std::string features = Reply("xboard\n");
    const std::string searched = Reply("xboard\nvariant fischerandom\nsetboard " + CASTLE_MATE + "\ngo\n");
    EXPECT_NE(searched.find("\nmove g1h1\n"), std::string::npos) << searched;
    RunCases({
        {"xboard\nnew\nvariant fischerandom\nsetboard " + WINGS + "\nforce\nO-O-O\nO-O\nfen\n",
            features + "1r3rk1/6p1/8/8/8/8/6P1/2KR2R1 w - - 2 2\n"},
        {"xboard\nvariant fischerandom\nnew\nsetboard " + CASTLE_MATE + "\nfen\n",
            features + "4rkr1/4p1p1/8/8/2B5/8/6PP/6KR w - - 0 1\n"},
        {"xboard\nvariant fischerandom\nvariant normal\nsetboard " + CASTLE_MATE + "\nfen\n",
            features + "4rkr1/4p1p1/8/8/2B5/8/6PP/6KR w - - 0 1\n"},
        {"xboard\nvariant crazyhouse\n", features + "Error (variant not supported): crazyhouse\n"},
    });
}

// xboard answers a castling text it sent that is no legal move as an illegal move, in both
// variants.
TEST(Xboard, CastlingThatIsNotLegal)
{
    const std::string features = Reply("xboard\n");
    const std::string noRights = "1r2k1r1/6p1/8/8/8/8/6P1/1R2K1R1 w - - 0 1";
    RunCases({
        {"xboard\nforce\nO-O\nO-O-O\nfen\n", features + "Illegal move: O-O\nIllegal move: O-O-O\n" + START_FEN_LINE},
        {"xboard\nforce\nsetboard 4k3/8/8/8/8/8/8/4K2R w - - 0 1\nO-O+\n", features + "Illegal move: O-O+\n"},
        {"xboard\nvariant fischerandom\nsetboard " + noRights + "\nforce\nO-O\n0-0-0\nfen\n",
            features + "Illegal move: O-O\nIllegal move: 0-0-0\n" + noRights + "\n"},
    });
}

// At the console: a start position by its number, castling in SAN.
TEST(Console, Chess960StartPosition)
{
    RunCases({
        {"chess960 0\nfen\nchess960 960\nchess960\n",
            "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1\nusage: chess960 <0-959>\nusage: chess960 "
            "<0-959>\n"},
        {"chess960 518\nforce\ne4\ne5\nNf3\nNc6\nBc4\nNf6\nO-O\nfen\n", AFTER_ITALIAN_CASTLE},
    });
}

}  // namespace
