#include "tools/epd.h"
#include "io/input.h"

#include <cinttypes>
#include <cstring>

#include "chess/movegen.h"
#include "chess/movetext.h"
#include "io/output.h"
#include "platform/platform.h"
#include "search/search.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> SplitFields(const std::string& line, size_t count, size_t& rest)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (fields.size() < count) {
        while (i < line.size() && IsBlank(line[i]))
            i++;
        if (i == line.size())
            break;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            i++;
        fields.push_back(line.substr(start, i - start));
    }
    rest = i;
    return fields;
}

bool IsCastlingField(const std::string& f)
{
    return f == "-" || (!f.empty() && f.size() <= 4 && f.find_first_not_of("KQkq") == std::string::npos);
}

bool IsEpField(const std::string& f)
{
    return f == "-" || (f.size() == 2 && f[0] >= 'a' && f[0] <= 'h' && (f[1] == '3' || f[1] == '6'));
}

bool IsNumber(const std::string& f) { return !f.empty() && f.find_first_not_of("0123456789") == std::string::npos; }

// Operations "opcode operand ... ;": operands are blank-separated, a quoted one may hold blanks and
// semicolons. Only "bm" and "am" are kept.
void ParseOperations(const std::string& line, size_t i, EpdRecord& r)
{
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (IsBlank(line[i]) || line[i] == ';'))
            i++;
        size_t start = i;
        while (i < n && !IsBlank(line[i]) && line[i] != ';')
            i++;
        if (start == i)
            break;
        const std::string opcode = line.substr(start, i - start);
        std::vector<std::string> operands;
        while (i < n && line[i] != ';') {
            if (IsBlank(line[i])) {
                i++;
            } else if (line[i] == '"') {
                size_t close = line.find('"', i + 1);
                close = close == std::string::npos ? n : close;
                operands.push_back(line.substr(i + 1, close - i - 1));
                i = close < n ? close + 1 : n;
            } else {
                start = i;
                while (i < n && !IsBlank(line[i]) && line[i] != ';')
                    i++;
                operands.push_back(line.substr(start, i - start));
            }
        }
        if (opcode == "bm") {
            r.hasBm = true;
            r.bm.insert(r.bm.end(), operands.begin(), operands.end());
        } else if (opcode == "am") {
            r.hasAm = true;
            r.am.insert(r.am.end(), operands.begin(), operands.end());
        }
    }
}

// A line that is not a test position: the reason, or nullptr for a good one. The position is set up
// in pos either way.
const char* Problem(const std::string& line, EpdRecord& record, Position& pos)
{
    if (!ParseEpd(line, record))
        return "not a position";
    pos.SetFEN(record.fen.c_str());
    if (!IsPlayablePosition(pos))
        return "not a legal position";
    static MoveList legal;
    GenAllMoves(pos, legal);
    if (legal.count == 0)
        return "no legal move";
    if (!record.hasBm && !record.hasAm)
        return "no bm or am operation";
    return nullptr;
}

double Seconds(int64_t milliseconds) { return double(milliseconds) / 1000.0; }

// Judges every iteration by its best move: " yes " or "  no " before its line, which is highlighted
// once the move has been found n times in a row.
class SolutionJudge : public IterationJudge {
public:
    SolutionJudge(const EpdRecord& epd, int finds)
        : record(epd)
        , n(finds)
    {
    }

    Verdict Judge(const SearchWorker& worker, const IterationReport&) override
    {
        const bool yes = !worker.bestPv.Empty() && IsSolution(record, worker.bestPv.moves[0]);
        if (yes) {
            Highlight(true);
            Out(" yes ");
            Highlight(false);
            // A failed iteration counts at the depth below, so its repetition counts again.
            if (worker.iterDepth > deepest) {
                found++;
                deepest = worker.iterDepth;
            }
            if (found == 1)
                t = Seconds(worker.Elapsed());
        } else {
            Out("  no ");
            t = Seconds(worker.limits.time.hardLimit);
            found = 0;
        }
        return {found >= n, found >= n};
    }

    const EpdRecord& record;
    const int n;
    int found = 0;
    int deepest = 0;
    // The solution time: when the move was first found in the run of finds that stands.
    double t = 0;
};

