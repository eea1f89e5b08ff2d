/*
 * Values chess positions with a small integer network, from reading the weights to the final
 * centipawns. Network bytes pass a header check before the weights are unpacked, and come either
 * from the embedded array or from a file that takes its place. A board becomes two accumulators,
 * one for each side's view, which are summed afresh or derived from an earlier position, and the
 * output step turns the pair into a score. AccumulatorStack records moves cheaply and does that
 * arithmetic only when a value is asked for; it needs Reset first and each Push before its move is
 * made. The chosen kernels and the loaded network are global state shared by all callers.
 */
#include "eval/nnue.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "chess/bitboards.h"
#include "io/files.h"
#include "io/output.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUELM_NNUE_X86
#include <immintrin.h>
#endif

// Written by the build from the network file (cmake/embed-network.cmake).
extern const unsigned char EMBEDDED_NETWORK[];
// The array is declared without a bound, so its length has to come as a symbol of its own; sizeof
// cannot give it here.
extern const size_t EMBEDDED_NETWORK_SIZE;
extern const char EMBEDDED_NETWORK_NAME[];

namespace {

// The arithmetic of each instruction set: dst = src + the rows of add - the rows of sub, over the
// hidden size; and the output's sum before its scaling, over the side to move's accumulator (us)
// and the other's (them). Both wrap around as 16-bit and 32-bit lanes do, so that every path gives
// the same numbers whatever a file holds.
struct Kernels {
    // The vector versions use aligned loads and stores, so dst, src and each row must be suitably
    // aligned and hidden a multiple of 32. A list whose count is 0 is not read and may be null.
    void (*apply)(int16_t* dst, const int16_t* src, const int16_t* const* add, int addCount, const int16_t* const* sub,
        int subCount, int hidden);
    // Here weights holds 2 * hidden values, the half for us first. The result still carries the
    // factor QA * QA * QB, which NetworkOutput divides out.
    int32_t (*output)(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden);
};

void ApplyPortable(int16_t* dst, const int16_t* src, const int16_t* const* add, int addCount, const int16_t* const* sub,
    int subCount, int hidden)
{
    // A row at a time, which compilers turn into vector code of the build's own instruction set.
    std::copy(src, src + hidden, dst);
    // Each sum is made in int and cut back to 16 bits, so 32767 + 1 becomes -32768. Because of
    // this wrapping, subtracting a row exactly undoes adding it, in whatever order the rows come.
    for (int j = 0; j < addCount; j++)
        for (int i = 0; i < hidden; i++)
            dst[i] = int16_t(dst[i] + add[j][i]);
    for (int j = 0; j < subCount; j++)
        for (int i = 0; i < hidden; i++)
            dst[i] = int16_t(dst[i] - sub[j][i]);
}

int32_t OutputPortable(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden)
{
    // Unsigned, because its overflow is defined to wrap; a signed sum that overflowed would be
    // undefined behaviour.
    uint32_t sum = 0;
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * hidden;
        for (int i = 0; i < hidden; i++) {
            // An accumulator value of 200 is clamped to 127; with a weight of 3 the term is 127 *
            // 3 * 127 = 48387. Weights from -258 to 258 keep v * w within 16 bits; a weight of 300
            // gives 38100, which wraps to -27436.
            const int v = std::clamp(int(acc[i]), 0, NNUE_QA);
            // The product in 16 bits, as the vector paths multiply.
            sum += uint32_t(int32_t(int16_t(v * w[i])) * v);
        }
    }
    return int32_t(sum);
}

#ifdef QUELM_NNUE_X86

