#pragma once

#include "platform/InputFiles.h"

#include <QtGlobal>

// Sizes at which the conversion changes how it works (not what it gives); below the side-by-side
// ones a second thread costs more than it saves. Product and tests
// both take them from here, so that a test of a boundary stays at the boundary.

// Text lines: from this many characters a text is broken into lines in two halves side by side.
inline constexpr qsizetype kSideBySideCharacters = qsizetype(1) << 20;

// Rows: from this many rows the rows are converted in two halves side by side.
inline constexpr qsizetype kSideBySideRows = qsizetype(1) << 16;

// A file read in pieces: the size of one piece (the platform library's), and from how many
// bytes after the piece where the rows begin the rest is converted in two halves side by side.
using platform::kPieceBytes;
inline constexpr qint64 kSideBySideBytes = qint64(1) << 20;
