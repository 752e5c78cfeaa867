#include "platform/CommandLine.h"

#include "platform/SystemFile.h"

#include <cstring>

namespace platform {

QStringList Arguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const std::u16string text = ArgumentText(std::string_view(argv[i], std::strlen(argv[i])));
        // The units as they are: QString::fromUtf16 would take a leading U+FEFF for a byte
        // order mark.
        arguments.append(
            QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())));
    }
    return arguments;
}

} // namespace platform
