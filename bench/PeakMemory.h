#pragma once

// The resident memory that a piece of work adds at its peak, from the kernel's high-water
// mark of this process (Linux: /proc/self). Free heap memory is handed back first, so that
// memory left over from earlier work is not counted as already there.
class PeakMemory
{
public:
    PeakMemory(); // starts the measurement: the high-water mark drops to what is resident now
    double AddedMiB() const;
    static double ResidentMiB();

private:
    double startMiB_;
};
