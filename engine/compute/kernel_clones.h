#pragma once
// Hot loops that use std::fma are compiled twice on x86-64: once for CPUs
// with FMA (where fma is one instruction) and once for the baseline (where it
// is a library call). The results are identical: fma is exactly rounded.

#include "engine/compute/simd.h"

#if ARL_SIMD_X86 && !defined(__clang__)
#define ARL_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ARL_KERNEL_CLONES
#endif
