/*
 * Maps a value field to a viseme name through "key=viseme" lines, comparing keys without regard to
 * case. LookupViseme states the rule as a linear scan. MappingIndex hashes every "="-ended prefix
 * of each line, folding units as SameTextIgnoreCase compares them, so its Find gives the scan's
 * answer by probing an open-addressing table. ValueLookup first turns a value-time value into its
 * frame's decimal text, then asks the index, which stores only line numbers and lengths into the
 * mapping.
 */
#include "convert/VisemeLookup.h"

#include <algorithm>
#include <charconv>

namespace {
char16_t FoldAscii(char16_t c) noexcept
{
    return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
}

int CompareIgnoreCase(std::u16string_view a, std::u16string_view b) noexcept
{
    return ViewOf(a).compare(ViewOf(b), Qt::CaseInsensitive);
}
int CompareIgnoreCase(std::string_view a, std::string_view b) noexcept
{
    // Bytes beyond ASCII are read as Latin-1 characters.
    return QLatin1StringView(a.data(), qsizetype(a.size()))
        .compare(QLatin1StringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive);
}
} // namespace

template <class Char> bool SameTextIgnoreCase(Units<Char> a, Units<Char> b) noexcept
{
    if (a.size() != b.size())
        return false;
    // Names and the marker are nearly always ASCII; Qt's folding agrees with this there.
    // From the first other character on, Qt decides (it folds e.g. U+212A to 'k').
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = CharOf(a[i]);
        const char16_t y = CharOf(b[i]);
        if (x >= 0x80 || y >= 0x80)
            return CompareIgnoreCase(a.substr(i), b.substr(i)) == 0;
        if (FoldAscii(x) != FoldAscii(y))
            return false;
    }
    return true;
}
template bool SameTextIgnoreCase(Units<char16_t>, Units<char16_t>) noexcept;
template bool SameTextIgnoreCase(Units<char>, Units<char>) noexcept;

namespace {
// A unit as SameTextIgnoreCase sees it: ASCII folded to lower case, other characters by Qt's
// case folding, a low surrogate together with the high one before it.
template <class Char> char16_t Folded(Char unit, Char previous) noexcept
{
    const char16_t c = CharOf(unit);
    if (c < 0x80)
        return FoldAscii(c);
    if constexpr (sizeof(Char) == 2) {
        // A low surrogate that follows a high one folds the whole code point and hashes its low
        // half. The high surrogate before it was folded as a lone unit.
        if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(CharOf(previous)))
            return QChar::lowSurrogate(
                QChar::toCaseFolded(QChar::surrogateToUcs4(CharOf(previous), c)));
    }
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// FNV-1a over the folded units, one unit at a time, so that every prefix's hash comes on the
// way to the next.
constexpr quint64 kHashStart = 0xcbf29ce484222325u;
inline quint64 HashStep(quint64 hash, char16_t folded) noexcept
{
    return (hash ^ folded) * 0x100000001b3u;
}
inline quint64 Mixed(quint64 hash) noexcept
{
    // Mixes the FNV result before its top bits choose Probe's first entry and its low 32 bits are
    // stored in Entry::hash.
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93u;
    return hash ^ (hash >> 32);
}
template <class Char> quint64 HashOf(Units<Char> text) noexcept
{
    quint64 hash = kHashStart;
    // Starting from 0 means the first unit is never taken as the second half of a pair.
    Char previous = 0;
    for (const Char unit : text) {
        hash = HashStep(hash, Folded(unit, previous));
        previous = unit;
    }
    return Mixed(hash);
}
} // namespace

template <class Char>
Units<Char> LookupViseme(Units<Char> value, const BasicTextLines<Char>& mapping)
{
    const size_t length = value.size();
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const Units<Char> line = mapping.Line(i);
        // The unit just past the value's length must be "=", so a value may itself hold "=": value
        // "a=b" matches line "A=B=c" and gets "c". A line "a" with no "=" never matches value "a".
        if (line.size() > length && line[length] == '=' &&
            SameTextIgnoreCase(line.substr(0, length), value))
            return line.substr(length + 1);
    }
    return {};
}

