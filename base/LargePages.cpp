/*
 * Advises Linux to back the whole 2 MiB-aligned pages inside a buffer with large pages; elsewhere
 * the call does nothing.
 */
#include "base/LargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void PreferLargePages([[maybe_unused]] const void* data,
                      [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward: a buffer at 0x1000 of 5 MiB gives first 0x200000 and last 0x400000, so one
    // large page is advised.
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
    if (first < last) // the advice is per whole large page inside the buffer
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace platform
