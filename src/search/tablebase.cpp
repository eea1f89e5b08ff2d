// Syzygy probing through fathom: Debian's libfathom, or its source compiled into the Windows programs.
#include "search/tablebase.h"

#include <tbprobe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "chess/movegen.h"
#include "io/files.h"
#include "io/output.h"
#include "platform/platform.h"
#include "search/tablefile.h"

namespace {

// A line of the engine's own: "info string" under UCI, plain otherwise.
void Report(const std::string& text) { Info(text.c_str()); }

// The library numbers squares from a1 = 0 by rank, this engine from a8 = 0, and a bit's square is
// 63 minus its index here: the two sets differ by a mirror of each rank's eight bits.
uint64_t ToLibrary(Bitboard b)
{
    b = ((b >> 1) & 0x5555555555555555ull) | ((b & 0x5555555555555555ull) << 1);
    b = ((b >> 2) & 0x3333333333333333ull) | ((b & 0x3333333333333333ull) << 2);
    return ((b >> 4) & 0x0f0f0f0f0f0f0f0full) | ((b & 0x0f0f0f0f0f0f0f0full) << 4);
}

int ToLibrarySquare(int s) { return s ^ 56; }

// The position as the library takes it.
struct Board {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;

    explicit Board(const Position& pos)
        : white(ToLibrary(pos.BitsAll(WHITE)))
        , black(ToLibrary(pos.BitsAll(BLACK)))
        , kings(ToLibrary(pos.Bits(WKING) | pos.Bits(BKING)))
        , queens(ToLibrary(pos.Bits(WQUEEN) | pos.Bits(BQUEEN)))
        , rooks(ToLibrary(pos.Bits(WROOK) | pos.Bits(BROOK)))
        , bishops(ToLibrary(pos.Bits(WBISHOP) | pos.Bits(BBISHOP)))
        , knights(ToLibrary(pos.Bits(WKNIGHT) | pos.Bits(BKNIGHT)))
        , pawns(ToLibrary(pos.Bits(WPAWN) | pos.Bits(BPAWN)))
        , ep(pos.Ep() == NF ? 0 : unsigned(ToLibrarySquare(pos.Ep())))
        , whiteToMove(pos.Side() == WHITE)
    {
    }
};

// The library's promotion code of a move.
unsigned PromotionCode(Move m)
{
    switch (Type(MovePromotion(m))) {
    case QUEEN: return TB_PROMOTES_QUEEN;
    case ROOK: return TB_PROMOTES_ROOK;
    case BISHOP: return TB_PROMOTES_BISHOP;
    case KNIGHT: return TB_PROMOTES_KNIGHT;
    default: return TB_PROMOTES_NONE;
    }
}

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

// The folder the library reads: a private one of links to the table files that were checked, one for
// each name, so that the library never sees a file that failed, nor an empty part of the path, nor
// a folder name with the separator in it. Removed when the next replaces it and at the end.
std::string tableFolder;

void RemoveFolder(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

void RemoveTableFolder() { RemoveFolder(tableFolder); }

constexpr const char* FOLDER_PREFIX = "quelm-syzygy-";

// A folder of this kind holds the number of the process that made it, so that the folder of an
// engine that was killed before it could remove its own (a front end's last resort) is removed by
// the next engine that makes one: a folder of links only, whose process no longer runs.
void RemoveAbandonedFolders(const std::filesystem::path& parent)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        const size_t prefix = std::strlen(FOLDER_PREFIX);
        if (name.compare(0, prefix, FOLDER_PREFIX) != 0 || !entry.is_directory(error) || entry.is_symlink(error))
            continue;
        char* end = nullptr;
        const long long process = std::strtoll(name.c_str() + prefix, &end, 10);
        if (end == name.c_str() + prefix || *end != '-' || process == PlatformProcessId() ||
            PlatformProcessRuns(process))
            continue;
        bool linksOnly = true;
        for (const fs::directory_entry& link : fs::directory_iterator(entry.path(), error))
            linksOnly = linksOnly && (link.is_symlink(error) || fs::hard_link_count(link.path(), error) > 1);
        if (linksOnly && !error)
            fs::remove_all(entry.path(), error);
    }
}

