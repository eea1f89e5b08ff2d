#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "chess/position.h"

// Tables and keys are built once per test binary, as start-up does.
inline void EnsureChessTables()
{
    static bool done = [] {
        InitTables();
        InitHashKeys();
        return true;
    }();
    (void)done;
}

inline Bitboard SquareSet(std::initializer_list<int> squares)
{
    Bitboard b = 0;
    for (int s : squares)
        b |= SquareMask[s];
    return b;
}

inline Position& FreshPosition(const char* fen = START_FEN)
{
    EnsureChessTables();
    static Position pos;
    pos.SetFEN(fen);
    return pos;
}

// Plays coordinate or SAN moves; returns false at the first one that is not legal.
inline bool PlayMoves(Position& pos, const std::vector<std::string>& moves)
{
    for (const std::string& text : moves) {
        Move m = TextToMove(text.c_str(), pos);
        if (!m)
            return false;
        pos.MakeMove(m);
    }
    return true;
}

inline std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            i++;
        size_t j = i;
        while (j < text.size() && text[j] != ' ')
            j++;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// The parts of the state in which two positions differ, by their accessors' names; the undo stack
// aside.
inline std::string StateDifferences(const Position& a, const Position& b)
{
    std::string d;
    auto check = [&](bool same, const char* name) {
        if (!same)
            d += std::string(" ") + name;
    };
    bool bits = true, counts = true, board = true;
    for (int code = 0; code < 14; code++) {
        bits = bits && a.Bits(code) == b.Bits(code);
        counts = counts && a.Count(code) == b.Count(code);
    }
    for (int s = 0; s < 64; s++)
        board = board && a.Board(s) == b.Board(s);
    check(bits, "Bits");
    check(a.BitsAll(WHITE) == b.BitsAll(WHITE) && a.BitsAll(BLACK) == b.BitsAll(BLACK), "BitsAll");
    check(board, "Board");
    check(a.Castlings() == b.Castlings(), "Castlings");
    check(a.Checkers() == b.Checkers(), "Checkers");
    check(counts, "Count");
    check(a.Ep() == b.Ep(), "Ep");
    check(a.Fifty() == b.Fifty(), "Fifty");
    check(a.Hash() == b.Hash(), "Hash");
    check(a.PawnHash() == b.PawnHash(), "PawnHash");
    check(a.King(WHITE) == b.King(WHITE) && a.King(BLACK) == b.King(BLACK), "King");
    check(a.Material(WHITE) == b.Material(WHITE) && a.Material(BLACK) == b.Material(BLACK), "Material");
    check(a.Ply() == b.Ply(), "Ply");
    check(a.Side() == b.Side(), "Side");
    return d;
}

inline std::string FenOf(const Position& pos)
{
    char buf[128];
    return pos.FEN(buf);
}

#ifndef QUELM_TEST_DATA
#define QUELM_TEST_DATA "tests/data"
#endif

// One line of a conformance file: the moves from the start position, the FEN, the expected text.
struct ConformanceCase {
    std::vector<std::string> moves;
    std::string fen;
    std::string expected;
    int line;
};

std::vector<ConformanceCase> ReadConformance(const std::string& name);

// Plays each case of a conformance file from the start position, checks its FEN, and compares what
// `produce` makes of the position with the expected text; reports the first few differences.
template <typename Produce> void CheckConformance(const std::string& name, Produce&& produce)
{
    EnsureChessTables();
    std::vector<ConformanceCase> cases = ReadConformance(name);
    ASSERT_GT(cases.size(), 1000u) << name;
    static Position pos;
    int failures = 0;
    for (const ConformanceCase& c : cases) {
        pos.SetInitial();
        ASSERT_TRUE(PlayMoves(pos, c.moves)) << name << " line " << c.line;
        ASSERT_EQ(FenOf(pos), c.fen) << name << " line " << c.line;
        std::string got = produce(static_cast<const Position&>(pos));
        if (got != c.expected && ++failures <= 5)
            ADD_FAILURE() << name << " line " << c.line << ": " << c.fen << "\n got: " << got
                          << "\nwant: " << c.expected;
    }
    EXPECT_EQ(failures, 0) << name;
}
