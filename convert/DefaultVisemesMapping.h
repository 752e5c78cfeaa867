#pragma once

#include <QStringList>

// The rows the "Visemes Match:" memo starts with: a keyframe value, "=", a viseme name.
// The main window's layout file holds the same text as the memo's initial content; a test
// keeps the two equal.
QStringList DefaultVisemesMapping();
