// The block generator compiled for the v4 target (see glibc_block_impl.h).
#define DRAMOLEX_KERNEL_TARGET v4
#include "random/glibc_block_impl.h"
