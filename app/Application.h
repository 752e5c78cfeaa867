#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The application object. It owns the windows it creates and destroys them, newest
// first, when it goes; the first window created is the main window.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Creates a window, hidden, and sets the program's reference to it.
    template <class Window, class... Args> void CreateForm(Window*& reference, Args&&... args)
    {
        auto window = std::make_unique<Window>(std::forward<Args>(args)...);
        Window* created = window.get();
        forms_.push_back({std::move(window), [&reference] { reference = nullptr; }});
        reference = created;
    }

    // The windows in the order they were created.
    std::vector<QWidget*> Forms() const;
    QWidget* MainForm() const;

    // Shows the main window at the window system's default position and runs the event
    // loop until the main window is closed.
    int Run();

private:
    struct Form
    {
        std::unique_ptr<QWidget> window;
        std::function<void()> clearReference;
    };
    std::vector<Form> forms_;
};

// The program's windows: fmMain, the main window, then fmAbout.
void CreateForms(Application& application);
