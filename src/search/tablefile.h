#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What a Syzygy table file must be before the probing library sees it. The library trusts every byte:
// a file under the wrong name, cut short or with a damaged header makes it read outside the file,
// recurse without end or decode the wrong table. These checks look at what can be told cheaply.

// The material a table's name gives: counts by colour (0 the side left of the "v") and piece type.
struct TableMaterial {
    int count[2][7] = {};  // indexed by PAWN / 2 ... KING / 2, the engine's piece types halved
    int pieces = 0;
    bool pawns = false;
};

// The material of a table name such as "KQvKR"; false when it is none: letters that are no pieces,
// a side without its king or with a second one, no "v".
bool ReadTableName(const std::string& name, TableMaterial& material);
// Whether the library looks for a table of this name: each side's pieces in the order K Q R B N P, the
// side with more pieces (or the stronger of equals) on the left, and no more pieces than it reads.
bool IsLibraryTableName(const std::string& name, int maxPieces);

enum class TableFault {
    None,
    NotAFile,  // a folder, a pipe, a device: never opened
    Unreadable,
    Incomplete,  // its length is not 16 more than a multiple of 64
    Magic,  // its first bytes are not those of its kind (win/draw/loss or distance to zero)
    Pieces,  // the pieces its header holds are not those of its name
    Header,  // the header cannot be read as a table's
    Size,  // its length is not the one its header gives
    Checksum,  // its contents are not those its own checksum was made from
};

// The words of a line naming the fault.
const char* TableFaultText(TableFault fault);

// The largest file whose checksum is computed when it is checked: a megabyte is read and summed in
// well under a millisecond, and all the 3- and 4-piece tables and the smaller 5-piece ones are below
// it. Larger files are checked by their header alone: summing them all would make setting the path
// wait for the disk to read gigabytes.
constexpr uint64_t TABLE_CHECKSUM_MAX_BYTES = (uint64_t(1) << 20) + 16;
// Tables of more pieces than this are not summed.
constexpr int TABLE_CHECKSUM_MAX_PIECES = 5;

// Checks the table file at path, whose name (without folder and extension) and kind (.rtbw: win/draw/
// loss, else distance to zero) are given: its length, magic bytes, header and, when withChecksum and it
// is small enough, its checksum.
TableFault CheckTableFile(const std::string& path, const std::string& name, bool winDrawLoss, bool withChecksum);

// The header of a table in memory: the fault found in it, None when it is sound and its size the
// file's. have is how many bytes of the file are in data, size the file's length.
TableFault CheckTableHeader(
    const unsigned char* data, size_t have, uint64_t size, const TableMaterial& material, bool winDrawLoss);

// The checksum of a table file's contents (all of it but the last 16 bytes, which hold it), computed
// as the generator computes it for a file of one chunk (it sums in chunks of 16 MB).
void TableChecksum(const unsigned char* data, size_t size, uint64_t sum[2]);
