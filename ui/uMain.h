#pragma once

#include "convert/ImporterFormats.h"
#include "convert/MappingPresets.h"
#include "convert/TimeRemapExport.h"
#include "ui/DroppedFile.h"
#include "ui_uMain.h"

#include <QChar>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class MappingFileDialogs;
class SaveDialog;
class TfmPreview;

// The main window: its controls come from uMain.ui (and, on Windows, the variant
// uMain.windows.json); the layout binds the menu items and the button to its handler slots.
class TfmMain : public QMainWindow, public Ui::TfmMain
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // The save dialogs of File > Export > TSV (seconds) and JSON (mouth cues).
    ::SaveDialog& FormatSaveDialog(ExportFormat format);

    // What the preview's check tells beside the Moho file: the frame rate the seconds formats
    // would use, and tidying.
    FormatOptions PreviewFormat() const;

    // The frame rate of the Frame rate box; empty at "from the text".
    std::optional<ExactNumber> FrameRate() const;
    // The fields of input, separated by runs of TAB and blank; returns their number.
    qsizetype Split(const QString& input, QStringList& output) const;

    // The conversion options the controls give now: the switch, the regional decimal
    // separator and, while "Values are times at" is on, its frames per second.
    ConversionOptions Options() const;

    ::SaveDialog* SaveDialog;

signals:
    // The switch, "Values are times at" or its frames per second changed: Options() gives
    // something else.
    void OptionsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    // The window's handlers: showing it (showEvent), then the menu items and the button, which
    // uMain.ui binds here by name. Reached only through those, as the user reaches them.
    void FormShow();
    void miNewClick();
    void btClearClick();
    void miExitClick();
    void miAboutClick();
    void miMohoForBlenderClick();
    void miTsvSecondsClick();
    void miJsonMouthCuesClick();
    // View > Preview: shows or hides the preview, made at its first showing.
    void miPreviewClick();
    void miOpenMappingClick();
    void miSaveMappingAsClick();

private:
    // Asks for a file name, then writes the keyframes of mmSource as a switch data file.
    // A start frame that is not an integer leaves as an error; any failure after that is
    // shown as "Error Source!".
    void ExportMohoForBlender();
    // Asks for a file name in the format's own save dialog, then writes the keyframes of
    // mmSource as a TSV or JSON file, tidied when "Tidy for importers" is on. Fails as
    // ExportMohoForBlender does; without a frame rate, the error box names the Frame rate box.
    void ExportInSeconds(ExportFormat format);
    FormatOptions ExportOptions(ExportFormat format) const;
    // Tells that an export failed: "Error Source!", and once the box is closed, when the
    // failure lies at a line of the source (ConversionError::Line, counted from 0), that line
    // selected in Source Visemes on the Convert tab. Every export's failure goes through here.
    void ShowErrorSource(std::optional<qsizetype> sourceLine);

    // Puts a preset's lines into Visemes Match, as one edit that Undo takes back, and shows it
    // (FocusMapping).
    void ApplyMappingPreset(MappingPreset preset);
    // Asks for a mapping file and puts its lines into Visemes Match, shown (FocusMapping); a
    // file that cannot be read leaves the memo as it was and is shown in the error box.
    void OpenMapping();
    // Asks for a file name and writes the lines of Visemes Match there.
    void SaveMappingAs();
    // Shows Visemes Match with the keyboard in it, so that the next Ctrl+Z takes back what a
    // command put there.
    void FocusMapping();
    // Replaces the memo's text with that of a file dropped on it (ReadDroppedFile), as one edit,
    // and gives the memo the keyboard; a file that cannot be read, or more than one, is told in
    // the error box and leaves the memo as it was.
    void TakeDroppedFiles(QPlainTextEdit& memo, DroppedOn kind, const QStringList& fileNames);

    // The regional decimal separator as it was when the program started.
    const QChar decimalSeparator_;
    TfmPreview* preview_ = nullptr;
    std::unique_ptr<MappingFileDialogs> mappingDialogs_;
    ::SaveDialog* tsvDialog_;
    ::SaveDialog* jsonDialog_;
};

extern TfmMain* fmMain;

// The variant file that replaces properties of the master layout on Windows.
extern const QString WindowsLayoutVariant;
