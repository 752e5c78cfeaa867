#include "ui/uMain.h"

#include "convert/FormatSettings.h"
#include "convert/TextServices.h"
#include "convert/TimeRemapExport.h"
#include "ui/AnchorLayout.h"
#include "ui/ControlText.h"
#include "ui/FitLabels.h"
#include "ui/HandlerGuard.h"
#include "ui/LayoutVariant.h"
#include "ui/ProgramIcon.h"
#include "ui/SaveDialog.h"
#include "ui/uAbout.h"
#include "ui/uPreview.h"

#include <QShowEvent>

TfmMain* fmMain = nullptr;

const QString WindowsLayoutVariant = QStringLiteral(":/layouts/uMain.windows.json");

TfmMain::TfmMain(QWidget* parent)
    : QMainWindow(parent), decimalSeparator_(FormatSettings::FromSystemLocale().decimalSeparator)
{
    setupUi(this);
#ifdef Q_OS_WIN
    ApplyLayoutVariant(*this, WindowsLayoutVariant);
#endif
    SaveDialog = new ::SaveDialog(this);
    SaveDialog->setParent(this); // goes with the window
    setWindowIcon(ProgramIcon());
    AnchorLayout::Install(this);
    FitLabels(*this);
    // No minimum size: the window may be made as small as the window system allows.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // The designed client area, with the menu bar above it.
    resize(sizeHint());
}

TfmMain::~TfmMain() = default;

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from restoring a minimised window, not from showing it.
    if (!event->spontaneous())
        FormShow();
}

void TfmMain::FormShow()
{
    Guarded([this] { TabControl->setCurrentWidget(tiConvert); });
}

void TfmMain::miNewClick()
{
    Guarded([this] {
        ClearMemo(*mmSource);
        SetEditText(*edFirstFrame, QStringLiteral("1"));
    });
}

void TfmMain::btClearClick()
{
    Guarded([this] { ClearMemo(*mmSource); });
}

void TfmMain::miExitClick()
{
    Guarded([this] { close(); });
}

void TfmMain::miAboutClick()
{
    Guarded([] { fmAbout->ShowModal(); });
}

void TfmMain::miMohoForBlenderClick()
{
    Guarded([this] { ExportMohoForBlender(); });
}

void TfmMain::miPreviewClick()
{
    Guarded([this] {
        if (!preview_) {
            preview_ = new TfmPreview(*this, decimalSeparator_);
            // Its shortcut works in the preview too.
            preview_->addAction(miPreview);
            connect(preview_, &TfmPreview::VisibilityChanged, miPreview, &QAction::setChecked);
        }
        preview_->setVisible(miPreview->isChecked());
        if (preview_->isVisible()) {
            preview_->raise();
            preview_->activateWindow();
        }
    });
}

void TfmMain::ExportMohoForBlender()
{
    if (!SaveDialog->Execute())
        return;
    const qint64 startOffset = ReadStartOffset(edFirstFrame->text());
    try {
        const TextLines source = MemoLines(*mmSource);
        const TextLines mapping = MemoLines(*mmVisemesMapping);
        const OutputLineList output = ConvertTimeRemap(
            source, startOffset, mapping,
            ConversionOptions{swConvertFramNoToInt->isChecked(), decimalSeparator_});
        output.SaveToFile(SaveDialog->FileName());
    } catch (...) {
        if (preview_)
            preview_->RevealFirstFailure();
        ShowErrorMessage(QStringLiteral("Error Source!"));
    }
}

qsizetype TfmMain::Split(const QString& input, QStringList& output) const
{
    FieldList fields;
    ::Split(input, fields);
    output.clear();
    for (QStringView field : fields)
        output.append(field.toString());
    return output.size();
}
