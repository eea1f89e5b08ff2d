#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

// A folder of its own in the temporary folder for the files of one test, removed with its contents.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        std::random_device seed;
        for (int tries = 0; path.empty(); tries++) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("quelm-unit-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate))
                path = candidate.string();
            else if (tries == 100)
                abort();
        }
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }
    // Writes the bytes to a file of the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }
};

// Ends the test program if the test is still running after the seconds: a read that waits on a pipe
// for good fails the run instead of holding it.
struct HangGuard {
#ifndef _WIN32
    explicit HangGuard(unsigned seconds) { alarm(seconds); }
    ~HangGuard() { alarm(0); }
#else
    explicit HangGuard(unsigned) {}
#endif
};
