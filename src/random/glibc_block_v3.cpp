// The block generator compiled for the v3 target (see glibc_block_impl.h).
#define DRAMOLEX_KERNEL_TARGET v3
#include "random/glibc_block_impl.h"
