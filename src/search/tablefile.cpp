#include "search/tablefile.h"

#include <algorithm>
#include <vector>

#include "io/files.h"

namespace {

constexpr uint32_t WDL_MAGIC = 0x5d23e871;
constexpr uint32_t DTZ_MAGIC = 0xa50c66d7;
// The most symbols a block code has in the library's tables.
constexpr uint32_t MAX_SYMBOLS = 4096;
// A header is read in this much first, which holds all but the largest (some 100 kB), then in up to
// a megabyte.
constexpr size_t HEADER_FIRST_BYTES = size_t(1) << 16;
constexpr size_t HEADER_MAX_BYTES = size_t(1) << 20;

// Piece letters by type, pawn (1) to king (6), as the names write them.
constexpr char PIECE_LETTERS[] = " PNBRQK";
// The order of the letters within a side of a name: king, queen, rook, bishop, knight, pawn.
constexpr int NAME_ORDER[] = {6, 5, 4, 3, 2, 1};

int LetterType(char c)
{
    for (int type = 1; type <= 6; type++)
        if (PIECE_LETTERS[type] == c)
            return type;
    return 0;
}

// One side of a name from its counts: "KQR".
std::string SideName(const int count[7])
{
    std::string side;
    for (int type : NAME_ORDER)
        side.append(size_t(count[type]), PIECE_LETTERS[type]);
    return side;
}

// Rank of a letter in the name order: K 0, Q 1, ... P 5.
int NameRank(char c) { return 6 - LetterType(c); }

// Reads the header of a table as the library does, with every read and every length checked against
// what is there.
class HeaderReader {
public:
    HeaderReader(const unsigned char* bytes, size_t have, uint64_t length)
        : data(bytes)
        , available(have)
        , size(length)
    {
    }

    bool Has(uint64_t count) const { return at <= available && count <= available - at; }
    unsigned Byte(uint64_t offset) const { return data[offset]; }
    unsigned Little16(uint64_t offset) const { return data[offset] | data[offset + 1] << 8; }
    uint32_t Little32(uint64_t offset) const
    {
        return uint32_t(Little16(offset)) | uint32_t(Little16(offset + 2)) << 16;
    }

