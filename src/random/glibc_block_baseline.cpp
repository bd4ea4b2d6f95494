// The block generator compiled for the baseline target (see glibc_block_impl.h).
#define DRAMOLEX_KERNEL_TARGET baseline
#include "random/glibc_block_impl.h"
