#include "ui/SaveDialog.h"

// STUB: to be replaced.
SaveDialog::SaveDialog(QWidget* owner) : QObject(nullptr), owner_(owner) {}
bool SaveDialog::Execute() { return false; }
