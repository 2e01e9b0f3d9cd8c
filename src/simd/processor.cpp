// SPDX-License-Identifier: Apache-2.0
// Asking the processor and the system once, and reading the cap.
#include "simd/processor.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ozone {
namespace {

constexpr std::array<std::string_view, 4> level_names = {"portable", "sse2", "avx2", "avx512"};

std::optional<SimdLevel> level_named(std::string_view name) {
    for (std::size_t i = 0; i < level_names.size(); ++i) {
        if (level_names[i] == name) return static_cast<SimdLevel>(i);
    }
    return std::nullopt;
}

#if defined(__x86_64__)
// The register state the operating system saves on a switch (XCR0), which says
// whether the wide registers survive one: a processor may have AVX that the system
// leaves off.
std::uint64_t saved_register_state() {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return std::uint64_t{high} << 32 | low;
}

SimdLevel probe() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return SimdLevel::sse2;
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return SimdLevel::sse2;
    const std::uint64_t state = saved_register_state();
    constexpr std::uint64_t vector_state = 0x6;  // the 16- and 32-byte registers
    constexpr std::uint64_t wide_state = 0xE0;   // the masks and the 64-byte registers
    if ((state & vector_state) != vector_state) return SimdLevel::sse2;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return SimdLevel::sse2;
    constexpr unsigned avx2 = 1u << 5, avx512f = 1u << 16, avx512bw = 1u << 30;
    if ((ebx & avx2) == 0) return SimdLevel::sse2;
    if ((ebx & (avx512f | avx512bw)) != (avx512f | avx512bw) || (state & wide_state) != wide_state) return SimdLevel::avx2;
    return SimdLevel::avx512;
}
#elif defined(__SSE2__)
SimdLevel probe() { return SimdLevel::sse2; }
#else
SimdLevel probe() { return SimdLevel::portable; }
#endif

const char* setting() { return std::getenv("OZONE_SIMD"); }

}  // namespace

std::string_view simd_level_name(SimdLevel level) { return level_names[static_cast<std::size_t>(level)]; }

SimdLevel processor_simd_level() {
    static const SimdLevel level = probe();
    return level;
}

SimdLevel simd_level() {
    const char* value = setting();
    if (value == nullptr || *value == '\0') return processor_simd_level();
    const std::optional<SimdLevel> cap = level_named(value);
    if (!cap) return SimdLevel::portable;
    return std::min(*cap, processor_simd_level());
}

std::optional<std::string> simd_setting_problem() {
    const char* value = setting();
    if (value == nullptr || *value == '\0' || level_named(value)) return std::nullopt;
    std::string names;
    for (const std::string_view name : level_names) names += (names.empty() ? "" : ", ") + std::string(name);
    return "OZONE_SIMD=" + std::string(value) + " is none of " + names;
}

}  // namespace ozone
