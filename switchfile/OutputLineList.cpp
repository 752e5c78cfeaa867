#include "switchfile/OutputLineList.h"

#include "switchfile/platform/LargePages.h"
#include "switchfile/platform/SystemFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

constexpr QStringView kLineBreak = u"\r\n";

std::u16string_view Utf16(QStringView text)
{
    // Qt 6.4 hands out its UTF-16 units as ushort.
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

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

QChar* OutputLineList::Append(qsizetype count)
{
    // A record line is added per keyframe row: the text grows in large steps, and a
    // line costs no more than copying its characters.
    if (text_.size() - size_ < count)
        text_.resize(size_ + std::max(count, size_ / 2 + 64)); // new room stays uninitialised
    QChar* const at = text_.data() + size_;
    size_ += count;
    return at;
}

bool OutputLineList::Views(QStringView part) const noexcept
{
    const std::less<const QChar*> before; // a total order, also for unrelated buffers
    const QChar* const own = text_.constData();
    return !before(part.data(), own) && before(part.data(), own + text_.size());
}

void OutputLineList::Add(QStringView line)
{
    if (text_.size() - size_ < line.size() + kLineBreak.size() && Views(line)) {
        Add(line.toString()); // growing would move the text that it views
        return;
    }
    QChar* out = Append(line.size() + kLineBreak.size());
    out = std::copy(line.begin(), line.end(), out);
    std::copy(kLineBreak.begin(), kLineBreak.end(), out);
    ++count_;
}

void OutputLineList::AddRecordGrowing(QStringView frameText, QStringView visemeText)
{
    if (Views(frameText) || Views(visemeText)) {
        // Growing would move the text that they view.
        AddRecord(frameText.toString(), visemeText.toString());
        return;
    }
    const qsizetype length = frameText.size() + visemeText.size() + 3;
    Append(length);
    size_ -= length;
    AddRecord(frameText, visemeText);
}

void OutputLineList::Reserve(qsizetype characters)
{
    if (characters > text_.size()) {
        text_.resize(characters);
        platform::PreferLargePages(text_.constData(), size_t(characters) * sizeof(QChar));
    }
}

QStringList OutputLineList::Lines() const
{
    QStringList lines = Text().toString().split(kLineBreak.toString());
    lines.removeLast(); // the empty rest after the last line break
    return lines;
}

void OutputLineList::SaveToFile(const QString& fileName) const
{
    // The file is replaced before anything else happens, so a failure later leaves it empty
    // or partly written rather than holding the old content.
    std::optional<platform::OutputFile> file;
    try {
        file.emplace(Utf16(QDir::toNativeSeparators(fileName)));
    } catch (const platform::CreateError& error) {
        throw CreateFailure(fileName, error.what());
    }
    try {
        const unsigned codePage = platform::SystemCodePage();
        const std::string bytes = platform::Encode(Utf16(Text()), codePage);
        if (const std::string_view preamble = platform::Preamble(codePage); !preamble.empty())
            file->Write(preamble);
        file->Write(bytes);
        file->Close();
    } catch (const platform::WriteError&) {
        throw std::runtime_error("Stream write error");
    }
}
