#pragma once

// The one place where a value field becomes a viseme, for the export and its check.

#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "convert/ValueTimes.h"

#include <QChar>
#include <QStringView>

#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The one case-insensitive comparison, used for the marker line and the mapping names:
// Qt's case folding, character by character. Texts of different length never match.
template <class Char> bool SameTextIgnoreCase(Units<Char> a, Units<Char> b) noexcept;
inline bool SameTextIgnoreCase(QStringView a, QStringView b) noexcept
{
    return SameTextIgnoreCase(UnitsOf(a), UnitsOf(b));
}

// The viseme name the mapping gives a value field: everything after the "=" of the first
// line that starts with the value (case ignored, as SameTextIgnoreCase compares) followed by
// "="; empty when none does, and then without data (data() is null), which tells it from the
// empty viseme of a line "value=". The rule as a plain scan of the lines; MappingIndex gives
// its answers without one.
template <class Char>
Units<Char> LookupViseme(Units<Char> value, const BasicTextLines<Char>& mapping);
inline QStringView LookupViseme(QStringView value, const TextLines& mapping)
{
    return ViewOf(LookupViseme(UnitsOf(value), mapping));
}

// Every key of a mapping, built once per mapping: each prefix of a line that an "=" follows
// (a value may hold "=" itself), hashed as SameTextIgnoreCase compares, the first line's
// entry kept for each key. Find gives LookupViseme's answer in time that does not grow with
// the mapping. The mapping must outlive the index and stay as it is.
template <class Char> class MappingIndex
{
public:
    explicit MappingIndex(const BasicTextLines<Char>& mapping);
    Units<Char> Find(Units<Char> value) const noexcept;

private:
    struct Entry
    {
        quint32 hash = 0;
        quint32 line = 0; // the line's index plus one; 0 for a free entry
        quint32 length = 0;
    };
    // The entry of key, or the free entry where it would go.
    size_t Probe(Units<Char> key, quint64 hash) const noexcept;

    const BasicTextLines<Char>& mapping_;
    std::vector<Entry> entries_; // open addressing, a power of two of them
    int shift_ = 64;             // a hash's top bits pick its first entry
    bool scan_ = false;          // a mapping too large to count in 32 bits: LookupViseme
};

// The viseme of a value field under the options: of the value, or with value times
// (ConversionOptions::valueFps) of the plain decimal text of its frame (ValueFrame) when it
// is a number.
template <class Char> class ValueLookup
{
public:
    ValueLookup(const BasicTextLines<Char>& mapping, const ConversionOptions& options);
    Units<Char> Find(Units<Char> value) const noexcept;

private:
    MappingIndex<Char> index_;
    std::optional<ValueFps> valueFps_;
    QChar decimalSeparator_;
};

// ValueLookup's answer by a scan of the mapping (LookupViseme), for a caller that looks up a
// few values and would spend more on building the index.
template <class Char>
Units<Char> LookupValueViseme(Units<Char> value, const BasicTextLines<Char>& mapping,
                              const ConversionOptions& options);

// ValueLookup with the recent answers in front of it, for one thread's row loop. Rows repeat
// a few values: one slot per place of a fixed table (a new value takes over its slot, so
// memory stays small however many values there are). Keys are compared exactly, so every
// answer is ValueLookup's.
template <class Char> class VisemeCache
{
public:
    explicit VisemeCache(const ValueLookup<Char>& lookup) : lookup_(&lookup), slots_(kSlots) {}
    // Its own lookup, for a loop that runs once over the mapping.
    VisemeCache(const BasicTextLines<Char>& mapping, const ConversionOptions& options)
        : own_(std::make_unique<ValueLookup<Char>>(mapping, options)), lookup_(own_.get()),
          slots_(kSlots)
    {}

    // ValueLookup's answer: a view with no data when the mapping lacks the value.
    Units<Char> Find(Units<Char> value)
    {
        const quint64 key = Key(value);
        Slot& slot = slots_[(key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if (slot.key != key || (key == kLong && slot.value != value))
            slot = Slot{key, value, lookup_->Find(value)};
        return slot.viseme;
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    // Units of a value that fit in a key beside its length: 3 in UTF-16, 7 as bytes.
    static constexpr size_t kKeyUnits = 8 / sizeof(Char) - 1;
    static constexpr quint64 kLong = ~quint64(0); // a value of more units
    static constexpr quint64 kNone = kLong - 1;   // an unused slot; no value has this key

    struct Slot
    {
        quint64 key = kNone;
        Units<Char> value;
        Units<Char> viseme;
    };

    // The usual value, a few digits, as a number: its length and units side by side.
    // The value lies in a line of text lines, so eight bytes may be read whatever its size;
    // taking them at once spares a loop whose end would mispredict.
    static quint64 Key(Units<Char> value) noexcept
    {
        static_assert(kReadAheadUnits * qsizetype(sizeof(Char)) >= 8);
        if (value.size() > kKeyUnits)
            return kLong;
        constexpr unsigned kBits = 8 * sizeof(Char);
        quint64 units = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&units, value.data(), sizeof units);
        } else {
            // The first unit must land in the lowest bits, which the mask below keeps.
            for (size_t i = 0; i < value.size(); ++i)
                units |= quint64(std::make_unsigned_t<Char>(value[i])) << (kBits * i);
        }
        const quint64 kept = (quint64(1) << (kBits * value.size())) - 1;
        return (units & kept) | quint64(value.size()) << (kBits * kKeyUnits);
    }

    std::unique_ptr<const ValueLookup<Char>> own_;
    const ValueLookup<Char>* lookup_;
    std::vector<Slot> slots_;
};
