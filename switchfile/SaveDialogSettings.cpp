#include "switchfile/SaveDialogSettings.h"

// STUB: to be replaced.
QStringList QtNameFilters(const QString&) { return {}; }