    const unsigned char* data;
    const size_t available;
    const uint64_t size;
    uint64_t at = 0;
};

// What the library derives from the name for the layout of the header.
struct Layout {
    int pieces;
    bool pawns;
    int leadingPawns = 0, otherPawns = 0;  // pawns of the side with fewer (but some), then the other's
    bool twoKingsUnique = false;  // no other piece stands alone: the kings are encoded as a pair
};

Layout LayoutOf(const TableMaterial& m)
{
    Layout l {m.pieces, m.pawns};
    if (m.pawns) {
        l.leadingPawns = m.count[0][1];
        l.otherPawns = m.count[1][1];
        if (l.otherPawns > 0 && (l.leadingPawns == 0 || l.leadingPawns > l.otherPawns)) {
            const int t = l.leadingPawns;
            l.leadingPawns = l.otherPawns;
            l.otherPawns = t;
        }
    } else {
        int unique = 0;
        for (int side = 0; side < 2; side++)
            for (int type = 1; type <= 6; type++)
                unique += m.count[side][type] == 1 ? 1 : 0;
        l.twoKingsUnique = unique == 2;
    }
    return l;
}

uint64_t Binomial(int k, int n)
{
    if (k < 0 || n < k)
        return 0;
    uint64_t result = 1;
    for (int i = 0; i < k; i++)
        result = result * uint64_t(n - i) / uint64_t(i + 1);
    return result;
}

// Placements of k (at least 1) alike pieces on n squares.
uint64_t Placements(int k, int n) { return Binomial(k, n); }

// The library's rank of a square among the 48 a leading pawn may stand on, in the order it counts them
// for tables by file: files folded onto a..d, an edge file first, the seventh rank first.
int PawnTwist(int square)
{
    const int rank = square / 8, file = square % 8;
    if (rank == 0 || rank == 7)
        return 0;
    const int fromEdge = file < 4 ? file : 7 - file;
    return 47 - 2 * (rank - 1) - 12 * fromEdge - (file < 4 ? 0 : 1);
}

// The placements of a table's leading pawns when the first stands on file t (a..d), as the library
// counts them.
uint64_t LeadingPawnFactor(int pawns, int t)
{
    uint64_t sum = 0;
    for (int rank = 1; rank <= 6; rank++)
        sum += Binomial(pawns - 1, PawnTwist(8 * rank + t));
    return sum;
}

// The size of one side's table t as the library computes it from the header's piece order; false when
// the header's pieces are not the name's.
bool TableSize(const HeaderReader& r, uint64_t at, int shift, int t, const Layout& l, const TableMaterial& material,
    uint64_t& size)
{
    const bool morePawns = l.pawns && l.otherPawns > 0;
    int pieces[8] = {};
    int seen[2][7] = {};
    for (int i = 0; i < l.pieces; i++) {
        pieces[i] = int(r.Byte(at + 1 + (morePawns ? 1 : 0) + uint64_t(i)) >> shift) & 0x0f;
        const int type = pieces[i] & 7, colour = pieces[i] >> 3;
        if (type == 0 || type == 7)
            return false;
        seen[colour][type]++;
    }
    for (int side = 0; side < 2; side++)
        for (int type = 1; type <= 6; type++)
            if (seen[side][type] != material.count[side][type])
                return false;

    const int order = int(r.Byte(at) >> shift) & 0x0f;
    const int order2 = morePawns ? int(r.Byte(at + 1) >> shift) & 0x0f : 0x0f;
    int norm[8] = {};
    int k = norm[0] = l.pawns ? l.leadingPawns : l.twoKingsUnique ? 2 : 3;
    if (morePawns) {
        norm[k] = l.otherPawns;
        k += norm[k];
    }
    for (int i = k; i < l.pieces; i += norm[i])
        for (int j = i; j < l.pieces && pieces[j] == pieces[i]; j++)
            norm[i]++;

    int free = 64 - k;
    uint64_t f = 1;
    for (int i = 0; k < l.pieces || i == order || i == order2; i++) {
        if (i == order)
            f *= l.pawns ? LeadingPawnFactor(norm[0], t) : l.twoKingsUnique ? 462 : 31332;
        else if (i == order2)
            f *= Placements(norm[norm[0]], 48 - norm[0]);
        else {
            f *= Placements(norm[k], free);
            free -= norm[k];
            k += norm[k];
        }
    }
    size = f;
    return true;
}

// The lengths of the three parts of a block-coded table, from its description.
struct PartSizes {
    uint64_t index = 0, sizes = 0, blocks = 0;
};

// Every symbol stands for a value or for a pair of symbols: the pairs must name symbols that exist,
// form no cycle (the library expands them by recursion) and expand to at most 256 values, as the
// library's one-byte lengths hold.
bool SymbolsSound(const HeaderReader& r, uint64_t patterns, uint32_t count)
{
    enum State : uint8_t { Unseen, Open, Done };
    std::vector<State> state(count, Unseen);
    std::vector<int> length(count, 0);
    std::vector<uint32_t> stack;
    auto pair = [&](uint32_t s, uint32_t& left, uint32_t& right) {
        const uint64_t w = patterns + 3 * uint64_t(s);
        right = r.Byte(w + 2) << 4 | r.Byte(w + 1) >> 4;
        left = (r.Byte(w + 1) & 0x0f) << 8 | r.Byte(w);
        return right != 0x0fff;
    };
    for (uint32_t start = 0; start < count; start++) {
        stack.push_back(start);
        while (!stack.empty()) {
            const uint32_t s = stack.back();
            uint32_t left, right;
            if (state[s] == Done) {
                stack.pop_back();
            } else if (!pair(s, left, right)) {
                state[s] = Done;
                stack.pop_back();
            } else if (left >= count || right >= count) {
                return false;
            } else if (state[s] == Unseen) {
                // Its halves first; one still open is an ancestor of this symbol.
                state[s] = Open;
                for (uint32_t half : {left, right}) {
                    if (state[half] == Open)
                        return false;
                    if (state[half] == Unseen)
                        stack.push_back(half);
                }
            } else {
                length[s] = length[left] + length[right] + 1;
                if (length[s] > 255)
                    return false;
                state[s] = Done;
                stack.pop_back();
            }
        }
    }
    return true;
}

// One block-coded table's description; advances past it. False when it cannot be read.
bool ReadPairs(HeaderReader& r, uint64_t tableSize, PartSizes& parts, unsigned& flags)
{
    if (!r.Has(2))
        return false;
    flags = r.Byte(r.at);
    if (flags & 0x80) {
        // A table of one value.
        r.at += 2;
        return true;
    }
    if (!r.Has(12))
        return false;
    const unsigned blockSize = r.Byte(r.at + 1), indexBits = r.Byte(r.at + 2);
    const uint64_t realBlocks = r.Little32(r.at + 4), blocks = realBlocks + r.Byte(r.at + 3);
    const int maxLength = int(r.Byte(r.at + 8)), minLength = int(r.Byte(r.at + 9));
    if (indexBits < 1 || indexBits > 63 || blockSize > 32 || minLength < 1 || maxLength > 64 || maxLength < minLength)
        return false;
    const uint64_t lengths = uint64_t(maxLength - minLength + 1);
    if (!r.Has(12 + 2 * lengths))
        return false;
    const uint32_t symbols = r.Little16(r.at + 10 + 2 * lengths);
    if (symbols >= MAX_SYMBOLS)
        return false;
    const uint64_t patterns = r.at + 12 + 2 * lengths;
    const uint64_t end = patterns + 3 * uint64_t(symbols) + (symbols & 1);
    if (end > r.available)
        return false;
    if (!SymbolsSound(r, patterns, symbols))
        return false;
    r.at = end;
    parts.index = 6 * ((tableSize + (uint64_t(1) << indexBits) - 1) >> indexBits);
    parts.sizes = 2 * blocks;
    parts.blocks = realBlocks << blockSize;
    return true;
}

bool Fits(uint64_t a, uint64_t b, uint64_t limit) { return a <= limit && b <= limit - a; }

// A 64-bit value from 8 bytes, lowest first.
uint64_t Load64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

uint32_t Load32(const unsigned char* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// The generator's checksum is CityHash (version 1.0) with its CRC-based 256-bit hash for the chunks and
// its 128-bit hash over their sums. Only what a one-chunk file needs is here.
constexpr uint64_t K0 = 0xc3a5c85c97cb3127ull;
constexpr uint64_t K1 = 0xb492b66fbe98f273ull;
constexpr uint64_t K2 = 0x9ae16a3b2f90404full;
constexpr uint64_t K3 = 0xc949d7c7509e6557ull;
constexpr uint64_t MIX = 0x9ddfea08eb382d69ull;

uint64_t Rotate(uint64_t v, int shift) { return shift == 0 ? v : v >> shift | v << (64 - shift); }

uint64_t ShiftMix(uint64_t v) { return v ^ v >> 47; }

uint64_t Mix128(uint64_t low, uint64_t high)
{
    uint64_t a = (low ^ high) * MIX;
    a ^= a >> 47;
    uint64_t b = (high ^ a) * MIX;
    b ^= b >> 47;
    return b * MIX;
}

uint64_t HashUpTo16(const unsigned char* s, size_t length)
{
    if (length > 8) {
        const uint64_t a = Load64(s), b = Load64(s + length - 8);
        return Mix128(a, Rotate(b + length, int(length))) ^ b;
    }
    if (length >= 4) {
        const uint64_t a = Load32(s);
        return Mix128(length + (a << 3), Load32(s + length - 4));
    }
    if (length > 0) {
        const uint32_t y = uint32_t(s[0]) + (uint32_t(s[length >> 1]) << 8);
        const uint32_t z = uint32_t(length) + (uint32_t(s[length - 1]) << 2);
        return ShiftMix(y * K2 ^ z * K3) * K2;
    }
    return K2;
}

// The 128-bit hash of 32 bytes: its first 16 the seed, hashed with the last 16.
void Hash128Of32(const unsigned char* bytes, uint64_t out[2])
{
    const unsigned char* s = bytes + 16;
    uint64_t a = Load64(bytes) ^ K3, b = Load64(bytes + 8);
    a = ShiftMix(a * K1) * K1;
    const uint64_t c = b * K1 + HashUpTo16(s, 16);
    const uint64_t d = ShiftMix(a + Load64(s));
    a = Mix128(a, c);
    b = Mix128(d, b);
    out[0] = a ^ b;
    out[1] = Mix128(b, a);
}

// CRC-32C (the Castagnoli polynomial, bits reflected) of the eight bytes of v, lowest first, from crc,
// without the usual inversions: the x86 instruction's step.
struct Crc32cTable {
    uint32_t entry[8][256];
    Crc32cTable()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; bit++)
                c = c & 1 ? c >> 1 ^ 0x82f63b78u : c >> 1;
            entry[0][i] = c;
        }
        for (int k = 1; k < 8; k++)
            for (uint32_t i = 0; i < 256; i++)
                entry[k][i] = entry[k - 1][i] >> 8 ^ entry[0][entry[k - 1][i] & 0xff];
    }
};

