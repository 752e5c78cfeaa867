#include "app/Application.h"

#include "ui/uAbout.h"
#include "ui/uMain.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application()
{
    while (!forms_.empty()) {
        forms_.pop_back();
        clearReferences_.back()();
        clearReferences_.pop_back();
    }
}

std::vector<QWidget*> Application::Forms() const
{
    std::vector<QWidget*> forms;
    for (const auto& form : forms_)
        forms.push_back(form.get());
    return forms;
}

QWidget* Application::MainForm() const
{
    return forms_.empty() ? nullptr : forms_.front().get();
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
