#include "ConvertTool.h"

#include "platform/SystemFile.h"

#include <QtGlobal>

#include <csignal>
#include <cstring>

namespace {

// What the tool prints is its own messages only; Qt's warnings are no part of them.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(DropMessage);
#if defined(SIGXFSZ)
    // Beyond the file size limit a write then fails (EFBIG) and is told like any other.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromStdU16String(
            platform::ArgumentText(std::string_view(argv[i], std::strlen(argv[i])))));
    return RunConvertTool(arguments, stdout, stderr);
}