const Crc32cTable crcTable;

uint64_t Crc32c(uint64_t crc, uint64_t v)
{
    const uint64_t x = (crc & 0xffffffffu) ^ v;
    const auto& t = crcTable.entry;
    return t[7][x & 0xff] ^ t[6][x >> 8 & 0xff] ^ t[5][x >> 16 & 0xff] ^ t[4][x >> 24 & 0xff] ^ t[3][x >> 32 & 0xff] ^
        t[2][x >> 40 & 0xff] ^ t[1][x >> 48 & 0xff] ^ t[0][x >> 56];
}

// The 256-bit hash of at least 240 bytes.
void CrcHash256(const unsigned char* s, size_t length, uint32_t seed, uint64_t result[4])
{
    uint64_t a = Load64(s + 56) + K0;
    uint64_t b = Load64(s + 96) + K0;
    uint64_t c = result[0] = Mix128(b, length);
    uint64_t d = result[1] = Load64(s + 120) * K0 + length;
    uint64_t e = Load64(s + 184) + seed;
    uint64_t f = seed, g = 0, h = 0, i = 0, j = 0;
    uint64_t t = c + d;

    // One step takes 40 bytes: five words, each mixed into the state and into a CRC of its own.
    auto step = [&](uint64_t multiplier, int z) {
        const uint64_t oldA = a;
        a = Rotate(b, 41 ^ z) * multiplier + Load64(s);
        b = Rotate(c, 27 ^ z) * multiplier + Load64(s + 8);
        c = Rotate(d, 41 ^ z) * multiplier + Load64(s + 16);
        d = Rotate(e, 33 ^ z) * multiplier + Load64(s + 24);
        e = Rotate(t, 25 ^ z) * multiplier + Load64(s + 32);
        t = oldA;
        f = Crc32c(f, a);
        g = Crc32c(g, b);
        h = Crc32c(h, c);
        i = Crc32c(i, d);
        j = Crc32c(j, e);
        s += 40;
    };
    size_t rounds = length / 240;
    length -= rounds * 240;
    do {
        for (int k = 0; k < 3; k++) {
            step(1, 1);
            step(K0, 0);
        }
    } while (--rounds > 0);
    while (length >= 40) {
        step(K0, 0);
        length -= 40;
    }
    if (length > 0) {
        s = s + length - 40;
        step(K0, 0);
    }
    j += i << 32;
    a = Mix128(a, j);
    h += g << 32;
    b += h;
    c = Mix128(c, f) + i;
    d = Mix128(d, e + result[0]);
    j += e;
    i += Mix128(h, t);
    e = Mix128(a, d) + j;
    f = Mix128(b, c) + a;
    g = Mix128(j, i) + c;
    result[0] = e + f + g + h;
    a = ShiftMix((a + g) * K0) * K0 + b;
    result[1] += a + result[0];
    a = ShiftMix(a * K0) * K0 + c;
    result[2] = a + result[1];
    a = ShiftMix((a + e) * K0) * K0;
    result[3] = a + result[2];
}

}  // namespace

