// The vector pass compiled for the v4 target (see block_pass_impl.h).
#define DRAMOLEX_KERNEL_TARGET v4
#include "model/detail/block_pass_impl.h"
