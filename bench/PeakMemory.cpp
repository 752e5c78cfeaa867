/*
 * Measures the peak memory a benchmark adds, from /proc/self/status. The constructor hands free
 * heap back, resets the high-water mark and notes the resident size; AddedMiB subtracts that size
 * from the high-water mark read later.
 */
#include "PeakMemory.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace {
// A "VmRSS:"-style line of /proc/self/status, in MiB.
double StatusMiB(const char* key)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    double kib = 0;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, key, keyLength) == 0) {
            // The values are in kB; %lf skips the spaces after the key, and a missing key or an
            // unreadable file leaves 0.
            std::sscanf(line + keyLength, "%lf", &kib);
            break;
        }
    }
    std::fclose(status);
    return kib / 1024;
}
} // namespace

PeakMemory::PeakMemory()
{
    malloc_trim(0);
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear); // resets the peak to the current resident size
        std::fclose(clear);
    }
    startMiB_ = ResidentMiB();
}

double PeakMemory::AddedMiB() const
{
    return StatusMiB("VmHWM:") - startMiB_;
}

double PeakMemory::ResidentMiB()
{
    return StatusMiB("VmRSS:");
}
