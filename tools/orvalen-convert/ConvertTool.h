#pragma once

#include <QStringList>

#include <cstdio>

// orvalen-convert [--start TEXT] [--keep-frames] [--mapping FILE] [--decimal-separator C]
//                 SOURCE OUTPUT
// The window's export on files: the same line breaking, conversion and writer.
enum ToolExit : int {
    kWritten = 0,
    kConversionFailed = 1, // "Error Source!"
    kStartFrameRejected = 2,
    kUsageError = 64,
};

// Runs the tool on its arguments (without the program name); messages go to errors.
int RunConvertTool(const QStringList& arguments, std::FILE* errors);
