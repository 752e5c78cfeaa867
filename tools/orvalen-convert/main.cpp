#include "ConvertTool.h"

#include "platform/CommandLine.h"
#include "platform/SystemFile.h"

#include <QtGlobal>

#include <csignal>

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
    // An interrupted export leaves no new file beside OUTPUT.
    platform::RemoveNewFilesOnInterrupt();
    return RunConvertTool(platform::Arguments(argc, argv), stdout, stderr);
}
