#include "ui/uMain.h"

#include "convert/FormatSettings.h"
#include "convert/MappingFile.h"
#include "convert/TextServices.h"
#include "convert/TimeRemapExport.h"
#include "ui/AnchorLayout.h"
#include "ui/ControlText.h"
#include "ui/FitLabels.h"
#include "ui/HandlerGuard.h"
#include "ui/LayoutVariant.h"
#include "ui/MappingFileDialogs.h"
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
    tsvDialog_ = new ::SaveDialog(this);
    tsvDialog_->setParent(this);
    tsvDialog_->Settings().Filter = QStringLiteral("TSV files, times in seconds (*.tsv)|*.tsv");
    tsvDialog_->Settings().DefaultExt = QStringLiteral("tsv");
    jsonDialog_ = new ::SaveDialog(this);
    jsonDialog_->setParent(this);
    jsonDialog_->Settings().Filter = QStringLiteral("JSON mouth cues (*.json)|*.json");
    jsonDialog_->Settings().DefaultExt = QStringLiteral("json");
    seFrameRate->setRange(0, kMostFrameRate); // 0 shows "from the text"
    // Between "from the text" and the least rate there is none: a typed 0.5 becomes 1.
    connect(seFrameRate, &QAbstractSpinBox::editingFinished, this, [this] {
        Guarded([this] {
            if (seFrameRate->value() > 0 && seFrameRate->value() < kLeastFrameRate)
                seFrameRate->setValue(kLeastFrameRate);
        });
    });
    seValueFps->setRange(kLeastValueFps, kMostValueFps);
    connect(swConvertFramNoToInt, &QAbstractButton::toggled, this, &TfmMain::OptionsChanged);
    connect(cbValueTimes, &QAbstractButton::toggled, this, &TfmMain::OptionsChanged);
    connect(seValueFps, &QDoubleSpinBox::valueChanged, this, &TfmMain::OptionsChanged);
    connect(seFrameRate, &QDoubleSpinBox::valueChanged, this, &TfmMain::OptionsChanged);
    connect(cbTidy, &QAbstractButton::toggled, this, &TfmMain::OptionsChanged);
    mappingDialogs_ = std::make_unique<MappingFileDialogs>(this);
    // Mapping > Presets lists the conversion library's presets.
    for (const MappingPresetInfo& info : MappingPresets()) {
        QAction* item = miPresets->addAction(info.title);
        item->setObjectName(QStringLiteral("miPreset_") + info.id);
        const MappingPreset preset = info.preset;
        connect(item, &QAction::triggered, this,
                [this, preset] { Guarded([this, preset] { ApplyMappingPreset(preset); }); });
    }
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

void TfmMain::miTsvSecondsClick()
{
    Guarded([this] { ExportInSeconds(ExportFormat::Tsv); });
}

void TfmMain::miJsonMouthCuesClick()
{
    Guarded([this] { ExportInSeconds(ExportFormat::Json); });
}

void TfmMain::miPreviewClick()
{
    Guarded([this] {
        if (!preview_) {
            preview_ = new TfmPreview(*this);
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

void TfmMain::miOpenMappingClick()
{
    Guarded([this] { OpenMapping(); });
}

void TfmMain::miSaveMappingAsClick()
{
    Guarded([this] { SaveMappingAs(); });
}

ConversionOptions TfmMain::Options() const
{
    return ConversionOptions(swConvertFramNoToInt->isChecked(), decimalSeparator_,
                             cbValueTimes->isChecked() ? std::optional(seValueFps->value())
                                                       : std::nullopt);
}

void TfmMain::ApplyMappingPreset(MappingPreset preset)
{
    ReplaceMemoLines(*mmVisemesMapping, MappingPresetLines(preset));
}

void TfmMain::OpenMapping()
{
    const std::optional<QString> fileName = mappingDialogs_->AskToOpen();
    if (!fileName)
        return;
    QStringList lines;
    try {
        lines = ReadMappingFile(*fileName);
    } catch (const MappingFileError& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    ReplaceMemoLines(*mmVisemesMapping, lines);
}

void TfmMain::SaveMappingAs()
{
    const std::optional<QString> fileName = mappingDialogs_->AskToSave();
    if (!fileName)
        return;
    try {
        WriteMappingFile(*fileName, MemoLineList(*mmVisemesMapping));
    } catch (const MappingFileError& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

std::optional<ExactDecimal> TfmMain::FrameRate() const
{
    // The box's three decimals as they show, read exactly.
    if (seFrameRate->value() < kLeastFrameRate)
        return std::nullopt;
    return ReadFrameRate(QString::number(seFrameRate->value(), 'f', seFrameRate->decimals()));
}

FormatOptions TfmMain::ExportOptions(ExportFormat format) const
{
    return FormatOptions{format, FrameRate(), cbTidy->isChecked(), std::nullopt};
}

FormatOptions TfmMain::PreviewFormat() const
{
    return ExportOptions(ExportFormat::Moho);
}

::SaveDialog& TfmMain::FormatSaveDialog(ExportFormat format)
{
    Q_ASSERT(InSeconds(format));
    return format == ExportFormat::Tsv ? *tsvDialog_ : *jsonDialog_;
}

void TfmMain::ShowExportFailure()
{
    if (preview_)
        preview_->RevealFirstFailure();
    ShowErrorMessage(QStringLiteral("Error Source!"));
}

void TfmMain::ExportMohoForBlender()
{
    if (!SaveDialog->Execute())
        return;
    const qint64 startOffset = ReadStartOffset(edFirstFrame->text());
    try {
        const TextLines source = MemoLines(*mmSource);
        const TextLines mapping = MemoLines(*mmVisemesMapping);
        const OutputLineList output =
            cbTidy->isChecked()
                ? std::get<OutputLineList>(ExportInFormat(source, startOffset, mapping, Options(),
                                                          ExportOptions(ExportFormat::Moho))
                                               .file)
                : ConvertTimeRemap(source, startOffset, mapping, Options());
        output.SaveToFile(SaveDialog->FileName());
    } catch (...) {
        ShowExportFailure();
    }
}

void TfmMain::ExportInSeconds(ExportFormat format)
{
    ::SaveDialog& dialog = FormatSaveDialog(format);
    if (!dialog.Execute())
        return;
    const qint64 startOffset = ReadStartOffset(edFirstFrame->text());
    QByteArray bytes;
    try {
        const TextLines source = MemoLines(*mmSource);
        const TextLines mapping = MemoLines(*mmVisemesMapping);
        bytes = std::get<QByteArray>(
            ExportInFormat(source, startOffset, mapping, Options(), ExportOptions(format)).file);
    } catch (const MissingFrameRate& missing) {
        ShowErrorMessage(
            missing.Line() >= 0
                ? QStringLiteral("Nothing was written: line %1 of Source Visemes, \"Units Per "
                                 "Second\", gives no frame rate from %2 to %3. Correct it, or "
                                 "choose the frame rate in the Frame rate box of the Options "
                                 "tab.")
                      .arg(missing.Line() + 1)
                      .arg(kLeastFrameRate)
                      .arg(kMostFrameRate)
                : QStringLiteral("Nothing was written: the times in seconds need a frame rate, "
                                 "and Source Visemes has no \"Units Per Second\" line above "
                                 "\"Time Remap\". Choose the frame rate in the Frame rate box "
                                 "of the Options tab."));
        return;
    } catch (...) {
        ShowExportFailure();
        return;
    }
    try {
        WriteWholeFile(dialog.FileName(), bytes, QStringLiteral("the export"));
    } catch (const MappingFileError& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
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
