/*
 * Splits each "moves | FEN | expected" line into a case for CheckConformance; an unreadable file
 * gives no cases, which fails its size check.
 */
#include "chess_fixture.h"

#include <fstream>

std::vector<ConformanceCase> ReadConformance(const std::string& name)
{
    std::vector<ConformanceCase> cases;
    std::ifstream in(std::string(QUELM_TEST_DATA) + "/conformance/" + name);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.empty() || line[0] == '#')
            continue;
        // Without a first separator, a + 3 wraps to 2, still a valid start for find.
        size_t a = line.find(" | "), b = line.find(" | ", a + 3);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        std::vector<std::string> words = SplitWords(line.substr(0, a));
        // PlayMoves would reject this word as a move; alone, it leaves an empty move list.
        if (!words.empty() && words[0] == "startpos")
            words.erase(words.begin());
        cases.push_back({words, line.substr(a + 3, b - a - 3), line.substr(b + 3), number});
    }
    return cases;
}
