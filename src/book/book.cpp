#include "book/book.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "book/import.h"
#include "io/input.h"
#include "io/output.h"

Book book;

bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

namespace {

// The initial position's key, from the scratch position (which callers here may overwrite).
uint64_t InitialKey()
{
    book.scratch.SetInitial();
    return book.scratch.BookKey();
}

// Blanks and line ends at the end of a typed file name are not part of it.
std::string FileName(const char* path)
{
    size_t length = strlen(path);
    while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '\r' || path[length - 1] == '\n'))
        length--;
    return std::string(path, length);
}

enum class ReadResult { Missing, Failed, Read };

// The whole file, or nothing when it cannot be opened or a read fails on the way.
ReadResult ReadWholeFile(const std::string& name, std::vector<unsigned char>& data)
{
    if (IsFolder(name))
        return ReadResult::Missing;
    FILE* f = fopen(name.c_str(), "rb");
    if (f == nullptr)
        return ReadResult::Missing;
    unsigned char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        data.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

bool LoadFile(const std::string& name, bool replaceInitial)
{
    std::vector<unsigned char> data;
    switch (ReadWholeFile(name, data)) {
    case ReadResult::Missing: OutF("can't open %s\n", name.c_str()); return false;
    case ReadResult::Failed: OutF("can't read %s, book unchanged\n", name.c_str()); return false;
    case ReadResult::Read: break;
    }
    BookMergeRecords(data.data(), data.size(), replaceInitial);
    size_t tail = data.size() % BOOK_RECORD_SIZE;
    if (tail == 0)
        OutF("%s: %d nodes\n", name.c_str(), int(book.entries.size()));
    else
        OutF("%s: %d nodes, last %d bytes ignored\n", name.c_str(), int(book.entries.size()), int(tail));
    return true;
}

int32_t SaturatedSum(int32_t count, int64_t delta)
{
    int64_t sum = int64_t(count) + delta;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}

void PutLittleEndian(unsigned char* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = (unsigned char)(v >> (8 * i));
}

uint64_t GetLittleEndian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

// Writes every record to f; false at the first write that fails.
bool WriteRecords(FILE* f)
{
    std::vector<unsigned char> buffer(BOOK_RECORD_SIZE * 4096);
    size_t used = 0;
    for (const auto& [key, count] : book.entries) {
        PutLittleEndian(&buffer[used], key, 8);
        PutLittleEndian(&buffer[used + 8], uint32_t(count), 4);
        used += BOOK_RECORD_SIZE;
        if (used == buffer.size()) {
            if (fwrite(buffer.data(), 1, used, f) != used)
                return false;
            used = 0;
        }
    }
    return used == 0 || fwrite(buffer.data(), 1, used, f) == used;
}

}  // namespace

void BookAdd(uint64_t key, int64_t delta)
{
    int32_t& count = book.entries[key];
    count = SaturatedSum(count, delta);
}

void BookClear()
{
    book.entries.clear();
    BookAdd(InitialKey(), 1);
}

void BookMergeRecords(const unsigned char* data, size_t size, bool replaceInitial)
{
    const size_t records = size / BOOK_RECORD_SIZE;
    if (replaceInitial) {
        const uint64_t initial = InitialKey();
        for (size_t i = 0; i < records; i++) {
            if (GetLittleEndian(data + i * BOOK_RECORD_SIZE, 8) == initial) {
                book.entries.erase(initial);
                break;
            }
        }
    }
    // A saved book is in key order: inserting just before the hint then costs no search.
    auto hint = book.entries.end();
    for (size_t i = 0; i < records; i++) {
        const unsigned char* record = data + i * BOOK_RECORD_SIZE;
        const uint64_t key = GetLittleEndian(record, 8);
        const int32_t count = int32_t(uint32_t(GetLittleEndian(record + 8, 4)));
        auto it = book.entries.try_emplace(hint, key, 0);
        it->second = SaturatedSum(it->second, count);
        hint = std::next(it);
    }
}

bool BookLoad(const char* path) { return LoadFile(FileName(path), false); }

bool BookSave(const char* path)
{
    const std::string name = FileName(path);
    // A link is followed, so that the book it points to is the one replaced, beside itself.
    std::error_code error;
    std::string target = name;
    if (std::filesystem::is_symlink(name, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(name, error);
        if (!error)
            target = resolved.string();
    }
    // A book that may not be written stays as it is: opening it for update (which changes nothing)
    // tells, where the rename would replace it all the same. A folder is never replaced.
    bool writable = !IsFolder(target);
    if (FILE* existing = writable ? fopen(target.c_str(), "rb") : nullptr) {
        fclose(existing);
        FILE* update = fopen(target.c_str(), "r+b");
        writable = update != nullptr;
        if (update != nullptr)
            fclose(update);
    }
    if (!writable) {
        OutF("can't write %s, book not saved\n", name.c_str());
        return false;
    }
    const std::string temporary = target + ".tmp";
    FILE* f = fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        OutF("can't write %s, book not saved\n", name.c_str());
        return false;
    }
    if (!book.entries.empty())
        OutF("writing %s...\n", name.c_str());
    bool written = WriteRecords(f);
    if (fclose(f) != 0)
        written = false;
    if (written)
        std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        OutF("can't write %s, book not saved\n", name.c_str());
        return false;
    }
    return true;
}

void BookInit()
{
    BookClear();
    if (LoadFile("book.bin", true))
        return;
    FILE* in = IsFolder("book.txt") ? nullptr : fopen("book.txt", "rb");
    if (in == nullptr) {
        // xboard takes a line with "not found" from an engine it starts for a failed start.
        if (!pipeInput)
            Out("book.txt not found\n");
        return;
    }
    Out("reading book.txt...\n");
    std::string line;
    // A line's CR is no move: the moves are read from the start of each word.
    while (ReadWholeLine(in, line)) {
        book.scratch.SetInitial();
        BookAddLine(line);
    }
    fclose(in);
    OutF("book.txt: %d nodes\n", int(book.entries.size()));
}

void BookCommand(const char* line)
{
    // A command word followed by a blank or the end of the line; the argument starts after the blank.
    auto argument = [line](const char* command) -> const char* {
        const size_t length = strlen(command);
        if (strncmp(line, command, length) != 0 || (line[length] != ' ' && line[length] != '\0'))
            return nullptr;
        return line[length] == ' ' ? line + length + 1 : line + length;
    };
    if (strcmp(line, "book clean") == 0)
        BookClear();
    else if (const char* arguments = argument("book import"))
        BookImportPgn(arguments);
    else if (const char* name = argument("book load"))
        BookLoad(name);
    else if (const char* target = argument("book save"))
        BookSave(target);
}
