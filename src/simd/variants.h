// SPDX-License-Identifier: Apache-2.0
// A named list of variants of one function, each needing a level of instructions:
// the run uses the widest it may, and the tests run every one it may against the
// first.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "simd/processor.h"

namespace ozone {

template <typename Function>
struct Variant {
    using Function_type = Function;
    const char* name;
    SimdLevel needs;
    Function function;
};

template <typename Function>
class Variants {
public:
    // Listed from the narrowest; the first, needing least, must be portable.
    Variants(std::initializer_list<Variant<Function>> listed) {
        for (const Variant<Function>& variant : listed) {
            if (simd_allows(variant.needs)) usable_.push_back(variant);
        }
    }

    // Those this run may use, narrowest first.
    std::span<const Variant<Function>> usable() const { return usable_; }
    Function best() const { return usable_.back().function; }

private:
    std::vector<Variant<Function>> usable_;
};

}  // namespace ozone
