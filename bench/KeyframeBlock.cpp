/*
 * Generates the benchmarks' Time Remap block by rebuilding Python's seeded Mersenne Twister.
 * PythonRandom fills its 624 words as the one-word-key seeding does, twists all of them when the
 * draws run out, and tempers each word it hands out. Below makes bounded numbers from those words.
 * TimeRemapBlock draws a frame step, then a value, for each row; the byte-for-byte match rests on
 * that order.
 */
#include "KeyframeBlock.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>

namespace {

// Python's random.Random(seed) for a small integer seed: MT19937 seeded by init_by_array.
class PythonRandom
{
public:
    explicit PythonRandom(std::uint32_t seed)
    {
        Seed(19650218u);
        std::uint32_t i = 1;
        // The key is one word, so its index stays at zero and each step adds only the seed; i
        // cycles over 1 to 623, and word 0 takes a copy of the last word at each wrap.
        for (int k = kN; k > 0; --k) { // the key is the one word seed
            state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + seed;
            if (++i >= kN) {
                state_[0] = state_[kN - 1];
                i = 1;
            }
        }
        for (int k = kN - 1; k > 0; --k) {
            state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - i;
            if (++i >= kN) {
                state_[0] = state_[kN - 1];
                i = 1;
            }
        }
        state_[0] = 0x80000000u;
    }

    // random.randrange(n) and random.choice: getrandbits of n's bit length until below n.
    std::uint32_t Below(std::uint32_t n)
    {
        Q_ASSERT(n > 0);
        const int bits = std::bit_width(n);
        for (;;) {
            // Keeps the top bits: for n = 6 bit_width is 3, so r runs from 0 to 7, and a 6 or 7 is
            // thrown away and drawn again.
            const std::uint32_t r = Next() >> (32 - bits);
            if (r < n)
                return r;
        }
    }

private:
    static constexpr int kN = 624;
    static constexpr int kM = 397;

    void Seed(std::uint32_t s)
    {
        state_[0] = s;
        for (int i = 1; i < kN; ++i)
            state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + std::uint32_t(i);
        index_ = kN;
    }

    std::uint32_t Next()
    {
        if (index_ >= kN) {
            for (int i = 0; i < kN; ++i) {
                const std::uint32_t y =
                    (state_[i] & 0x80000000u) | (state_[(i + 1) % kN] & 0x7FFFFFFFu);
                state_[i] = state_[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
            }
            index_ = 0;
        }
        std::uint32_t y = state_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

    std::array<std::uint32_t, kN> state_{};
    int index_ = kN;
};

} // namespace

QByteArray TimeRemapBlock(qsizetype rows)
{
    static constexpr std::array<double, 6> kSteps = {1, 2, 2, 3, 0.5, 1.5};
    PythonRandom random(7);
    QByteArray block("Keyframe Data\r\n\r\n\tUnits Per Second\t24\r\n\r\nTime Remap\r\n"
                     "\tFrame\tseconds\t\r\n");
    block.reserve(block.size() + rows * 16 + 32);
    double frame = 0;
    char row[48];
    for (qsizetype i = 0; i < rows; ++i) {
        // The step comes before the value in every row; swapping the two draws changes every row
        // after the first.
        frame += kSteps[random.Below(kSteps.size())];
        const int value = int(random.Below(21));
        // %g drops a zero fraction: 2.5 prints as 2.5 and 3 as 3.
        block.append(row, std::snprintf(row, sizeof row, "\t%g\t%d\t\r\n", frame, value));
    }
    block.append("\r\nEnd of Keyframe Data\r\n");
    return block;
}
