#pragma once

#include <QIcon>

// The program's icon in all the sizes it is drawn in.
QIcon ProgramIcon();
