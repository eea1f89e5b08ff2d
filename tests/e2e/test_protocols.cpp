// xboard and UCI commands whose answers a front end depends on: illegal moves and positions,
// "position" move lists, option values.
#include <string>

#include "support.h"

namespace {

const std::string NO_KING_FEN = "8/8/8/4k3/8/8/8/8 w - - 0 1";
const std::string ILLEGAL = "tellusererror Illegal position\n";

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

// An impossible position is reported and neither searched nor played on until a new game or a
// playable position.
TEST(Xboard, ImpossiblePositionIsRefused)
{
    const std::string features = Reply("xboard\n");
    const std::string kings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    RunCases({
        {"xboard\nsetboard " + NO_KING_FEN + "\ne2e4\ngo\nfen\n",
            features + ILLEGAL + "Illegal move: e2e4\n" + ILLEGAL + NO_KING_FEN + "\n"},
        {"xboard\nsetboard 4k3/8/8/8/8/8/8/K3K3 w - - 0 1\n", features + ILLEGAL},
        {"xboard\nsetboard 4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1\n", features + ILLEGAL},  // Black in check, White to move
        {"xboard\nsetboard 4k2P/8/8/8/8/8/8/4K3 b - - 0 1\n", features + ILLEGAL},  // a pawn on its last rank
        {"xboard\nsetboard 4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1\nfen\n", features + "4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1\n"},
        // Nothing after the word: nothing happens.
        {"xboard\nsetboard\nsetboard   \nfen\n", features + START_FEN_LINE},
        // "new" and a playable "setboard" make it playable again.
        {"xboard\nsetboard " + NO_KING_FEN + "\nnew\nforce\ne2e4\nfen\n",
            features + ILLEGAL + "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n"},
        {"xboard\nsetboard " + NO_KING_FEN + "\nsetboard " + kings + "\nforce\ne1e2\nfen\n",
            features + ILLEGAL + "4k3/8/8/8/8/8/4K3/8 b - - 1 1\n"},
    });
    // Under UCI the front end waits for a best move: it gets the null move.
    EXPECT_EQ(Reply("position fen " + NO_KING_FEN + " moves e5e4\ngo depth 3\nfen\n"),
        "info string Illegal position\ninfo string Illegal position\nbestmove 0000\n" + NO_KING_FEN + "\n");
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