// Searches one position until the time limit, depth 63 or n judged finds in a row; returns whether
// it counts as solved and its solution time t.
bool Solve(
    SearchWorker& worker, const SearchLimits& limits, const Position& game, const EpdRecord& record, int n, double& t)
{
    worker.Begin(ModeEpdTest, limits, game);
    SolutionJudge judge(record, n);
    judge.t = Seconds(limits.time.hardLimit);
    DeepeningRules rules;
    rules.judge = &judge;
    worker.Deepen(rules);
    worker.mode = ModeNone;
    t = judge.t;
    return judge.found > 0;
}

}  // namespace

bool ParseEpd(const std::string& line, EpdRecord& record)
{
    record = EpdRecord();
    size_t rest;
    std::vector<std::string> f = SplitFields(line, 6, rest);
    if (f.size() < 4 || !IsPlacementText(f[0].c_str()) || (f[1] != "w" && f[1] != "b") || !IsCastlingField(f[2]) ||
        !IsEpField(f[3]))
        return false;
    // Without counters the position starts its game: no half-moves, ply 0 whoever is to move.
    std::string counters;
    if (f.size() == 6 && IsNumber(f[4]) && IsNumber(f[5])) {
        counters = " " + f[4] + " " + f[5];
    } else {
        // The operations start right after the fourth field.
        SplitFields(line, 4, rest);
    }
    record.fen = f[0] + " " + f[1] + " " + f[2] + " " + f[3] + counters;
    ParseOperations(line, rest, record);
    return true;
}

bool IsSolution(const EpdRecord& record, Move m)
{
    const std::vector<std::string>& moves = record.hasBm ? record.bm : record.am;
    bool named = false;
    for (const std::string& text : moves)
        named = named || TextMatchesMove(text.c_str(), m);
    return record.hasBm ? named : !named;
}

void RunEpdTest(SearchWorker& worker, Position& game, InputFile& file, int32_t milliseconds, int n)
{
    static Position saved;
    CopyPosition(saved, game);
    SearchLimits limits;
    limits.time = {milliseconds, milliseconds, 0};

    int64_t total = 0, solved = 0, lineNumber = 0;
    double sumSq = 0;
    std::string line;
    EpdRecord record;
    static Position pos;
    worker.Stop(StopNone);
    bool ended = false;
    while (worker.StopRequest() != StopAbort && file.ReadLine(line, &ended)) {
        lineNumber++;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (const char* problem = Problem(line, record, pos)) {
            OutF("line %" PRId64 " skipped: %s\n", lineNumber, problem);
            continue;
        }
        game.SetFEN(record.fen.c_str());
        // The line with its own line end, if it has one, then an empty line.
        Out(line.c_str());
        Out(ended ? "\n\n" : "\n");
        double t;
        solved += Solve(worker, limits, game, record, n, t) ? 1 : 0;
        // "quit": the program ends without another word.
        if (worker.StopRequest() == StopQuit)
            return;
        total++;
        OutF("\nScore: %" PRId64 " / ", solved);
        OutF("%" PRId64 "\n", total);
        sumSq += t * t;
        OutF("<Sq. time> = %lf\n\n", sumSq / double(total));
    }

    CopyPosition(game, saved);
}

bool LoadPosition(Position& game, const char* fileName, int64_t k)
{
    InputFile file;
    if (!file.Open(fileName, EPD_FILE_MAX_BYTES)) {
        if (file.Missing())
            OutF("Can't open file: %s\n", fileName);
        else
            ReportRefusal(file, fileName);
        return false;
    }
    std::string line;
    bool found = false;
    for (int64_t i = 1; k >= 1 && file.ReadLine(line); i++) {
        if (i == k) {
            found = true;
            break;
        }
    }
    file.Close();
    if (!found) {
        Out("Incorrect line number\n");
        return false;
    }
    Out(line.c_str());
    Out("\n");
    // A line that is no position, or a position that cannot be played, is refused with one line and
    // the game position stays.
    EpdRecord record;
    if (!ParseEpd(line, record) || !SetPlayableFEN(game, record.fen.c_str(), false)) {
        Out("tellusererror Illegal position\n");
        return false;
    }
    return true;
}