// 32 values at a time: two registers of AVX2, four of SSE.
__attribute__((target("avx2"))) void ApplyAvx2(int16_t* dst, const int16_t* src, const int16_t* const* add,
    int addCount, const int16_t* const* sub, int subCount, int hidden)
{
    // Each block stays in registers while all the rows go over it, so dst is written once a block.
    // There is no loop for a remainder: hidden must be a multiple of 32, which the header check
    // ensures and which also keeps every row aligned.
    for (int i = 0; i < hidden; i += 32) {
        __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(src + i + 16));
        for (int j = 0; j < addCount; j++) {
            a = _mm256_add_epi16(a, _mm256_load_si256(reinterpret_cast<const __m256i*>(add[j] + i)));
            b = _mm256_add_epi16(b, _mm256_load_si256(reinterpret_cast<const __m256i*>(add[j] + i + 16)));
        }
        for (int j = 0; j < subCount; j++) {
            a = _mm256_sub_epi16(a, _mm256_load_si256(reinterpret_cast<const __m256i*>(sub[j] + i)));
            b = _mm256_sub_epi16(b, _mm256_load_si256(reinterpret_cast<const __m256i*>(sub[j] + i + 16)));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), a);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 16), b);
    }
}

__attribute__((target("avx2"))) int32_t OutputAvx2(
    const int16_t* us, const int16_t* them, const int16_t* weights, int hidden)
{
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(NNUE_QA);
    __m256i sum0 = zero, sum1 = zero;
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * hidden;
        for (int i = 0; i < hidden; i += 32) {
            const __m256i v0 = _mm256_min_epi16(
                _mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i)), zero), top);
            const __m256i v1 = _mm256_min_epi16(
                _mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i + 16)), zero), top);
            // Keeps the low 16 bits of each product, matching the int16_t cast in OutputPortable.
            const __m256i p0 = _mm256_mullo_epi16(v0, _mm256_load_si256(reinterpret_cast<const __m256i*>(w + i)));
            const __m256i p1 = _mm256_mullo_epi16(v1, _mm256_load_si256(reinterpret_cast<const __m256i*>(w + i + 16)));
            // The multiply-add widens to 32 bits and sums neighbouring pairs. A pair is at most 2
            // * 32768 * 127 = 8323072 in size, so only the running sums can wrap.
            sum0 = _mm256_add_epi32(sum0, _mm256_madd_epi16(p0, v0));
            sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(p1, v1));
        }
    }
    const __m256i sum = _mm256_add_epi32(sum0, sum1);
    // Folds eight lanes into one: the upper four onto the lower four, then 0x4E swaps the 64-bit
    // halves and 0xB1 the neighbours. Lanes a, b, c, d become a+c and b+d, then a+b+c+d. Wrapping
    // addition makes the order of folding irrelevant.
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

__attribute__((target("sse4.1"))) void ApplySse41(int16_t* dst, const int16_t* src, const int16_t* const* add,
    int addCount, const int16_t* const* sub, int subCount, int hidden)
{
    for (int i = 0; i < hidden; i += 32) {
        // Four registers of eight values cover the same 32-value block as the AVX2 version's two,
        // so both ask the same of hidden.
        __m128i r[4];
        for (int k = 0; k < 4; k++)
            r[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(src + i + 8 * k));
        for (int j = 0; j < addCount; j++)
            for (int k = 0; k < 4; k++)
                r[k] = _mm_add_epi16(r[k], _mm_load_si128(reinterpret_cast<const __m128i*>(add[j] + i + 8 * k)));
        for (int j = 0; j < subCount; j++)
            for (int k = 0; k < 4; k++)
                r[k] = _mm_sub_epi16(r[k], _mm_load_si128(reinterpret_cast<const __m128i*>(sub[j] + i + 8 * k)));
        for (int k = 0; k < 4; k++)
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 8 * k), r[k]);
    }
}

__attribute__((target("sse4.1"))) int32_t OutputSse41(
    const int16_t* us, const int16_t* them, const int16_t* weights, int hidden)
{
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(NNUE_QA);
    // One running sum for each register of the block; they are joined only after both halves are
    // done.
    __m128i sum[4] = {zero, zero, zero, zero};
    for (int half = 0; half < 2; half++) {
        const int16_t* acc = half == 0 ? us : them;
        const int16_t* w = weights + half * hidden;
        for (int i = 0; i < hidden; i += 32) {
            for (int k = 0; k < 4; k++) {
                const __m128i v = _mm_min_epi16(
                    _mm_max_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(acc + i + 8 * k)), zero), top);
                const __m128i p = _mm_mullo_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(w + i + 8 * k)));
                sum[k] = _mm_add_epi32(sum[k], _mm_madd_epi16(p, v));
            }
        }
    }
    // Joins the four sums lane by lane, then folds the four lanes left into one as OutputAvx2
    // does.
    __m128i s = _mm_add_epi32(_mm_add_epi32(sum[0], sum[1]), _mm_add_epi32(sum[2], sum[3]));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