// The most pieces of the tables the library looks for: it leaves out six and seven pieces where
// addresses have 32 bits.
constexpr int LIBRARY_MAX_PIECES = sizeof(size_t) < 8 ? 5 : TB_PROBE_LIMIT_MAX;

// Names a table file that is not used, and why.
void ReportUnused(const std::string& file, TableFault fault)
{
    switch (fault) {
    case TableFault::Incomplete: Report("Syzygy table incomplete, not used: " + file); break;
    case TableFault::NotAFile:
        Report("Syzygy table not a file, not used: " + file + " (" + KindName(PlatformFileKind(file.c_str())) + ")");
        break;
    default: Report("Syzygy table damaged, not used: " + file + " (" + TableFaultText(fault) + ")"); break;
    }
}

// Checks the table files of every folder of the path and links those that pass into folder: the
// first of each name, in the order of the path, as the library would take them. Folders that do not
// exist and files that fail are named; a folder given twice is read once. Returns the number of
// win/draw/loss tables linked.
int GatherTables(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::set<std::string> folders, linked;
    int tables = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(PATH_SEPARATOR, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        std::error_code error;
        // Not "not found": xboard takes those words from a starting engine for a failed start.
        if (!fs::is_directory(part, error)) {
            Report("Syzygy folder does not exist: " + part);
            continue;
        }
        const fs::path real = fs::canonical(part, error);
        if (error || !folders.insert(real.string()).second)
            continue;
        // In the order of their names, so that what is reported does not depend on the file system.
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(real, error)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".rtbw" || extension == ".rtbz")
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string name = file.stem().string(), base = file.filename().string();
            const std::string shown = (fs::path(part) / base).string();
            TableMaterial material;
            if (!ReadTableName(name, material)) {
                Report("Syzygy table damaged, not used: " + shown + " (no table has its name)");
                continue;
            }
            // A name the library never looks for, or a table another folder has already given.
            if (!IsLibraryTableName(name, LIBRARY_MAX_PIECES) || linked.count(base) != 0)
                continue;
            const bool winDrawLoss = file.extension() == ".rtbw";
            const TableFault fault = CheckTableFile(file.string(), name, winDrawLoss, true);
            if (fault != TableFault::None) {
                ReportUnused(shown, fault);
                continue;
            }
            fs::create_symlink(file, fs::path(folder) / base, error);
            // Windows lets only some users make symbolic links; a hard link needs no right but the
            // same volume.
            if (error) {
                error.clear();
                fs::create_hard_link(file, fs::path(folder) / base, error);
            }
            if (error) {
                Report("Syzygy table not used: " + shown + " (" + error.message() + ")");
                continue;
            }
            linked.insert(base);
            tables += winDrawLoss ? 1 : 0;
        }
    }
    return tables;
}

}  // namespace

bool TablebasesAvailable() { return true; }

