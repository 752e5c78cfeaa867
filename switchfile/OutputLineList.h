#pragma once

#include "base/Bits.h"
#include "base/CodeUnits.h"
#include "base/Compiler.h"
#include "switchfile/SwitchFileFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <type_traits>

namespace platform {
class ReplacementFile;
}

// The lines of a Moho switch data file: the header line, then the record lines.
// Kept as the text that is written (each line followed by CR LF), so a large export
// is one buffer rather than one string per line. Char is char16_t for UTF-16 text
// (OutputLineList) or char for bytes read as Latin-1 characters (ByteOutputLineList).
// A list is written at every row: it takes whole cache lines, so that no other thread's data
// shares one with it (two lists filled side by side ran at a third of their speed).
template <class Char> class alignas(64) BasicOutputLineList
{
    static constexpr bool kUtf16 = std::is_same_v<Char, char16_t>;

public:
    using View = TextView<Char>;

    void Add(View line);
    // A record line: frame text, one blank, viseme text (which may be empty).
    // Inline: it runs once per keyframe row, with short texts copied in place.
    void AddRecord(View frameText, View visemeText)
    {
        const Units<Char> frame = UnitsOf(frameText);
        const Units<Char> viseme = UnitsOf(visemeText);
        const qsizetype length = qsizetype(frame.size() + viseme.size()) + 3;
        if (text_.size() - size_ < length) {
            AddRecordGrowing(frameText, visemeText);
            return;
        }
        Char* out = CopyShort(frame, Data() + size_);
        *out++ = Char(switchfile::kRecordSeparator);
        out = CopyShort(viseme, out);
        out[0] = Char(switchfile::kLineBreak[0]);
        out[1] = Char(switchfile::kLineBreak[1]);
        size_ += length;
        ++count_;
    }
    // AddRecord for texts that lie in buffers with kReadAheadUnits units readable from their start
    // (lines of text lines, a frame formatted into room of its own): a short text is copied
    // as one whole vector, without a loop whose end would mispredict.
    void AddPaddedRecord(Units<Char> frame, Units<Char> viseme)
    {
        constexpr qsizetype kMost = 2 * kReadAheadUnits + 3;
        if (text_.size() - size_ < kMost || qsizetype(frame.size()) > kReadAheadUnits ||
            qsizetype(viseme.size()) > kReadAheadUnits) {
            AddRecord(ViewOf(frame), ViewOf(viseme));
            return;
        }
        Char* const out = Data() + size_;
        std::memcpy(out, frame.data(), kReadAheadUnits * sizeof(Char));
        EndPaddedRecord(out + frame.size(), viseme);
    }
    // A record line whose frame text is frame in plain decimal; the viseme as for
    // AddPaddedRecord. The usual frame, below 10^8, has its digits made side by side in one
    // word; a loop per digit pair cost twice as much.
    void AddNumberRecord(qint32 frame, Units<Char> viseme)
    {
        constexpr qsizetype kMost = 2 * kReadAheadUnits + 3;
        if (text_.size() - size_ < kMost || qsizetype(viseme.size()) > kReadAheadUnits ||
            frame < 0 || frame >= 100'000'000) {
            AddNumberRecordSlowly(frame, viseme);
            return;
        }
        static_assert(kMost >= 8 + 1 + kReadAheadUnits + 2); // the 8 digits, blank, viseme, CR LF
        static_assert(DividesExactly(10486, 20, 100, 10000) && DividesExactly(103, 10, 10, 100));
        static_assert(EightDigits(12345678) == 0x0807060504030201);
        Char* const out = Data() + size_;
        const quint64 digits = EightDigits(quint32(frame));
        const int leadingZeros = digits == 0 ? 7 : LowestBit(digits) / 8;
        StoreDigits((digits >> (8 * leadingZeros)) + 0x3030303030303030, out);
        EndPaddedRecord(out + 8 - leadingZeros, viseme);
    }
    // Adds the lines of other after these.
    void Append(const BasicOutputLineList& other);
    void Reserve(qsizetype characters);

    qsizetype Count() const noexcept { return count_; }
    QStringList Lines() const;
    // All lines joined, CR LF after every line, the last one included.
    View Text() const noexcept
    {
        return View(reinterpret_cast<const Char*>(text_.constData()), size_);
    }

    // Replaces the file with the lines in the system's encoding.
    // Throws std::runtime_error: "Cannot create file "<path>". <cause>" or "Stream write error".
    void SaveToFile(const QString& fileName) const;
    // Replaces the file with the lines of the lists one after the other, as SaveToFile of one
    // list holding them all would, without joining them first.
    static void SaveToFile(const QString& fileName, std::span<const BasicOutputLineList> lists);
    // The bytes that SaveToFile writes once it has created its file, written to a file that
    // takes the named one's place once it is whole; the caller commits it. Throws
    // platform::WriteError.
    static void WriteTo(platform::ReplacementFile& file,
                        std::span<const BasicOutputLineList> lists);

private:
    using Storage = std::conditional_t<kUtf16, QString, QByteArray>;

    Char* Data() noexcept { return reinterpret_cast<Char*>(text_.data()); }
    static Char* CopyShort(Units<Char> text, Char* out) noexcept
    {
        constexpr size_t kStep = 8 / sizeof(Char);
        const Char* in = text.data();
        size_t left = text.size();
        for (; left >= kStep; left -= kStep, in += kStep, out += kStep)
            std::memcpy(out, in, 8);
        for (; left > 0; --left)
            *out++ = *in++;
        return out;
    }
    // The 8 decimal digits of n < 10^8 as numbers 0 to 9, the first in the lowest byte.
    // Divisions by 100 and 10 done side by side as multiplications in lanes of one word:
    //   10486 ~ 2^20 / 100: (x * 10486) >> 20 is x / 100 for x below 43 699; here x <= 9999,
    //     so x * 10486 stays in its 32-bit lane and the quotient (<= 99) in 7 bits.
    //   103 ~ 2^10 / 10: (y * 103) >> 10 is y / 10 for y below 179; here y <= 99, so y * 103
    //     stays in its 16-bit lane and the quotient in 4 bits.
    static constexpr quint64 EightDigits(quint32 n) noexcept
    {
        Q_ASSERT(n < 100'000'000);
        const quint64 halves = n / 10000 | quint64(n % 10000) << 32;
        const quint64 hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F; // each / 100
        const quint64 pairs = ((halves - hundreds * 100) << 16) + hundreds;
        const quint64 tens = ((pairs * 103) >> 10) & 0x000F000F000F000F; // each / 10
        return ((pairs - tens * 10) << 8) + tens;
    }
    static constexpr bool DividesExactly(quint64 factor, int shift, quint64 divisor,
                                         quint64 below) noexcept
    {
        for (quint64 x = 0; x < below; ++x) {
            if (((x * factor) >> shift) != x / divisor)
                return false;
        }
        return true;
    }
    // Stores the 8 characters of bytes (the first in the lowest byte) at out: a store of the
    // word, a widening to UTF-16 in a vector, or one character at a time.
    static void StoreDigits(quint64 bytes, Char* out) noexcept
    {
        if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
            std::memcpy(out, &bytes, sizeof bytes);
        } else {
#if defined(ORVALEN_SSE2)
            if constexpr (sizeof(Char) == 2) {
                // From memory: a 64-bit register moves into a vector only on x86-64.
                const __m128i units = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bytes)), _mm_setzero_si128());
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
                return;
            }