#endif

// Tries the widest set first, since a processor with AVX2 has SSE4.1 too. Builds for other
// processors or compilers skip both tests and get the portable code.
NnueSimd DetectSimd()
{
#ifdef QUELM_NNUE_X86
    // Fills in the processor data that the queries below read; this runs during static
    // initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return NnueSimd::Avx2;
    if (__builtin_cpu_supports("sse4.1"))
        return NnueSimd::Sse41;
#endif
    return NnueSimd::Portable;
}

Kernels KernelsOf(NnueSimd simd)
{
    switch (simd) {
#ifdef QUELM_NNUE_X86
    case NnueSimd::Avx2: return {ApplyAvx2, OutputAvx2};
    case NnueSimd::Sse41: return {ApplySse41, OutputSse41};
#endif
    // Also takes the vector sets in a build that has no code for them, so the pointers are never
    // null.
    default: return {ApplyPortable, OutputPortable};
    }
}

// These three are initialised in the order written, and the later two read bestSimd, so it has to
// stay first.
const NnueSimd bestSimd = DetectSimd();
NnueSimd simdInUse = bestSimd;
Kernels kernels = KernelsOf(bestSimd);

uint32_t ReadU32(const unsigned char* p)
{
    // Each byte is widened before its shift, so a top byte of 128 or more does not run into the
    // sign bit of an int. Bytes 0, 1, 0, 0 give 256.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Little-endian int16s, whatever the processor's order.
const unsigned char* ReadI16(const unsigned char* p, int16_t* out, size_t count)
{
    for (size_t i = 0; i < count; i++, p += 2)
        out[i] = int16_t(uint16_t(p[0] | p[1] << 8));
    // Returns the position after the last value read, so that ReadNetwork can go from one section
    // to the next.
    return p;
}

// The network of the last file read by EvalFile; none plays with the embedded one.
std::unique_ptr<Network> networkFromFile;

}  // namespace

// Sets hidden only on success. The text in why starts with a verb, for the caller to put the
// file's name in front.
bool CheckNetworkHeader(const unsigned char* header, size_t fileSize, int& hidden, std::string& why)
{
    // Comes first because the checks below read header bytes that a shorter file does not have.
    if (fileSize < NNUE_HEADER_BYTES) {
        why = "is " + std::to_string(fileSize) + " bytes, too short for a network";
        return false;
    }
    if (header[0] != 'Q' || header[1] != 'N' || header[2] != 'N' || header[3] != '1') {
        why = "is not a Quelm network (it does not begin with QNN1)";
        return false;
    }
    const uint32_t h = ReadU32(header + 4), qa = ReadU32(header + 8), qb = ReadU32(header + 12),
                   scale = ReadU32(header + 16);
    // Zero needs its own test, as 0 % 32 is 0. The upper limit protects the fixed arrays of
    // Network and the conversions to int below.
    if (h == 0 || h > uint32_t(NNUE_MAX_HIDDEN) || h % NNUE_HIDDEN_STEP != 0) {
        why = "has hidden size " + std::to_string(h) + ", not a multiple of " + std::to_string(NNUE_HIDDEN_STEP) +
            " from " + std::to_string(NNUE_HIDDEN_STEP) + " to " + std::to_string(NNUE_MAX_HIDDEN);
        return false;
    }
    if (qa != uint32_t(NNUE_QA) || qb != uint32_t(NNUE_QB) || scale != uint32_t(NNUE_SCALE)) {
        why = "is quantised with QA " + std::to_string(qa) + ", QB " + std::to_string(qb) + ", SCALE " +
            std::to_string(scale) + ", not QA " + std::to_string(NNUE_QA) + ", QB " + std::to_string(NNUE_QB) +
            ", SCALE " + std::to_string(NNUE_SCALE);
        return false;
    }
    // The length must match exactly: hidden size 32 needs 49372 bytes and 512 needs 789532.
    // ReadNetwork relies on this and does no bounds checks of its own.
    if (fileSize != NetworkFileSize(int(h))) {
        why = "is " + std::to_string(fileSize) + " bytes, and a network of hidden size " + std::to_string(h) + " is " +
            std::to_string(NetworkFileSize(int(h)));
        return false;
    }
    hidden = int(h);
    return true;
}

