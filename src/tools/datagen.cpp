#include "tools/datagen.h"

#include <memory>
#include <vector>

#include "chess/movegen.h"
#include "chess/random.h"
#include "search/search.h"
#include "tools/trainingdata.h"

namespace {

// The transposition table of a game: small, so that clearing it before each game costs little.
constexpr int32_t TABLE_ENTRIES = 1 << 18;
constexpr int32_t PAWN_ENTRIES = 1 << 14;

// Positions this early are part of the opening, not of the engine's play.
constexpr int FIRST_RECORDED_PLY = 16;
// A game that lasts this long is a draw.
constexpr int MAX_GAME_PLIES = 400;
// A score this large for this many plies in a row decides the game.
constexpr int RESIGN_SCORE = 1000;
constexpr int RESIGN_PLIES = 6;
// A score this small for this many plies in a row, past the ply, draws it.
constexpr int DRAW_SCORE = 10;
constexpr int DRAW_PLIES = 12;
constexpr int DRAW_FROM_PLY = 80;
// An opening whose first search finds one side this far ahead is played no further.
constexpr int MAX_OPENING_SCORE = 400;

// A search without output or input: the node limit ends it, and the score of its last iteration
// is kept.
class QuietHooks : public SearchHooks {
public:
    int score = 0;
    void Poll(SearchWorker&) override {}
    void IterationDone(const IterationReport& report) override { score = report.score; }
    void CurrentMove(const CurrentMoveReport&) override {}
    void WaitForStop(SearchWorker&) override {}
};

void SearchMove(SearchWorker& worker, const SearchLimits& limits, const Position& pos)
{
    worker.Begin(ModeThink, limits, pos);
    DeepeningRules rules;
    rules.playing = true;
    worker.Deepen(rules);
}

// Random moves from the start position; false when the game ended on the way.
bool PlayOpening(Position& pos, SplitMix64& random, int plies)
{
    pos.SetInitial();
    MoveList list;
    for (int i = 0; i < plies; i++) {
        GenAllMoves(pos, list);
        if (list.Size() == 0)
            return false;
        MakeGameMove(pos, list.Move(int(random.Next() % uint64_t(list.Size()))));
    }
    GenAllMoves(pos, list);
    return list.Size() > 0;
}

}  // namespace

DatagenCounts GenerateData(const DatagenSettings& settings, FILE* out, void (*progress)(const DatagenCounts&))
{
    DatagenCounts counts;
    auto tables = std::make_unique<OwnedTables>(TABLE_ENTRIES, PAWN_ENTRIES);
    if (!tables->usable)
        return counts;
    QuietHooks hooks;
    auto worker = std::make_unique<SearchWorker>(tables->transTable, tables->pawnTable, &hooks);
    if (settings.modern && !worker->SetStyle(SearchStyle::Modern))
        return counts;
    auto pos = std::make_unique<Position>();
    SearchLimits limits;
    limits.SetInfinite();
    limits.nodeLimit = settings.nodes;
    // The opening moves come from the seed alone.
    SplitMix64 random {settings.seed};
    std::vector<TrainingRecord> game;
    MoveList list;

    while (counts.games < settings.games) {
        const int plies = settings.randomPlies + int(random.Next() & 1);
        if (!PlayOpening(*pos, random, plies))
            continue;
        tables->transTable.Forget();
        tables->transTable.ResetAge();
        game.clear();
        int result = -1;
        int resignRun = 0, drawRun = 0;
        bool first = true;
        for (int ply = 0; result < 0; ply++) {
            GenAllMoves(*pos, list);
            if (list.Size() == 0) {
                result = !pos->InCheck() ? RESULT_DRAW : pos->Side() == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
                break;
            }
            if (pos->Fifty() >= 100 || CountRepetitions(*pos) >= 3 || IsInsufficientMaterial(*pos) ||
                pos->Ply() >= MAX_GAME_PLIES) {
                result = RESULT_DRAW;
                break;
            }
            hooks.score = 0;
            SearchMove(*worker, limits, *pos);
            const Move best = worker->bestPv.Empty() ? list.Move(0) : worker->bestPv.moves[0];
            const int score = pos->Side() == WHITE ? hooks.score : -hooks.score;  // White's view
            if (first && (score > MAX_OPENING_SCORE || score < -MAX_OPENING_SCORE))
                break;
            first = false;
            if (!worker->bestPv.Empty() && pos->Ply() >= FIRST_RECORDED_PLY && !pos->InCheck() && !MoveCaptured(best) &&
                !MovePromotion(best) && score < MATE_SCORE_LIMIT && score > -MATE_SCORE_LIMIT)
                game.push_back(PackTraining(*pos, score, RESULT_DRAW));

            resignRun = score >= RESIGN_SCORE ? (resignRun > 0 ? resignRun + 1 : 1)
                : score <= -RESIGN_SCORE      ? (resignRun < 0 ? resignRun - 1 : -1)
                                              : 0;
            drawRun = pos->Ply() >= DRAW_FROM_PLY && score <= DRAW_SCORE && score >= -DRAW_SCORE ? drawRun + 1 : 0;
            MakeGameMove(*pos, best);
            if (resignRun >= RESIGN_PLIES)
                result = RESULT_WHITE_WINS;
            else if (resignRun <= -RESIGN_PLIES)
                result = RESULT_BLACK_WINS;
            else if (drawRun >= DRAW_PLIES)
                result = RESULT_DRAW;
        }
        if (result < 0)
            continue;  // an unbalanced opening: another one
        for (TrainingRecord& r : game)
            SetTrainingResult(r, result);
        WriteTrainingRecords(out, game.data(), game.size());
        counts.games++;
        counts.positions += int64_t(game.size());
        counts.whiteWins += result == RESULT_WHITE_WINS;
        counts.draws += result == RESULT_DRAW;
        counts.blackWins += result == RESULT_BLACK_WINS;
        if (progress != nullptr)
            progress(counts);
    }
    return counts;
}
