#pragma once

#include "convert/Diagnostics.h"

#include <QString>

#include <cstdio>

// The check of an export as orvalen-convert --check prints it.

struct CheckReportOptions
{
    QString sourceName;   // the source as message lines name it (LineName)
    QString mappingName;  // the mapping file's, or "<preset NAME>"
    bool verbose = false; // also the Info of each line written or passed over
    bool json = false;    // JSON Lines instead of text
};

// Text: one line per diagnostic, "NAME:LINE: severity: message" ("NAME: severity: message"
// for the whole file, "--start: ..." for the start frame), then the summary line. JSON Lines:
// one object per diagnostic {"line", "memo", "severity", "kind", "message", "frame", "viseme",
// "file"}, then {"summary", "records", "warnings", "failures", "notes"}.
// Returns 0, or the system's error number when out did not take it all.
int PrintCheck(const Diagnostics& checked, const CheckReportOptions& options, std::FILE* out);

// The exit status the export would end with on the same inputs: 2 when it rejects the start
// frame, 1 when a row fails, 0 when it writes the file.
int CheckExitStatus(const Diagnostics& checked);