bool ReadNetwork(const unsigned char* data, size_t size, Network& net, std::string& why)
{
    int hidden;
    // Nothing in net is written before this passes, which is what leaves it unchanged on failure.
    if (!CheckNetworkHeader(data, size, hidden, why))
        return false;
    const unsigned char* p = data + NNUE_HEADER_BYTES;
    net.hidden = hidden;
    // Rows are packed hidden values apart, not NNUE_MAX_HIDDEN, so the row of feature f starts at
    // f * hidden. Code that indexes weights must use the same stride.
    p = ReadI16(p, net.weights, size_t(NNUE_INPUTS) * size_t(hidden));
    p = ReadI16(p, net.bias, size_t(hidden));
    p = ReadI16(p, net.output, 2 * size_t(hidden));
    net.outputBias = int32_t(ReadU32(p));
    return true;
}

const Network& EmbeddedNetwork()
{
    // Read on first use: the classic search never reads it.
    static Network net;
    // The initialiser of a local static runs once, even when several threads arrive together. If
    // the read fails, net stays all zero with hidden 0; the kernels then loop over nothing and
    // every position is worth 0.
    static const bool read = [] {
        std::string why;
        if (!ReadNetwork(EMBEDDED_NETWORK, EMBEDDED_NETWORK_SIZE, net, why))
            OutF("the embedded network %s %s\n", EMBEDDED_NETWORK_NAME, why.c_str());
        return true;
    }();
    (void)read;
    return net;
}

const char* EmbeddedNetworkName() { return EMBEDDED_NETWORK_NAME; }

// The reference to a network read from a file lasts only until UseNetworkFile replaces or drops
// it. A stack that was Reset with it needs another Reset before its next use.
const Network& ActiveNetwork() { return networkFromFile != nullptr ? *networkFromFile : EmbeddedNetwork(); }

bool UseNetworkFile(const std::string& path, std::string& why)
{
    if (path.empty() || path == "<default>") {
        networkFromFile.reset();
        return true;
    }
    // Larger than any network, so that the length check says what is wrong with a long file.
    constexpr uint64_t MOST_BYTES = 64 * MEGABYTE;
    InputFile in;
    if (!in.Open(path, MOST_BYTES)) {
        why = in.Kind() == FileKind::Missing ? "cannot be opened" : "is " + in.Refusal();
        return false;
    }
    unsigned char header[NNUE_HEADER_BYTES] = {};
    const size_t size = size_t(in.Size());
    int hidden;
    // A file of 10 bytes has just those 10 read here, and is then turned down by the header check
    // with a message giving its length.
    if (in.Read(header, std::min(size, NNUE_HEADER_BYTES)) != std::min(size, NNUE_HEADER_BYTES)) {
        why = "cannot be read";
        return false;
    }
    // Checked before the buffer is allocated, so size is now at least the header's and at most the
    // 789532 bytes of the largest network.
    if (!CheckNetworkHeader(header, size, hidden, why))
        return false;
    std::vector<unsigned char> bytes(size);
    std::copy(header, header + NNUE_HEADER_BYTES, bytes.begin());
    // Built apart from the network in use, so that any failure below leaves that one in place.
    std::unique_ptr<Network> net(new (std::nothrow) Network);
    // The null test stands first so that nothing is read when the allocation failed. The read
    // carries on after the header, which was copied into bytes above.
    if (net == nullptr ||
        in.Read(bytes.data() + NNUE_HEADER_BYTES, size - NNUE_HEADER_BYTES) != size - NNUE_HEADER_BYTES) {
        why = net == nullptr ? "does not fit in memory" : "cannot be read";
        return false;
    }
    if (!ReadNetwork(bytes.data(), size, *net, why))
        return false;
    networkFromFile = std::move(net);
    return true;
}

