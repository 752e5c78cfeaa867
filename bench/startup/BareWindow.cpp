// The yardstick for start-up: a bare Qt Widgets window of the main window's size.
#include "ShownProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ShownProbe probe;
    QWidget window;
    window.resize(640, 583);
    window.show();
    return application.exec();
}
