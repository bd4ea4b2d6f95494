// The C library's additive sequence a block at a time, included once per
// instruction-set target by glibc_block_<target>.cpp with
// DRAMOLEX_KERNEL_TARGET naming the target's namespace.
// Not a header to include anywhere else.
#include "random/glibc_random.h"

#if defined(__AVX512F__)
#include <immintrin.h>
// GCC 12's AVX-512 rotation intrinsic starts from an "undefined" vector that
// its flow analysis reports as uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace dramolex::random::DRAMOLEX_KERNEL_TARGET {

namespace {

// x[n] = x[n-3] + x[n-31] (mod 2^32) unrolled: substituting x[n-3], x[n-6],
// ... gives x[n] = x[n-3k] + x[n-31] + x[n-34] + ... + x[n-3k-28], whose nearest
// term is 3k back. k = 3 (four terms, nine back) lets eight lanes go at once,
// k = 6 (seven terms, eighteen back) sixteen: one AVX-512 register.
template <int Lanes>
void fill(uint32_t* v, int from, int to)
{
    for (int i = from; i < to; i += Lanes) {
        for (int n = i; n < i + Lanes; ++n) {
            if constexpr (Lanes == 16) {
                v[n] = v[n - 18] + v[n - 31] + v[n - 34] + v[n - 37] + v[n - 40] + v[n - 43] + v[n - 46];
            } else {
                v[n] = v[n - 9] + v[n - 31] + v[n - 34] + v[n - 37];
            }
        }
    }
}

} // namespace

#if defined(__AVX512F__)
// Sixteen lanes with the seven-term form, the last 48 values kept in three
// registers: every term is a lane rotation of two of them, so no load waits
// for a store just made. Needs from >= 48 and to - from a multiple of 16.
void fill16(uint32_t* v, int from, int to)
{
    __m512i c = _mm512_loadu_si512(v + from - 48); // values n-48 .. n-33
    __m512i a = _mm512_loadu_si512(v + from - 32); // n-32 .. n-17
    __m512i b = _mm512_loadu_si512(v + from - 16); // n-16 .. n-1
    for (int n = from; n < to; n += 16) {
        const __m512i near = _mm512_add_epi32(_mm512_alignr_epi32(b, a, 14), _mm512_alignr_epi32(b, a, 1));
        const __m512i mid = _mm512_add_epi32(_mm512_alignr_epi32(a, c, 14), _mm512_alignr_epi32(a, c, 11));
        const __m512i far = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_alignr_epi32(a, c, 8), _mm512_alignr_epi32(a, c, 5)), _mm512_alignr_epi32(a, c, 2));
        const __m512i next = _mm512_add_epi32(_mm512_add_epi32(near, mid), far);
        _mm512_storeu_si512(v + n, next);
        c = a;
        a = b;
        b = next;
    }
}
#endif

void fillBlock(uint32_t* values, int from, int to)
{
#if defined(__AVX512F__)
    static_assert(GlibcRandom::blockHistory >= 48 && GlibcRandom::blockValues % 16 == 0);
    fill16(values, from, to);
#else
    fill<8>(values, from, to);
#endif
}

} // namespace dramolex::random::DRAMOLEX_KERNEL_TARGET
