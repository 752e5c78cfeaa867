/*
 * TfmMain is the main window: the constructor wires its controls, menus and drops, each handler
 * runs its work inside Guarded, and the export commands read the memos and option controls at the
 * moment they run. The Moho export and the two in-seconds exports each ask their own SaveDialog
 * first and convert only once a file name is confirmed. Every conversion error ends in
 * ShowErrorSource, which also points an open preview at its first failure. The preview window is
 * created on first use and afterwards only shown or hidden.
 */
#include "ui/uMain.h"

#include "convert/Fields.h"
#include "convert/FormatSettings.h"
#include "convert/MappingFile.h"
#include "convert/StartFrame.h"
#include "convert/TimeRemapExport.h"
#include "ui/AnchorLayout.h"
#include "ui/ControlText.h"
#include "ui/FitLabels.h"
#include "ui/HandlerGuard.h"
#include "ui/LayoutVariant.h"
#include "ui/MappingFileDialogs.h"
#include "ui/MemoEdit.h"
#include "ui/ProgramIcon.h"
#include "ui/SaveDialog.h"
#include "ui/uAbout.h"
#include "ui/uPreview.h"

#include <QShowEvent>

TfmMain* fmMain = nullptr;

// Applied only on Windows, right after setupUi, over the designed layout.
const QString WindowsLayoutVariant = QStringLiteral(":/layouts/uMain.windows.json");

TfmMain::TfmMain(QWidget* parent)
    : QMainWindow(parent), decimalSeparator_(FormatSettings::FromSystemLocale().decimalSeparator)
{
    setupUi(this);
#ifdef Q_OS_WIN
    ApplyLayoutVariant(*this, WindowsLayoutVariant);
#endif
    // SaveDialog's constructor gives itself no QObject parent, so setParent makes the window own
    // it.
    SaveDialog = new ::SaveDialog(this);
    SaveDialog->setParent(this); // goes with the window
    // Each in-seconds format has a dialog of its own, so each remembers its own last file name and
    // filter.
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
            // A value of exactly 0 is kept, since 0 means the rate is taken from the text.
            if (seFrameRate->value() > 0 && seFrameRate->value() < kLeastFrameRate)
                seFrameRate->setValue(kLeastFrameRate);
        });
    });
    seValueFps->setRange(kLeastValueFps, kMostValueFps);
    // Every control read by Options, FrameRate or ExportOptions reports its changes to
    // OptionsChanged.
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
        // Copied out of info, so the lambda keeps the preset after the loop ends.
        const MappingPreset preset = info.preset;
        connect(item, &QAction::triggered, this,
                [this, preset] { Guarded([this, preset] { ApplyMappingPreset(preset); }); });
    }
    // Queued, so that the drop is over before a box can come up.
    connect(
        mmSource, &MemoEdit::FilesDropped, this,
        [this](const QStringList& files) {
            Guarded([&] { TakeDroppedFiles(*mmSource, DroppedOn::Source, files); });
        },
        Qt::QueuedConnection);
    connect(
        mmVisemesMapping, &MemoEdit::FilesDropped, this,
        [this](const QStringList& files) {
            Guarded([&] { TakeDroppedFiles(*mmVisemesMapping, DroppedOn::Mapping, files); });
        },
        Qt::QueuedConnection);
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
        // Only the source and the first frame are reset; the mapping and the options stay.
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
    // fmAbout must already point to the About window when this runs.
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
            // Created once and kept; later clicks only show or hide it by the action's checked
            // state, and VisibilityChanged keeps that state in step when the preview is hidden or
            // shown another way.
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
    // Value times carry a ValueFps only while cbValueTimes is checked, read from the fps box at
    // the decimals it shows.
    return ConversionOptions(
        swConvertFramNoToInt->isChecked(), decimalSeparator_,
        cbValueTimes->isChecked()
            ? std::optional(ValueFps::FromShown(seValueFps->value(), seValueFps->decimals()))
            : std::nullopt);
}

void TfmMain::ApplyMappingPreset(MappingPreset preset)
{
    ReplaceMemoLines(*mmVisemesMapping, MappingPresetLines(preset));
    FocusMapping();
}

void TfmMain::FocusMapping()
{
    TabControl->setCurrentWidget(tiOptions);
    mmVisemesMapping->setFocus(Qt::OtherFocusReason);
}

