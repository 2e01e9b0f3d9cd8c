// SPDX-License-Identifier: Apache-2.0
// What the processor runs beyond what every build assumes, asked once: the loops
// that have an AVX2 or AVX-512 variant choose it from here.
#pragma once

namespace ozone {

#if defined(__x86_64__)
inline bool processor_has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

inline bool processor_has_avx512bw() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") != 0;
    }();
    return has;
}
#endif

}  // namespace ozone
