/*
 * Reads regular files through a stdio stream under a byte budget set at opening. Block, line and
 * character reads all lower the same count, left, so opened.size - left is the stream's position,
 * which ReadAt relies on to skip needless seeks. The stream buffer at the end draws on the same
 * file, so mixing it with direct reads moves one shared position.
 */
#include "io/files.h"

#include <cstring>

#include "io/output.h"

const char* KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder: return "a folder";
    case FileKind::Pipe: return "a named pipe";
    case FileKind::Device: return "a device";
    case FileKind::Socket: return "a socket";
    case FileKind::Missing:
    case FileKind::Regular:
    case FileKind::Other: break;
    }
    return "not a regular file";
}

std::string KindWords(FileKind kind)
{
    const std::string name = KindName(kind);
    // Only names starting with "a " get the suffix: "a device" becomes "a device, not a file",
    // while "not a regular file" already says so.
    return kind == FileKind::Folder || name.rfind("a ", 0) != 0 ? name : name + ", not a file";
}

bool InputFile::Open(const std::string& path, uint64_t most)
{
    // An object can be opened again: the earlier stream is closed first, or its handle would leak.
    Close();
    maxBytes = most;
    opened = PlatformOpenRead(path.c_str(), most);
    left = opened.size;
    return opened.file != nullptr;
}

void InputFile::Close()
{
    if (opened.file != nullptr)
        fclose(opened.file);
    opened = ReadableFile();
    left = 0;
}

std::string InputFile::Refusal() const
{
    if (opened.kind == FileKind::Regular && opened.tooLarge)
        return "larger than " + std::to_string(maxBytes / MEGABYTE) + " MB";
    return KindWords(opened.kind);
}

size_t InputFile::Read(void* buffer, size_t bytes)
{
    if (opened.file == nullptr)
        return 0;
    if (bytes > left)
        bytes = size_t(left);
    const size_t n = fread(buffer, 1, bytes, opened.file);
    left -= n;
    return n;
}

bool InputFile::ReadAt(uint64_t offset, void* buffer, size_t bytes)
{
    // The offset is checked first, so the subtraction cannot wrap: with size 100 and offset 90, 11
    // bytes are refused.
    if (opened.file == nullptr || offset > opened.size || bytes > opened.size - offset)
        return false;
    // Reading on from where the last read ended keeps what the stream has buffered.
    if (offset != opened.size - left) {
        if (!PlatformSeek(opened.file, offset))
            return false;
        left = opened.size - offset;
    }
    return Read(buffer, bytes) == bytes;
}

int InputFile::Get()
{
    if (left == 0 || opened.file == nullptr)
        return EOF;
    const int c = getc(opened.file);
    if (c != EOF)
        left--;
    return c;
}

bool InputFile::ReadLine(std::string& line, bool* ended)
{
    line.clear();
    int c;
    bool any = false, newline = false;
    while ((c = Get()) != EOF) {
        any = true;
        if (c == '\n') {
            newline = true;
            break;
        }
        line.push_back(char(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (ended != nullptr)
        *ended = newline;
    // An empty line still returns true, since its LF was read.
    return any;
}

char* InputFile::ReadPart(char* buffer, int size)
{
    int n = 0;
    int c = 0;
    // One place is kept for the NUL: size 4 splits "abcdef" into "abc" and "def".
    while (n < size - 1 && (c = Get()) != EOF) {
        buffer[n++] = char(c);
        if (c == '\n')
            break;
    }
    if (n == 0)
        return nullptr;
    buffer[n] = '\0';
    return buffer;
}

InputFileBuffer::int_type InputFileBuffer::underflow()
{
    const size_t n = file.Read(chunk, sizeof chunk);
    if (n == 0)
        return traits_type::eof();
    setg(chunk, chunk, chunk + n);
    // to_int_type keeps a 0xFF byte distinct from eof.
    return traits_type::to_int_type(chunk[0]);
}

void ReportRefusal(const InputFile& file, const std::string& path)
{
    OutF("can't read %s: it is %s\n", path.c_str(), file.Refusal().c_str());
}
