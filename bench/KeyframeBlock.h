#pragma once

#include <QByteArray>

// An N-row Time Remap block, byte for byte what the shared generator gen.py writes for
// N (CR LF, tab-framed rows, some half frames, values 0 to 20; its seeded Mersenne
// Twister and "%g" frames reproduced), so that benchmarks need neither Python nor files.
QByteArray TimeRemapBlock(qsizetype rows);