template <class Char>
MappingIndex<Char>::MappingIndex(const BasicTextLines<Char>& mapping) : mapping_(mapping)
{
    // Entry keeps line numbers and key lengths in 32 bits, so a mapping of 0xFFFFFFFF units or
    // more falls back to the scan for every lookup.
    if (mapping.TextSize() >= qsizetype(0xFFFFFFFF)) {
        scan_ = true;
        return;
    }
    size_t keys = 0;
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const Units<Char> line = mapping.Line(i);
        // Each "=" ends one key, so this counts keys, duplicates included.
        keys += size_t(std::count(line.begin(), line.end(), Char('=')));
    }
    // At least twice as many entries as keys, rounded up to a power of two. Example: 5 keys give
    // 16 entries and shift_ 60, so hash >> 60 picks among 16, and at least half the entries stay
    // free.
    const size_t size = std::bit_ceil(std::max<size_t>(2 * keys, 8));
    shift_ = 64 - std::countr_zero(size);
    entries_.resize(size);
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const Units<Char> line = mapping.Line(i);
        quint64 hash = kHashStart;
        Char previous = 0;
        for (size_t at = 0; at < line.size(); ++at) {
            // At an "=", the running hash covers exactly line[0, at), which is the key. The "="
            // itself is hashed only afterwards, as part of any longer key on the same line.
            if (line[at] == '=') {
                const quint64 mixed = Mixed(hash);
                const Units<Char> key = line.substr(0, at);
                Entry& found = entries_[Probe(key, mixed)];
                if (found.line == 0) // the first line with this key
                    found = Entry{quint32(mixed), quint32(i + 1), quint32(at)};
            }
            hash = HashStep(hash, Folded(line[at], previous));
            previous = line[at];
        }
    }
}

template <class Char> size_t MappingIndex<Char>::Probe(Units<Char> key, quint64 hash) const noexcept
{
    const size_t mask = entries_.size() - 1;
    // Linear probing that wraps through mask; it ends because at least half the entries are always
    // free. A candidate's stored 32-bit hash and length must agree before its text is compared.
    for (size_t at = size_t(hash >> shift_);; at = (at + 1) & mask) {
        const Entry& entry = entries_[at];
        if (entry.line == 0 ||
            (entry.hash == quint32(hash) && entry.length == key.size() &&
             SameTextIgnoreCase(mapping_.Line(entry.line - 1).substr(0, key.size()), key)))
            return at;
    }
}

template <class Char> Units<Char> MappingIndex<Char>::Find(Units<Char> value) const noexcept
{
    if (scan_)
        return LookupViseme(value, mapping_);
    const Entry& found = entries_[Probe(value, HashOf(value))];
    // A free entry means no line has the key, so the result is the empty view with no data, as
    // LookupViseme gives.
    if (found.line == 0)
        return {};
    return mapping_.Line(found.line - 1).substr(found.length + 1);
}

template <class Char>
ValueLookup<Char>::ValueLookup(const BasicTextLines<Char>& mapping,
                               const ConversionOptions& options)
    : index_(mapping), valueFps_(options.valueFps), decimalSeparator_(options.decimalSeparator)
{}

namespace {
// find(key) for the key that value stands for: with value times the plain decimal text of its
// frame when it is a number, the value itself otherwise.
template <class Char, class Find>
Units<Char> FindValue(Units<Char> value, const std::optional<ValueFps>& fps, QChar separator,
                      Find&& find)
{
    if (fps) {
        if (const std::optional<qint64> frame = ValueFrame(value, *fps, separator)) {
            // 24 chars hold any qint64 in decimal. The digits are ASCII, so the copy widens them
            // unchanged to either unit type: frame -3 is looked up as "-3". find answers with a
            // view into the mapping, not into text.
            char digits[24];
            const char* const end = std::to_chars(digits, digits + sizeof digits, *frame).ptr;
            Char text[sizeof digits];
            const size_t length = size_t(end - digits);
            std::copy_n(digits, length, text);
            return find(Units<Char>(text, length));
        }
    }
    return find(value);
}
} // namespace

template <class Char> Units<Char> ValueLookup<Char>::Find(Units<Char> value) const noexcept
{
    return FindValue(value, valueFps_, decimalSeparator_,
                     [this](Units<Char> key) { return index_.Find(key); });
}

template <class Char>
Units<Char> LookupValueViseme(Units<Char> value, const BasicTextLines<Char>& mapping,
                              const ConversionOptions& options)
{
    // Same key rule as ValueLookup::Find, but each lookup scans the mapping instead of using an
    // index.
    return FindValue(value, options.valueFps, options.decimalSeparator,
                     [&mapping](Units<Char> key) { return LookupViseme(key, mapping); });
}

template Units<char16_t> LookupViseme(Units<char16_t>, const TextLines&);
template Units<char> LookupViseme(Units<char>, const AsciiLines&);
template class MappingIndex<char16_t>;
template class MappingIndex<char>;
template class ValueLookup<char16_t>;
template class ValueLookup<char>;
template Units<char16_t> LookupValueViseme(Units<char16_t>, const TextLines&,
                                           const ConversionOptions&);
template Units<char> LookupValueViseme(Units<char>, const AsciiLines&, const ConversionOptions&);
