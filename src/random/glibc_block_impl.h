// The C library's additive sequence a block at a time, included once per
// instruction-set target by glibc_block_<target>.cpp with
// DRAMOLEX_KERNEL_TARGET naming the target's namespace.
// Not a header to include anywhere else.
#include "random/glibc_random.h"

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

void fillBlock(uint32_t* values, int from, int to)
{
#if defined(__AVX512F__)
    fill<16>(values, from, to);
#else
    fill<8>(values, from, to);
#endif
}

} // namespace dramolex::random::DRAMOLEX_KERNEL_TARGET