void TfmMain::TakeDroppedFiles(QPlainTextEdit& memo, DroppedOn kind, const QStringList& fileNames)
{
    // Any count but one is refused with nothing read; three files on the mapping memo give "3
    // files were dropped on Visemes Match, which takes one file."
    if (fileNames.size() != 1) {
        ShowErrorMessage(QStringLiteral("%1 files were dropped on %2, which takes one file. Drop "
                                        "one file at a time.")
                             .arg(fileNames.size())
                             .arg(kind == DroppedOn::Source ? QStringLiteral("Source Visemes")
                                                            : QStringLiteral("Visemes Match")));
        return;
    }
    QStringList lines;
    // A file that can't be read leaves the memo as it was.
    try {
        lines = ReadDroppedFile(fileNames.front(), kind);
    } catch (const DroppedFileError& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    ReplaceMemoLines(memo, lines);
    memo.setFocus(Qt::OtherFocusReason);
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
    FocusMapping();
    // The note comes only after the mapping is in place and focused.
    if (const QString note = MappingFileNote(*fileName, lines); !note.isEmpty())
        ShowNoteMessage(note);
}

void TfmMain::SaveMappingAs()
{
    const std::optional<QString> fileName = mappingDialogs_->AskToSave();
    if (!fileName)
        return;
    try {
        // A failed write is only reported; the memo stays unchanged.
        WriteMappingFile(*fileName, MemoLineList(*mmVisemesMapping));
    } catch (const MappingFileError& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

std::optional<ExactNumber> TfmMain::FrameRate() const
{
    // The box's three decimals as they show, read exactly.
    if (seFrameRate->value() < kLeastFrameRate)
        return std::nullopt;
    // Formatted at the box's decimals, 29.97 with three decimals as "29.970", so the exact number
    // read is the one the box shows rather than the double behind it.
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
    // The assertion is checked in debug builds only; any format but Tsv gets the JSON dialog.
    Q_ASSERT(InSeconds(format));
    return format == ExportFormat::Tsv ? *tsvDialog_ : *jsonDialog_;
}

void TfmMain::ExportMohoForBlender()
{
    // Asked first, so a cancelled dialog converts and writes nothing.
    if (!SaveDialog->Execute())
        return;
    const qint64 startOffset = ReadStartOffset(edFirstFrame->text());
    try {
        const TextLines source = MemoLines(*mmSource);
        const TextLines mapping = MemoLines(*mmVisemesMapping);
        // With tidying on, the Moho file comes from ExportInFormat as its OutputLineList
        // alternative, and std::get throws into the catch-all below if it holds another; with
        // tidying off it comes from ConvertTimeRemap.
        const OutputLineList output =
            cbTidy->isChecked()
                ? std::get<OutputLineList>(ExportInFormat(source, startOffset, mapping, Options(),
                                                          ExportOptions(ExportFormat::Moho))
                                               .file)
                : ConvertTimeRemap(source, startOffset, mapping, Options());
        output.SaveToFile(SaveDialog->FileName());
    } catch (const ConversionError& e) {
        // A ConversionError gives the source line to select; any other exception shows the message
        // without a line.
        ShowErrorSource(e.Line());
    } catch (...) {
        ShowErrorSource(std::nullopt);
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
        // The in-seconds formats yield the file as bytes, taken from the QByteArray alternative.
        bytes = std::get<QByteArray>(
            ExportInFormat(source, startOffset, mapping, Options(), ExportOptions(format)).file);
    } catch (const MissingFrameRate& missing) {
        // Line() is 0-based and shown one higher; a negative value means Source Visemes has no
        // Units Per Second line at all.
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
    } catch (const ConversionError& e) {
        ShowErrorSource(e.Line());
        return;
    } catch (...) {
        ShowErrorSource(std::nullopt);
        return;
    }
    // Reached only after the conversion succeeded, so a failed conversion writes no file.
    try {
        WriteWholeFile(dialog.FileName(), bytes,
                       format == ExportFormat::Tsv ? QStringLiteral("the TSV file")
                                                   : QStringLiteral("the JSON file"));
    } catch (const MappingFileError& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TfmMain::ShowErrorSource(std::optional<qsizetype> sourceLine)
{
    // An open preview is pointed at its first failure before the message box comes up.
    if (preview_)
        preview_->RevealFirstFailure();
    ShowErrorMessage(QStringLiteral("Error Source!"));
    if (!sourceLine)
        return;
    TabControl->setCurrentWidget(tiConvert);
    // sourceLine is 0-based and SelectMemoLine gets it one higher, after the Convert tab is
    // brought to the front.
    SelectMemoLine(*mmSource, *sourceLine + 1);
    mmSource->setFocus(Qt::OtherFocusReason);
}

qsizetype TfmMain::Split(const QString& input, QStringList& output) const
{
    // The fields are views into input; they become owned strings in output, which is cleared
    // first, and the count returned is the number of fields.
    FieldList fields;
    ::Split(input, fields);
    output.clear();
    for (QStringView field : fields)
        output.append(field.toString());
    return output.size();
}
