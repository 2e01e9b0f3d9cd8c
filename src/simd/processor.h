// SPDX-License-Identifier: Apache-2.0
// The instruction sets a run may use: what the processor and the operating system
// run, capped by OZONE_SIMD, read once. Every loop with variants for wider vectors
// asks here, so that one switch rules out a processor path everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ozone {

// In order of width; each includes those before it. `portable` is plain C++ (and the
// compiler's own vectors), `sse2` the 16-byte instructions every x86-64 processor has.
enum class SimdLevel : std::uint8_t { portable, sse2, avx2, avx512 };

// "portable", "sse2", "avx2", "avx512": the names OZONE_SIMD takes.
std::string_view simd_level_name(SimdLevel level);

// The widest level this build, the processor and the operating system's saved
// register state all allow: AVX2 needs the processor's AVX and AVX2 and the
// system's saving of the 32-byte registers; AVX-512 (F and BW) also of the mask and
// 64-byte registers.
SimdLevel processor_simd_level();

// The level a run uses: the processor's, capped by OZONE_SIMD where that names a
// level. An unknown value caps at portable, the safe reading of "not this path";
// the programs refuse it before any work (simd_setting_problem).
SimdLevel simd_level();

// Why the OZONE_SIMD setting cannot be used ("OZONE_SIMD=avx is none of portable,
// sse2, avx2, avx512"), or nothing when it is unset, empty or a level's name.
std::optional<std::string> simd_setting_problem();

// Whether a run may use the instructions of `level`.
inline bool simd_allows(SimdLevel level) {
    static const SimdLevel allowed = simd_level();
    return level <= allowed;
}

}  // namespace ozone