// Needs the position as it stands before the move, because the en passant square is looked up in
// it. At most two pieces are lifted and two placed, which is the size of the arrays: a capture
// lifts two and places one, castling does two of each.
BoardChange ChangeOf(const Position& pos, Move m)
{
    BoardChange c;
    auto lift = [&c](int piece, int square) {
        c.liftedPiece[c.lifted] = uint8_t(piece);
        c.liftedSquare[c.lifted++] = uint8_t(square);
    };
    auto place = [&c](int piece, int square) {
        c.placedPiece[c.placed] = uint8_t(piece);
        c.placedSquare[c.placed++] = uint8_t(square);
    };
    const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
    const int captured = MoveCaptured(m), promotion = MovePromotion(m), u = Colour(piece);
    // Castling: Chess960's is the king taking its own rook; the standard one the king's two steps
    // from its home square. The king ends on the g- or c-file, the rook beside it inside.
    const int home = u == WHITE ? E1 : E8;
    if (IsCastle960(m) ||
        (Type(piece) == KING && captured == NOPIECE && from == home && (to == home + 2 || to == home - 2))) {
        // A standard castling move names only the king's target, so the rook is found from the
        // home square: three files to the right or four to the left.
        const int rook = IsCastle960(m) ? to : to > from ? home + 3 : home - 4;
        const bool kingSide = rook > from;
        lift(piece, from);
        lift(ROOK | u, rook);
        // from & 56 is the first square of the king's rank. With the king on 60 and the rook on
        // 63, the king goes to 62 and the rook to 61. In Chess960 a target may be a square just
        // lifted from; that does no harm, since the change is only added and subtracted.
        place(piece, (from & 56) + (kingSide ? 6 : 2));
        place(ROOK | u, (from & 56) + (kingSide ? 5 : 3));
        return c;
    }
    lift(piece, from);
    // En passant is the one capture whose victim is not on the target square. White capturing onto
    // square 19 lifts the pawn on 27, one rank behind.
    if (captured != NOPIECE)
        lift(captured, Type(piece) == PAWN && to == pos.Ep() ? (u == WHITE ? to + 8 : to - 8) : to);
    // A promotion lifts the pawn and places the new piece, so the two codes differ.
    place(promotion != NOPIECE ? promotion : piece, to);
    return c;
}

// Starts from the biases and adds one row for each piece on the board, once from each side's view.
// It depends on no earlier accumulator.
void RefreshAccumulator(const Network& net, const Position& pos, Accumulator& acc)
{
    const int hidden = net.hidden;
    for (int side = 0; side < 2; side++) {
        // A row a piece: a position set up by hand may hold more than 32.
        const int16_t* rows[64];
        int n = 0;
        for (int code = WPAWN; code <= BKING; code++)
            for (Bitboard b = pos.Bits(code); b != 0;)
                rows[n++] = net.weights + NnueFeature(side, code, PopLSB(b)) * hidden;
        kernels.apply(acc.values[side], net.bias, rows, n, nullptr, 0, hidden);
    }
}

// Gives exactly the numbers a refresh of the new position would, because 16-bit wrapping addition
// does not depend on order. An empty change, as for a null move, copies from into to.
void UpdateAccumulator(const Network& net, const Accumulator& from, const BoardChange& change, Accumulator& to)
{
    const int hidden = net.hidden;
    for (int side = 0; side < 2; side++) {
        const int16_t* add[2];
        const int16_t* sub[2];
        for (int i = 0; i < change.placed; i++)
            add[i] = net.weights + NnueFeature(side, change.placedPiece[i], change.placedSquare[i]) * hidden;
        for (int i = 0; i < change.lifted; i++)
            sub[i] = net.weights + NnueFeature(side, change.liftedPiece[i], change.liftedSquare[i]) * hidden;
        kernels.apply(to.values[side], from.values[side], add, change.placed, sub, change.lifted, hidden);
    }
}

// Dividing by QA first brings the sum to the bias's scale, QA * QB = 8128. A sum of 1032256 with
// no bias gives 8128, then 8128 * 400 / 8128 = 400 centipawns. Both divisions round towards zero.
int NetworkOutput(const Network& net, const Accumulator& acc, int side)
{
    const int32_t sum = kernels.output(acc.values[side], acc.values[side ^ 1], net.output, net.hidden);
    // In 64 bits: an output bias near the limits of its 32 cannot overflow the sum.
    return int((int64_t(sum / NNUE_QA) + net.outputBias) * NNUE_SCALE / (NNUE_QA * NNUE_QB));
}

