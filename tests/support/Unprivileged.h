#pragma once

#include <QString>

// Root passes every permission check, so tests about permissions run their rows again
// in a copy of the test program as an unprivileged user.
namespace unprivileged {

// False for root, for whom permission bits stop nothing.
bool PermissionsApply();

// Template for a temporary folder that the current user can use; inside the folder
// handed down to a re-run, elsewhere in the system's temporary folder.
QString TempTemplate();

// Runs the current test function's current row as the unprivileged user. False when it
// could not run or failed; `log` then holds why and the re-run's output.
bool RerunCurrentRow(QString& log);

} // namespace unprivileged
