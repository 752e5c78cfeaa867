#pragma once

#include "ui/PreviewChecker.h"
#include "ui/PreviewModels.h"

#include <functional>
#include <memory>

class QObject;
class QWidget;
class TfmMain;

// What the preview needs of the window whose export it previews: what to check and where to
// go. The preview knows nothing else of that window.
class PreviewHost
{
public:
    virtual ~PreviewHost() = default;

    // The window: the preview's owner, named after it and placed beside it.
    virtual QWidget& Window() = 0;
    // What to check: the controls that the export reads.
    virtual ExportControls Inputs() = 0;
    // Calls changed, for as long as context lives, when the conversion options change.
    virtual void OnOptionsChanged(QObject* context, std::function<void()> changed) = 0;
    // Where to go: shows place's control with the caret on its line, focused.
    virtual void GoTo(const PreviewPlace& place) = 0;
};

// The main window as the preview's host.
std::unique_ptr<PreviewHost> MainWindowHost(TfmMain& main);
