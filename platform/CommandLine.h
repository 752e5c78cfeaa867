#pragma once

#include <QStringList>

namespace platform {

// The command line's arguments after the program's name, as ArgumentText reads them: names and
// texts exactly as given (a leading U+FEFF too), bytes that are no UTF-8 kept as their own.
QStringList Arguments(int argc, char* argv[]);

} // namespace platform