bool ReadTableName(const std::string& name, TableMaterial& material)
{
    material = TableMaterial();
    int side = 0;
    for (size_t i = 0; i < name.size(); i++) {
        const char c = name[i];
        if (c == 'v') {
            if (side == 1)
                return false;
            side = 1;
            continue;
        }
        const int type = LetterType(c);
        if (type == 0)
            return false;
        material.count[side][type]++;
        material.pieces++;
    }
    if (side != 1 || material.count[0][6] != 1 || material.count[1][6] != 1)
        return false;
    material.pawns = material.count[0][1] + material.count[1][1] > 0;
    return true;
}

bool IsLibraryTableName(const std::string& name, int maxPieces)
{
    TableMaterial m;
    if (!ReadTableName(name, m) || m.pieces > maxPieces || m.pieces < 3)
        return false;
    const std::string left = SideName(m.count[0]), right = SideName(m.count[1]);
    if (name != left + "v" + right)
        return false;
    if (left.size() != right.size())
        return left.size() > right.size();
    for (size_t i = 0; i < left.size(); i++)
        if (left[i] != right[i])
            return NameRank(left[i]) < NameRank(right[i]);
    return true;
}

const char* TableFaultText(TableFault fault)
{
    switch (fault) {
    case TableFault::None: return "sound";
    case TableFault::NotAFile: return "not a file";
    case TableFault::Unreadable: return "cannot be read";
    case TableFault::Incomplete: return "incomplete";
    case TableFault::Magic: return "not a table of its kind: wrong magic bytes";
    case TableFault::Pieces: return "its pieces are not those of its name";
    case TableFault::Header: return "its header cannot be read";
    case TableFault::Size: return "its length is not the one its header gives";
    case TableFault::Checksum: return "its checksum does not match";
    }
    return "";
}