#endif
            for (int i = 0; i < 8; ++i)
                out[i] = Char(char((bytes >> (8 * i)) & 0xFF));
        }
    }
    // The rest of a record whose frame text ends at out, in room that AddPaddedRecord made sure of.
    void EndPaddedRecord(Char* out, Units<Char> viseme) noexcept
    {
        *out++ = Char(switchfile::kRecordSeparator);
        if (!viseme.empty()) // a missing viseme has no buffer at all
            std::memcpy(out, viseme.data(), kReadAheadUnits * sizeof(Char));
        out += viseme.size();
        out[0] = Char(switchfile::kLineBreak[0]);
        out[1] = Char(switchfile::kLineBreak[1]);
        size_ = out + 2 - Data();
        ++count_;
    }
    void AddNumberRecordSlowly(qint32 frame, Units<Char> viseme);
    // The preamble and the lists' bytes, to a file of the platform layer.
    template <class File>
    static void WriteLines(File& file, std::span<const BasicOutputLineList> lists);
    void AddRecordGrowing(View frameText, View visemeText);
    // Room for count more characters at the end of the text; returns where they go.
    Char* Grow(qsizetype count);
    bool Views(View part) const noexcept;

    Storage text_; // its first size_ characters are the text; the rest is room to grow
    qsizetype size_ = 0;
    qsizetype count_ = 0;
};

using OutputLineList = BasicOutputLineList<char16_t>;
using ByteOutputLineList = BasicOutputLineList<char>;

extern template class BasicOutputLineList<char16_t>;
extern template class BasicOutputLineList<char>;

// An output list holding the header line, with room for characters more.
template <class Char> BasicOutputLineList<Char> StartOutput(qsizetype room)
{
    constexpr std::string_view header = switchfile::kHeaderLine;
    Char units[header.size()];
    std::copy(header.begin(), header.end(), units);
    BasicOutputLineList<Char> output;
    output.Reserve(room + qsizetype(header.size() + switchfile::kLineBreak.size()));
    output.Add(ViewOf(Units<Char>(units, header.size())));
    return output;
}
