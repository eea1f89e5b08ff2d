#pragma once
#include <fstream>
#include <sstream>
#include <string>

// A file of the book fixtures.
inline std::string Data(const std::string& name) { return std::string(QUELM_TEST_DATA) + "/book/" + name; }

// A file's bytes, all of them; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}