void SetTablebasePath(Tablebases& tables, const std::string& path)
{
    tables.path = path;
    tables.largest = 0;
    // The library is never freed: after its tb_free a later tb_init crashes, and an empty path keeps
    // the freed tables. Probing simply stops; the next path replaces the tables.
    if (path.empty()) {
        Report("Syzygy path empty: no tablebases");
        return;
    }
    const std::string prefix = FOLDER_PREFIX + std::to_string(PlatformProcessId()) + "-";
    const std::string folder = PlatformMakePrivateFolder(prefix.c_str());
    if (folder.empty() || folder.find(PATH_SEPARATOR) != std::string::npos) {
        RemoveFolder(folder);
        Report("Syzygy tablebases could not be loaded from " + path + ": no private temporary folder for them");
        return;
    }
    static const bool removedAtExit = atexit(RemoveTableFolder) == 0;
    (void)removedAtExit;
    RemoveAbandonedFolders(std::filesystem::path(folder).parent_path());
    const int count = GatherTables(path, folder);
    // The library names incomplete files itself, on both standard streams and in UCI words whatever
    // the protocol; they were named above, so its own lines go nowhere. (The Windows programs compile
    // the library without them: search/fathom_windows.c.)
#ifdef _WIN32
    const bool loaded = tb_init(folder.c_str());
#else
    FILE* sink = fopen("/dev/null", "w");
    FILE* const out = stdout;
    FILE* const err = stderr;
    if (sink != nullptr) {
        stdout = sink;
        stderr = sink;
    }
    const bool loaded = tb_init(folder.c_str());
    if (sink != nullptr) {
        stdout = out;
        stderr = err;
        fclose(sink);
    }
#endif
    // The library has let go of the tables of the folder before.
    RemoveFolder(tableFolder);
    tableFolder = folder;
    if (!loaded) {
        Report("Syzygy tablebases could not be loaded from " + path);
        return;
    }
    tables.largest = int(TB_LARGEST);
    if (tables.largest == 0) {
        Report("No Syzygy tablebases found in " + path);
        return;
    }
    InfoF("Syzygy tablebases: %d tables, up to %d pieces", count, tables.largest);
}

bool ProbeWdl(const Position& pos, int& wdl)
{
    const Board b(pos);
    const unsigned result = tb_probe_wdl(
        b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep, b.whiteToMove);
    if (result == TB_RESULT_FAILED)
        return false;
    wdl = int(result) - TB_DRAW;
    return true;
}

void RankRootMoves(const Position& pos, bool repeated, RootTablebase& result)
{
    result.active = false;
    result.byDistance = false;
    result.count = 0;
    const Board b(pos);
    const unsigned fifty = unsigned(pos.Fifty());
    // Some 100 kB: kept out of the stack, which is safe as only one thread ranks at a time.
    static TbRootMoves ranked;
    result.byDistance = tb_probe_root_dtz(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                            fifty, 0, b.ep, b.whiteToMove, repeated, true, &ranked) != 0;
    // Without the distance tables the win/draw/loss ones still keep the result.
    if (!result.byDistance &&
        tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, fifty, 0, b.ep,
            b.whiteToMove, true, &ranked) == 0)
        return;
    if (ranked.size == 0)
        return;

    int bestRank = ranked.moves[0].tbRank, bestScore = ranked.moves[0].tbScore;
    for (unsigned i = 1; i < ranked.size; i++)
        if (ranked.moves[i].tbRank > bestRank) {
            bestRank = ranked.moves[i].tbRank;
            bestScore = ranked.moves[i].tbScore;
        }
    MoveList legal;
    GenAllMoves(pos, legal);
    for (unsigned i = 0; i < ranked.size; i++) {
        const TbRootMove& r = ranked.moves[i];
        if (r.tbRank != bestRank)
            continue;
        for (int k = 0; k < legal.count; k++) {
            const Move m = legal.Move(k);
            if (unsigned(ToLibrarySquare(MoveFrom(m))) == TB_MOVE_FROM(r.move) &&
                unsigned(ToLibrarySquare(MoveTo(m))) == TB_MOVE_TO(r.move) &&
                PromotionCode(m) == TB_MOVE_PROMOTES(r.move))
                result.moves[result.count++] = m;
        }
    }
    if (result.count == 0)
        return;
    result.active = true;

    // The library scores a win inside the fifty-move rule at its mate value less its longest mate;
    // anything closer to 0 is a draw under the rule.
    constexpr int LIBRARY_WIN = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
    int distance = 0;
    if (result.byDistance) {
        const unsigned root = tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
            fifty, 0, b.ep, b.whiteToMove, nullptr);
        if (root != TB_RESULT_FAILED)
            distance = int(TB_GET_DTZ(root));
    }
    result.score = bestScore >= LIBRARY_WIN ? TB_WIN_SCORE - distance
        : bestScore <= -LIBRARY_WIN         ? distance - TB_WIN_SCORE
                                            : 0;
}
