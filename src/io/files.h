#pragma once
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

#include "platform/platform.h"

constexpr uint64_t MEGABYTE = uint64_t(1) << 20;
// Every reader has a bound; one that needs none (it reads only what it looks for) takes this.
constexpr uint64_t ANY_SIZE = UINT64_MAX;

// A regular file open for reading, read no further than the length it had when it was opened: a file
// that grows meanwhile, or one of the kernel's that tells no length, is still read within bounds.
class InputFile {
public:
    InputFile() = default;
    ~InputFile() { Close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens path when it is a regular file of at most maxBytes; anything else is not read at all.
    bool Open(const std::string& path, uint64_t maxBytes);
    void Close();
    // Not there, not to be opened, or a folder: each reader names these in its own words.
    bool Missing() const { return opened.kind == FileKind::Missing || opened.kind == FileKind::Folder; }
    // Why a file that is there was refused: "a named pipe, not a file", "larger than 64 MB".
    std::string Refusal() const;
    FileKind Kind() const { return opened.kind; }
    uint64_t Size() const { return opened.size; }

    // Reads up to bytes; fewer at the end of the file or on an error.
    size_t Read(void* buffer, size_t bytes);
    // Reads bytes at offset; false when the file has fewer or a read fails.
    bool ReadAt(uint64_t offset, void* buffer, size_t bytes);
    // One line of any length without its line end (LF, or CR LF); false at the end of the file.
    // ended tells whether the line had a line end.
    bool ReadLine(std::string& line, bool* ended = nullptr);
    // At most size - 1 characters of a line, its LF included, as fgets reads them; nullptr at the end.
    char* ReadPart(char* buffer, int size);

private:
    int Get();

    ReadableFile opened;
    uint64_t maxBytes = 0;
    uint64_t left = 0;  // bytes still to be read of the length at opening
};

// An input file as a stream, for readers that take one.
class InputFileBuffer : public std::streambuf {
public:
    explicit InputFileBuffer(InputFile& f)
        : file(f)
    {
    }

protected:
    int_type underflow() override;

private:
    InputFile& file;
    char chunk[1 << 16];
};

// The line that names a file refused by Open for a command: "can't read PATH: it is WORDS".
void ReportRefusal(const InputFile& file, const std::string& path);
// What a path that is no regular file is: "a named pipe", "a device", "a folder".
const char* KindName(FileKind kind);
// The same for a line that refuses it: "a device, not a file".
std::string KindWords(FileKind kind);
