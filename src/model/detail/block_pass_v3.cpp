// The vector pass compiled for the v3 target (see block_pass_impl.h).
#define DRAMOLEX_KERNEL_TARGET v3
#include "model/detail/block_pass_impl.h"
