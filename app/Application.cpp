#include "app/Application.h"

#include "ui/uAbout.h"
#include "ui/uMain.h"

#include <csignal>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Lets desktops match the window to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("orvalen"));
#if defined(SIGXFSZ)
    // Beyond the file size limit a write then fails (EFBIG), and the export tells it as any
    // other write error instead of the program ending.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

Application::~Application()
{
    while (!forms_.empty()) {
        forms_.back().window.reset();
        forms_.back().clearReference();
        forms_.pop_back();
    }
}

std::vector<QWidget*> Application::Forms() const
{
    std::vector<QWidget*> forms;
    for (const auto& form : forms_)
        forms.push_back(form.window.get());
    return forms;
}

QWidget* Application::MainForm() const
{
    return forms_.empty() ? nullptr : forms_.front().window.get();
}

int Application::Run()
{
    if (QWidget* main = MainForm())
        main->show();
    return exec();
}

void CreateForms(Application& application)
{
    application.CreateForm(fmMain);
    application.CreateForm(fmAbout, fmMain);
}
