#include "switchfile/OutputLineList.h"

#include "base/LargePages.h"
#include "platform/SystemFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

std::runtime_error CreateFailure(const QString& fileName, const char* cause)
{
    // Qt does not resolve a name holding a NUL; such a name is reported as given.
    const QString fullPath = QDir::toNativeSeparators(
        fileName.contains(QChar(0)) ? fileName : QFileInfo(fileName).absoluteFilePath());
    return std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                  .arg(fullPath, QString::fromUtf8(cause))
                                  .toStdString());
}

} // namespace

template <class Char> Char* BasicOutputLineList<Char>::Grow(qsizetype count)
{
    // A record line is added per keyframe row: the text grows in large steps, and a
    // line costs no more than copying its characters.
    if (text_.size() - size_ < count)
        text_.resize(size_ + std::max(count, size_ / 2 + 64)); // new room stays uninitialised
    Char* const at = Data() + size_;
    size_ += count;
    return at;
}

template <class Char> bool BasicOutputLineList<Char>::Views(View part) const noexcept
{
    const std::less<const Char*> before; // a total order, also for unrelated buffers
    const Char* const own = reinterpret_cast<const Char*>(text_.constData());
    const Char* const data = UnitsOf(part).data();
    return !before(data, own) && before(data, own + text_.size());
}

template <class Char> void BasicOutputLineList<Char>::Add(View line)
{
    const Units<Char> units = UnitsOf(line);
    if (text_.size() - size_ < qsizetype(units.size()) + 2 && Views(line)) {
        // Growing would move the text that it views.
        const std::basic_string<Char> copy(units);
        Add(ViewOf(Units<Char>(copy)));
        return;
    }
    Char* out = Grow(qsizetype(units.size()) + 2);
    out = std::copy(units.begin(), units.end(), out);
    out[0] = Char(switchfile::kLineBreak[0]);
    out[1] = Char(switchfile::kLineBreak[1]);
    ++count_;
}

template <class Char>
void BasicOutputLineList<Char>::AddRecordGrowing(View frameText, View visemeText)
{
    if (Views(frameText) || Views(visemeText)) {
        // Growing would move the text that they view.
        const std::basic_string<Char> frame(UnitsOf(frameText)), viseme(UnitsOf(visemeText));
        AddRecord(ViewOf(Units<Char>(frame)), ViewOf(Units<Char>(viseme)));
        return;
    }
    const qsizetype length = qsizetype(UnitsOf(frameText).size() + UnitsOf(visemeText).size()) + 3;
    Grow(length);
    size_ -= length;
    AddRecord(frameText, visemeText);
}

template <class Char>
void BasicOutputLineList<Char>::AddNumberRecordSlowly(qint32 frame, Units<Char> viseme)
{
    // "00" to "99": two digits a step, one division instead of two.
    static constexpr std::array<Char, 200> kPairs = [] {
        std::array<Char, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[size_t(2 * i)] = Char('0' + i / 10);
            pairs[size_t(2 * i + 1)] = Char('0' + i % 10);
        }
        return pairs;
    }();
    Char buffer[12];
    Char* const end = buffer + 12;
    Char* p = end;
    quint32 magnitude = frame < 0 ? 0u - quint32(frame) : quint32(frame);
    while (magnitude >= 100) {
        const quint32 pair = magnitude % 100;
        magnitude /= 100;
        p -= 2;
        std::copy_n(&kPairs[2 * pair], 2, p);
    }
    if (magnitude >= 10) {
        p -= 2;
        std::copy_n(&kPairs[2 * magnitude], 2, p);
    } else {
        *--p = Char('0' + magnitude);
    }
    if (frame < 0)
        *--p = '-';
    AddRecord(ViewOf(Units<Char>(p, size_t(end - p))), ViewOf(viseme));
}

template <class Char> void BasicOutputLineList<Char>::Append(const BasicOutputLineList& other)
{
    const Units<Char> text = UnitsOf(other.Text());
    std::copy(text.begin(), text.end(), Grow(qsizetype(text.size())));
    count_ += other.count_;
}

template <class Char> void BasicOutputLineList<Char>::Reserve(qsizetype characters)
{
    if (characters > text_.size()) {
        text_.resize(characters);
        platform::PreferLargePages(text_.constData(), size_t(characters) * sizeof(Char));
    }
}

template <class Char> QStringList BasicOutputLineList<Char>::Lines() const
{
    QStringList lines = ToString(UnitsOf(Text())).split(ToString(switchfile::kLineBreak));
    lines.removeLast(); // the empty rest after the last line break
    return lines;
}

template <class Char> void BasicOutputLineList<Char>::SaveToFile(const QString& fileName) const
{
    SaveToFile(fileName, std::span(this, 1));
}

template <class Char>
template <class File>
void BasicOutputLineList<Char>::WriteLines(File& file, std::span<const BasicOutputLineList> lists)
{
    const unsigned codePage = platform::SystemCodePage();
    if (const std::string_view preamble = platform::Preamble(codePage); !preamble.empty())
        file.Write(preamble);
    // Every list ends with a line break, so each is encoded as it would be in the whole.
    for (const BasicOutputLineList& list : lists) {
        std::string encoded;
        std::string_view bytes;
        if constexpr (kUtf16) {
            encoded = platform::Encode(UnitsOf(list.Text()), codePage);
            bytes = encoded;
        } else if (const std::string_view text = list.Text(); IsAscii(text)) {
            bytes = text; // every system code page leaves ASCII as it is
        } else {          // bytes are Latin-1 characters
            encoded = platform::Encode(UnitsOf(ToString(text)), codePage);
            bytes = encoded;
        }
        file.Write(bytes);
    }
}

template <class Char>
void BasicOutputLineList<Char>::SaveToFile(const QString& fileName,
                                           std::span<const BasicOutputLineList> lists)
{
    // The file is replaced before anything else happens, so a failure later leaves it empty
    // or partly written rather than holding the old content.
    std::optional<platform::OutputFile> file;
    try {
        file.emplace(UnitsOf(QDir::toNativeSeparators(fileName)));
    } catch (const platform::CreateError& error) {
        throw CreateFailure(fileName, error.what());
    }
    try {
        WriteLines(*file, lists);
        file->Close();
    } catch (const platform::WriteError&) {
        throw std::runtime_error("Stream write error");
    }
}

template <class Char>
void BasicOutputLineList<Char>::WriteTo(platform::ReplacementFile& file,
                                        std::span<const BasicOutputLineList> lists)
{
    WriteLines(file, lists);
}

template class BasicOutputLineList<char16_t>;
template class BasicOutputLineList<char>;
