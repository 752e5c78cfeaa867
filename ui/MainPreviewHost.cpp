/*
 * Adapts the main window to the PreviewHost interface. It hands the preview the window's source,
 * start-frame and mapping controls, plus callbacks for the current options and format. It relays
 * the window's OptionsChanged signal and moves the user to the tab, line and control that a
 * preview place points at.
 */
#include "ui/ControlText.h"
#include "ui/PreviewHost.h"
#include "ui/uMain.h"

namespace {

class MainHost final : public PreviewHost
{
public:
    explicit MainHost(TfmMain& main) : main_(main) {}

    QWidget& Window() override { return main_; }

    ExportControls Inputs() override
    {
        // The lambdas capture the window by reference, so each call reads the options as they are
        // at that moment, not when Inputs ran.
        return {main_.mmSource, main_.edFirstFrame, main_.mmVisemesMapping,
                [&main = main_] { return main.Options(); },
                [&main = main_] { return main.PreviewFormat(); }};
    }

    void OnOptionsChanged(QObject* context, std::function<void()> changed) override
    {
        // With context as the receiver, the connection ends when context is destroyed.
        QObject::connect(&main_, &TfmMain::OptionsChanged, context, std::move(changed));
    }

    void GoTo(const PreviewPlace& place) override
    {
        QWidget* target = nullptr;
        switch (place.memo) {
        case Memo::Source:
            main_.TabControl->setCurrentWidget(main_.tiConvert);
            PutCaretOnLine(*main_.mmSource, place.line);
            target = main_.mmSource;
            break;
        case Memo::Mapping:
            main_.TabControl->setCurrentWidget(main_.tiOptions);
            PutCaretOnLine(*main_.mmVisemesMapping, place.line);
            target = main_.mmVisemesMapping;
            break;
        case Memo::StartFrame:
            main_.TabControl->setCurrentWidget(main_.tiConvert);
            main_.edFirstFrame->selectAll();
            target = main_.edFirstFrame;
            break;
        }
        main_.raise();
        main_.activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }

private:
    TfmMain& main_;
};

} // namespace

std::unique_ptr<PreviewHost> MainWindowHost(TfmMain& main)
{
    return std::make_unique<MainHost>(main);
}