TableFault CheckTableHeader(
    const unsigned char* data, size_t have, uint64_t size, const TableMaterial& material, bool winDrawLoss)
{
    // The library's tables hold at most seven pieces.
    if (material.pieces < 3 || material.pieces > 7)
        return TableFault::Pieces;
    HeaderReader r(data, have, size);
    if (!r.Has(5))
        return TableFault::Header;
    if (r.Little32(0) != (winDrawLoss ? WDL_MAGIC : DTZ_MAGIC))
        return TableFault::Magic;
    // The fifth byte holds the count of pieces above, whether there are pawns in bit 1 and, for the
    // win/draw/loss tables, whether each side to move has a table of its own in bit 0.
    const unsigned info = r.Byte(4);
    if (int(info >> 4) != material.pieces || ((info & 2) != 0) != material.pawns)
        return TableFault::Pieces;
    const Layout l = LayoutOf(material);
    const bool split = winDrawLoss && (info & 1) != 0;
    const int tables = l.pawns ? 4 : 1;
    uint64_t tableSize[4][2] = {};
    r.at = 5;
    const uint64_t describe = uint64_t(l.pieces) + 1 + (l.pawns && l.otherPawns > 0 ? 1 : 0);
    for (int t = 0; t < tables; t++) {
        if (!r.Has(describe))
            return TableFault::Header;
        for (int side = 0; side < (split ? 2 : 1); side++)
            if (!TableSize(r, r.at, 4 * side, t, l, material, tableSize[t][side]))
                return TableFault::Pieces;
        r.at += describe;
    }
    r.at += r.at & 1;

    PartSizes parts[4][2];
    unsigned flags[4] = {};
    for (int t = 0; t < tables; t++)
        for (int side = 0; side < (split ? 2 : 1); side++) {
            unsigned f = 0;
            if (!ReadPairs(r, tableSize[t][side], parts[t][side], f))
                return TableFault::Header;
            if (side == 0)
                flags[t] = f;
        }
    if (!winDrawLoss) {
        // The maps from stored values to distances.
        for (int t = 0; t < tables; t++) {
            if (!(flags[t] & 2))
                continue;
            const bool wide = (flags[t] & 16) != 0;
            if (wide)
                r.at += r.at & 1;
            for (int i = 0; i < 4; i++) {
                if (!r.Has(wide ? 2 : 1))
                    return TableFault::Header;
                r.at += wide ? 2 + 2 * uint64_t(r.Little16(r.at)) : 1 + uint64_t(r.Byte(r.at));
            }
        }
        r.at += r.at & 1;
    }
    // Then the index tables, the block sizes and the blocks, each table's blocks on a 64-byte line.
    uint64_t end = r.at;
    for (auto part : {&PartSizes::index, &PartSizes::sizes})
        for (int t = 0; t < tables; t++)
            for (int side = 0; side < (split ? 2 : 1); side++) {
                if (!Fits(end, parts[t][side].*part, size))
                    return TableFault::Size;
                end += parts[t][side].*part;
            }
    for (int t = 0; t < tables; t++)
        for (int side = 0; side < (split ? 2 : 1); side++) {
            end = (end + 63) & ~uint64_t(63);
            if (!Fits(end, parts[t][side].blocks, size))
                return TableFault::Size;
            end += parts[t][side].blocks;
        }
    end = (end + 63) & ~uint64_t(63);
    return end + 16 == size ? TableFault::None : TableFault::Size;
}

