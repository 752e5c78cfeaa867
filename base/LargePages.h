#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back a large buffer that is about to be filled with large pages: the
// first writes to a fresh buffer of many megabytes then cost a few hundred page faults
// instead of thousands. Only a hint; does nothing where the system has no such advice.
void PreferLargePages(const void* data, std::size_t bytes) noexcept;

} // namespace platform