int EvaluateNetwork(const Network& net, const Position& pos)
{
    // On the heap: not every compiler aligns a stack this far (mingw-w64's does not).
    const std::unique_ptr<Accumulator> acc(new (std::nothrow) Accumulator);
    // Without memory the position counts as level; the caller gets no other sign of it.
    if (acc == nullptr)
        return 0;
    RefreshAccumulator(net, pos, *acc);
    return NetworkOutput(net, *acc, pos.Side());
}

// Keeps only a pointer, so the network must outlive its use here. Deeper entries need no clearing,
// since each push marks its own as not computed.
void AccumulatorStack::Reset(const Network& network)
{
    net = &network;
    top = 0;
    entries[0].computed = false;
}

void AccumulatorStack::Push(const Position& pos, Move m)
{
    // Entry 0 is the starting position, which leaves room for 127 moves above it.
    ASSERT(top + 1 < SIZE);
    Entry& e = entries[++top];
    e.change = ChangeOf(pos, m);
    // The slot may still hold the accumulator of a sibling move taken back earlier; without this,
    // Current would return that one.
    e.computed = false;
}

void AccumulatorStack::PushNull()
{
    ASSERT(top + 1 < SIZE);
    Entry& e = entries[++top];
    // No piece moves, so the accumulators carry over. Only the side to move differs, and
    // NetworkOutput takes that as an argument.
    e.change = BoardChange();
    e.computed = false;
}

// Needs pos to be the position that the pushes have led to: a refresh reads the board, while an
// update uses only the recorded changes. The reference is good until its entry is reused or
// recomputed.
const Accumulator& AccumulatorStack::Current(const Position& pos)
{
    Entry& current = entries[top];
    if (current.computed)
        return current.acc;
    // The nearest position below that is worked out, and what updating from it costs in rows read
    // and written: against a refresh's, which reads a row for every piece.
    int below = top;
    // Each step costs one read of the parent, one write, and a row for each piece lifted or
    // placed: 4 for a quiet move, 5 for a plain capture.
    int cost = 0;
    for (; below >= 0 && !entries[below].computed; below--)
        cost += 2 + entries[below].change.lifted + entries[below].change.placed;
    // A refresh costs a row for each piece plus the bias and the write. With 32 pieces the limit
    // is 34, so eight quiet moves (32) are updated and nine (36) refreshed. below is -1 when no
    // entry down to the start has been worked out.
    if (below < 0 || cost > CountBits(pos.Occupied()) + 2) {
        RefreshAccumulator(*net, pos, current.acc);
    } else {
        // Works upwards, as each entry needs its parent's finished values. Those in between are
        // marked too, so that other moves tried from them start close by; a refresh fills in only
        // the top one.
        for (int i = below + 1; i <= top; i++) {
            UpdateAccumulator(*net, entries[i - 1].acc, entries[i].change, entries[i].acc);
            entries[i].computed = true;
        }
    }
    current.computed = true;
    return current.acc;
}

NnueSimd BestNnueSimd() { return bestSimd; }

NnueSimd NnueSimdInUse() { return simdInUse; }

void UseNnueSimd(NnueSimd simd)
{
    // Depends on the enum listing the sets from weakest to strongest, so a new one must be put in
    // at its place.
    if (int(simd) > int(bestSimd))
        simd = bestSimd;
    // These are plain globals without a lock, so no other thread may be evaluating during the
    // switch. Accumulators already worked out stay valid, as all kernels agree on the numbers.
    simdInUse = simd;
    kernels = KernelsOf(simd);
}

const char* NnueSimdName(NnueSimd simd)
{
    // With no default case, compilers can warn when a new set has no name here.
    switch (simd) {
    case NnueSimd::Avx2: return "AVX2";
    case NnueSimd::Sse41: return "SSE4.1";
    case NnueSimd::Portable: break;
    }
    return "portable";
}