void TableChecksum(const unsigned char* data, size_t size, uint64_t sum[2])
{
    uint64_t chunk[4];
    if (size >= 240) {
        CrcHash256(data, size, 0, chunk);
    } else {
        unsigned char padded[240] = {};
        for (size_t i = 0; i < size; i++)
            padded[i] = data[i];
        CrcHash256(padded, 240, ~uint32_t(size), chunk);
    }
    // The sum of the chunks' sums: 32 bytes, their first 16 the seed of the rest.
    unsigned char bytes[32];
    for (int w = 0; w < 4; w++)
        for (int b = 0; b < 8; b++)
            bytes[8 * w + b] = (unsigned char)(chunk[w] >> (8 * b));
    Hash128Of32(bytes, sum);
}

TableFault CheckTableFile(const std::string& path, const std::string& name, bool winDrawLoss, bool withChecksum)
{
    TableMaterial material;
    if (!ReadTableName(name, material))
        return TableFault::Pieces;
    InputFile file;
    if (!file.Open(path, ANY_SIZE))
        return file.Kind() == FileKind::Missing ? TableFault::Unreadable : TableFault::NotAFile;
    const uint64_t size = file.Size();
    if ((size & 63) != 16)
        return TableFault::Incomplete;
    const bool summed =
        withChecksum && size <= TABLE_CHECKSUM_MAX_BYTES && material.pieces <= TABLE_CHECKSUM_MAX_PIECES;
    std::vector<unsigned char> data;
    TableFault fault = TableFault::Header;
    for (size_t want : {summed ? size_t(size) : HEADER_FIRST_BYTES, HEADER_MAX_BYTES}) {
        const size_t have = data.size();
        want = size_t(std::min<uint64_t>(want, size));
        if (fault != TableFault::Header || want <= have)
            break;
        data.resize(want);
        if (file.Read(data.data() + have, want - have) != want - have)
            return TableFault::Unreadable;
        fault = CheckTableHeader(data.data(), data.size(), size, material, winDrawLoss);
    }
    if (fault != TableFault::None || !summed)
        return fault;
    uint64_t sum[2];
    TableChecksum(data.data(), data.size() - 16, sum);
    const unsigned char* stored = data.data() + data.size() - 16;
    return sum[0] == Load64(stored) && sum[1] == Load64(stored + 8) ? TableFault::None : TableFault::Checksum;
}
