#pragma once

namespace eng {

// What the processor and the system offer for the wide kernels, asked once, on the first use.
// Not __builtin_cpu_supports: that links in a constructor that puts some twenty questions to the
// processor before main, and on a virtual machine each one is a trip to the host (6 us here).
struct CpuFeatures {
    bool avx2Fma = false;  // AVX2 and FMA, with the vector registers saved by the system
    bool avx512 = false;   // the F, BW, VL, DQ and VBMI parts
};
const CpuFeatures& cpuFeatures();

}  // namespace eng
