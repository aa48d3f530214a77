/*
 * Asks the processor and the system once which wide vector instructions may be used, and caches
 * the answer; other architectures and compilers get false for both.
 */
#include "engine/core/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace eng {

const CpuFeatures& cpuFeatures() {
    static const CpuFeatures w = [] {
        CpuFeatures r;
#if defined(__x86_64__) && defined(__GNUC__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        // The OSXSAVE test must pass before xgetbv runs, since that instruction faults without it.
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX) || !(c & bit_FMA)) return r;
        unsigned lo = 0, hi = 0;
        asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        if ((lo & 0x6u) != 0x6u) return r;  // the system saves the vector registers
        // Overwrites b and c, which the tests below read.
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return r;
        r.avx2Fma = b & bit_AVX2;
        r.avx512 = r.avx2Fma && (lo & 0xE0u) == 0xE0u && (b & bit_AVX512F) && (b & bit_AVX512BW) &&
                   (b & bit_AVX512VL) && (b & bit_AVX512DQ) && (c & bit_AVX512VBMI);
#endif
        return r;
    }();
    return w;
}

}  // namespace eng
