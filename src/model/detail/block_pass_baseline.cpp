// The vector pass compiled for the baseline target (see block_pass_impl.h).
#define DRAMOLEX_KERNEL_TARGET baseline
#include "model/detail/block_pass_impl.h"
