#include "book/book.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "chess/movetext.h"
#include "io/files.h"
#include "io/input.h"
#include "io/output.h"
#include "io/text.h"
#include "platform/platform.h"

Book book;

namespace {

// The initial position's key, from the scratch position (which callers here may overwrite).
uint64_t InitialKey()
{
    book.scratch.SetInitial();
    return book.scratch.Key();
}

// Blanks and line ends at the end of a typed file name are not part of it.
std::string FileName(const char* path)
{
    size_t length = strlen(path);
    while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '\r' || path[length - 1] == '\n'))
        length--;
    return std::string(path, length);
}

// A binary book is read whole before anything is merged, and each record takes some 50 bytes in the
// book: 128 MB of records (11 million positions) is far beyond any book and still fits in memory.
constexpr uint64_t BOOK_FILE_MAX_BYTES = 128 * MEGABYTE;
// The text book is read a line at a time; each line adds a position per move.
constexpr uint64_t TEXT_BOOK_MAX_BYTES = 64 * MEGABYTE;

bool LoadFile(const std::string& name, bool replaceInitial)
{
    InputFile file;
    if (!file.Open(name, BOOK_FILE_MAX_BYTES)) {
        if (file.Missing())
            OutF("can't open %s\n", name.c_str());
        else
            ReportRefusal(file, name);
        return false;
    }
    std::vector<unsigned char> data(size_t(file.Size()));
    if (file.Read(data.data(), data.size()) != data.size()) {
        OutF("can't read %s, book unchanged\n", name.c_str());
        return false;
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
    // Only a file is replaced, never a device, a pipe or a folder; a book that may not be written
    // stays as it is, where the rename would replace it all the same.
    const FileKind kind = PlatformFileKind(target.c_str());
    if (kind != FileKind::Regular && kind != FileKind::Missing && kind != FileKind::Folder) {
        OutF("can't write %s: it is %s, book not saved\n", name.c_str(), KindWords(kind).c_str());
        return false;
    }
    if (kind == FileKind::Folder || (kind == FileKind::Regular && !PlatformWritable(target.c_str()))) {
        OutF("can't write %s, book not saved\n", name.c_str());
        return false;
    }
    // The book goes to a new file beside the target: whatever already has the temporary name (a
    // link, an older temporary) is left alone and another name taken.
    std::string temporary;
    FILE* f = nullptr;
    for (int attempt = 0; f == nullptr && attempt < 100; attempt++) {
        temporary = target + (attempt == 0 ? "" : "." + std::to_string(attempt)) + ".tmp";
        f = PlatformCreateNew(temporary.c_str());
        if (f == nullptr && PlatformFileKind(temporary.c_str()) == FileKind::Missing &&
            !std::filesystem::is_symlink(temporary, error))
            break;  // not taken, so it cannot be made: the folder is missing or may not be written
    }
    if (f == nullptr) {
        OutF("can't write %s, book not saved\n", name.c_str());
        return false;
    }
    if (!book.entries.empty())
        OutF("writing %s...\n", name.c_str());
    bool written = WriteRecords(f);
    if (fclose(f) != 0)
        written = false;
    // The target is asked again just before it is replaced.
    const FileKind now = PlatformFileKind(target.c_str());
    if (written && (now == FileKind::Regular || now == FileKind::Missing))
        std::filesystem::rename(temporary, target, error);
    else
        written = false;
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        OutF("can't write %s, book not saved\n", name.c_str());
        return false;
    }
    return true;
}

void BookAddLine(const std::string& line)
{
    Position& pos = book.scratch;
    const Words tokens(line.c_str());
    for (int i = 0; i < tokens.Count(); i++) {
        if (Move m = TextToMove(tokens[i], pos)) {
            // A line may be longer than the undo stack; the oldest entries are never needed here.
            MakeGameMove(pos, m);
            BookAdd(pos.Key(), 1);
        }
    }
}

void BookInit()
{
    BookClear();
    if (LoadFile("book.bin", true))
        return;
    InputFile in;
    if (!in.Open("book.txt", TEXT_BOOK_MAX_BYTES)) {
        // xboard takes a line with "not found" from an engine it starts for a failed start.
        if (!in.Missing())
            ReportRefusal(in, "book.txt");
        else if (!pipeInput)
            Out("book.txt not found\n");
        return;
    }
    Out("reading book.txt...\n");
    std::string line;
    // A line's CR is no move: the moves are read from the start of each word.
    while (in.ReadLine(line)) {
        book.scratch.SetInitial();
        BookAddLine(line);
    }
    OutF("book.txt: %d nodes\n", int(book.entries.size()));
}
