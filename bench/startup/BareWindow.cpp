// The yardsticks for start-up: a bare Qt Widgets window of the main window's size, and, with
// the argument "text", the same with a menu bar and a line of text, which is what makes Qt
// load its fonts and style icons.
#include "ShownProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ShownProbe probe;
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(new QLabel(QStringLiteral("Source Visemes:")));
    }
    window.resize(640, 583);
    window.show();
    return application.exec();
}
