// SPDX-License-Identifier: Apache-2.0
// Memory for large stores that are filled once and then read: whole huge pages where
// the system gives them, and elements left as the memory comes rather than zeroed.
#pragma once

#include <cstddef>
#include <new>

#include "io/system.h"

namespace ozone {

// An allocator for std::vector. A block of at least one huge page is aligned to huge
// pages, rounded up to whole ones and marked for them: a fresh page costs a fault and
// the kernel's zeroing, and one fault for 2 MiB costs far less than 512 for 4 KiB,
// when it is made and when it is freed. Elements that a resize adds are left
// default-initialised: the store's values are each written before they are read.
template <typename T>
class HugePageAllocator {
public:
    using value_type = T;
    static constexpr std::size_t huge_page = std::size_t{1} << 21;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > max_count) throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < huge_page) return static_cast<T*>(::operator new(bytes));
        const std::size_t whole = whole_pages(bytes);
        void* block = ::operator new (whole, std::align_val_t{huge_page});
        sys::advise_huge_pages(block, whole);
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < huge_page) {
            ::operator delete(block, bytes);
        } else {
            ::operator delete (block, whole_pages(bytes), std::align_val_t{huge_page});
        }
    }

    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(static_cast<Arguments&&>(arguments)...);
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }

private:
    static constexpr std::size_t max_count = (~std::size_t{0} - huge_page) / sizeof(T);
    static std::size_t whole_pages(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }
};

}  // namespace ozone
