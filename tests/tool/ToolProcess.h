#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// orvalen-convert run as a process (ORVALEN_CONVERT): its exit status and what it prints.
struct ToolRun
{
    int exitCode = -1; // -1: it crashed or did not finish
    QByteArray out;
    QByteArray err;
};

// Runs the tool in the locale given, with input through a pipe on its standard input, or
// the file inputFile there when one is named.
inline ToolRun RunTool(const QStringList& arguments,
                       const QString& locale = QStringLiteral("C.UTF-8"),
                       const QByteArray& input = {}, const QString& inputFile = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    process.setProcessEnvironment(environment);
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    process.start(QStringLiteral(ORVALEN_CONVERT), arguments);
    if (!process.waitForStarted(30000))
        return {};
    if (inputFile.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
