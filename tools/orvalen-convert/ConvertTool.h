#pragma once

#include <QStringList>

#include <cstdio>

// orvalen-convert [options] SOURCE OUTPUT
// orvalen-convert --check [options] SOURCE [OUTPUT]
// The window's export on files: the same line breaking, conversion and writer; or the check of
// that export, printed. The options and exit statuses are listed by --help.
enum ToolExit : int {
    kWritten = 0,
    kConversionFailed = 1, // "Error Source!"
    kStartFrameRejected = 2,
    kUsageError = 64,
};

// Runs the tool on its arguments (without the program name; as ArgumentText gives them, so
// that file names keep their bytes). --help, --version and --check print to out, messages go
// to errors.
int RunConvertTool(const QStringList& arguments, std::FILE* out, std::FILE* errors);
