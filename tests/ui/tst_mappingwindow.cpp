/*
 * Drives the main window's Mapping menu, its preset items, Open Mapping and Save Mapping As, and
 * the "Values are times at" controls on the Options tab the way a user would, then checks the
 * memo, the files on disk, the message boxes and the preview. Each test gets a fresh set of
 * windows and an empty temporary directory from init(). File dialogs are answered by a
 * DialogDriver, and message boxes are captured by a MessageBoxRecorder. Both must exist before a
 * command is triggered, because the command opens its modal dialog inside trigger().
 */
#include "DialogDriver.h"
#include "SwitchFiles.h"
#include "TestFiles.h"
#include "TestText.h"
#include "Windows.h"

#include "convert/ImportTargets.h"
#include "convert/MappingFile.h"
#include "convert/MappingPresets.h"
#include "ui/ControlText.h"
#include "ui/uPreview.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The Mapping menu (presets, mapping files) and "Values are times at" on the Options tab, as
// a user works them.
namespace {

// Prefixed to file content in saveAndOpenRoundTrip to model an editor file that begins with a
// signature; opening must drop it, since the memo there must start with "0=X".
const QByteArray kBom = "\xEF\xBB\xBF";

// Preset items are found by object name, "miPreset_" followed by the preset id, so the ids from
// MappingPresets() must match the names the window gives its actions.
QAction* PresetItem(TfmMain& w, const QString& id)
{
    // For example, the id "rhubarb" looks up the action named "miPreset_rhubarb".
    return w.findChild<QAction*>(QStringLiteral("miPreset_") + id);
}

// Runs a menu command that opens a file dialog, answers the dialog, records message boxes.
struct Outcome
{
    // Empty when the driver answered the dialog as asked; callers print it through QVERIFY2 when
    // it is not.
    QString dialogFault;
    // Every message box shown while the command ran, in order.
    QList<MessageBoxRecorder::Seen> boxes;
};

// The recorder and driver are built before trigger() and outlive it, so both are active while the
// command's modal dialog and any message box are open.
Outcome Run(QAction* item, std::function<void(QFileDialog&)> answer)
{
    MessageBoxRecorder boxes;
    DialogDriver driver(std::move(answer));
    item->trigger();
    // Results are read only after trigger() returns, once the command has run to its end.
    return {driver.fault, boxes.seen};
}

Outcome RunWithPath(QAction* item, const QString& path)
{
    // The path is captured by value, because the lambda is called later from inside the dialog.
    return Run(item, [path](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });
}

// Everything but the mapping, to see that the mapping commands leave it alone.
QStringList Others(const TfmMain& w)
{
    // Snapshot of the first frame, the source text, the integer switch, the value-times state and
    // the fps. Tests compare it before and after a mapping command to show that the command
    // touched only Visemes Match.
    return {w.edFirstFrame->text(), w.mmSource->document()->toRawText(),
            w.swConvertFramNoToInt->isChecked() ? "on" : "off",
            w.cbValueTimes->isChecked() ? "times" : "values",
            QString::number(w.seValueFps->value())};
}

TfmPreview* OpenPreview(TfmMain& w)
{
    // Opening the preview goes through its menu action, as a user would.
    w.miPreview->trigger();
    auto* preview = w.findChild<TfmPreview*>();
    // Waits until the preview reports it is current. Returns null on a timeout, and also when no
    // preview widget was found.
    if (preview && !QTest::qWaitFor([preview] { return preview->Current(); }))
        return nullptr;
    return preview;
}

// The records the preview shows, without their source lines.
QStringList Records(const TfmPreview& preview)
{
    QStringList records;
    const QAbstractItemModel& file = preview.FileModel();
    // Row 0 is skipped; it matches the header line that previewFollowsValueTimes removes from the
    // expected export file.
    for (int row = 1; row < file.rowCount(); ++row)
        records << file.index(row, WrittenFileModel::RecordColumn).data().toString();
    return records;
}

QStringList ProblemTexts(const TfmPreview& preview)
{
    QStringList texts;
    const QAbstractItemModel& problems = preview.ProblemModel();
    // Each entry is the severity followed by the text, for example "Warning Frame 0 is below 1:
    // ...", so a test can match both in one string.
    for (int row = 0; row < problems.rowCount(); ++row)
        texts << problems.index(row, ProblemsModel::SeverityColumn).data().toString() + u' ' +
                     problems.index(row, ProblemsModel::ProblemColumn).data().toString();
    return texts;
}

} // namespace

class MappingWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Without this, closing the last window during a test could end the application's event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();

    void mappingMenu();
    void mappingMenuByKeyboard();
    void presetFillsTheMemo_data();
    void presetFillsTheMemo();
    void mappingCommandTakesTheKeyboard_data();
    void mappingCommandTakesTheKeyboard();
    void eachRunStartsWithTheDefaults();
    void saveAndOpenRoundTrip();
    void failedOpenLeavesTheMemo_data();
    void failedOpenLeavesTheMemo();
    void failedSaveSaysWhy();
    void cancelledDialogsChangeNothing();
    void valueTimesControls();
    void valueTimesKeyboard();
    void valueTimesInFreeSpace();
    void valueTimesExport_data();
    void valueTimesExport();
    void previewFollowsValueTimes();
    void previewImportTarget();
    void openedWithoutMappingLinesSaysSo_data();
    void openedWithoutMappingLinesSaysSo();

private:
    // Recreated in init() for each test, so no test sees another test's text, presets or settings.
    std::unique_ptr<Windows> windows_;
    // Each test gets a new empty directory; cancelledDialogsChangeNothing relies on it being
    // empty.
    std::unique_ptr<QTemporaryDir> dir_;
};

void MappingWindowTest::init()
{
    // Assigning over the old pointer destroys the previous test's windows first.
    windows_ = std::make_unique<Windows>();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void MappingWindowTest::mappingMenu()
{
    TfmMain& w = *windows_->main;
    // Top-level menu actions in bar order; each one's menu() is the submenu it opens.
    const QList<QAction*> bar = w.mmMainMenu->actions();
    // After the menus File and Help.
    QCOMPARE(bar[0]->menu(), w.miFile);
    QCOMPARE(bar[1]->menu(), w.miHelp);
    QCOMPARE(bar.back()->menu(), w.miMapping);
    QCOMPARE(w.miMapping->title(), "&Mapping");
    // The exact order matters: Presets submenu, separator, then Open and Save As.
    QCOMPARE(w.miMapping->actions(),
             (QList<QAction*>{w.miPresets->menuAction(), w.miMappingSeparator, w.miOpenMapping,
                              w.miSaveMappingAs}));
    QCOMPARE(w.miPresets->title(), "&Presets");
    QVERIFY(w.miMappingSeparator->isSeparator());
    QCOMPARE(w.miOpenMapping->text(), U(u"&Open Mapping\u2026"));
    QCOMPARE(w.miSaveMappingAs->text(), U(u"&Save Mapping As\u2026"));
    QStringList titles, items;
    // The preset submenu must list every preset, in the order MappingPresets() gives.
    for (const MappingPresetInfo& info : MappingPresets())
        titles << info.title;
    for (QAction* item : w.miPresets->actions())
        items << item->text();
    QCOMPARE(items, titles);
    // No item has a shortcut; the keyboard reaches them only through the &-mnemonics that
    // mappingMenuByKeyboard uses.
    for (QAction* item : w.miMapping->actions() + w.miPresets->actions())
        QVERIFY(item->shortcut().isEmpty());
}

void MappingWindowTest::mappingMenuByKeyboard()
{
    TfmMain& w = *windows_->main;
    QVERIFY(ShowActive(w));
    // Focus starts in Source Visemes so that Alt+M goes to the menu bar and types nothing into the
    // mapping memo.
    w.mmSource->setFocus();
    // Alt+M opens the menu, P its Presets; the second preset is Preston Blair.
    QTest::keyClick(w.windowHandle(), Qt::Key_M, Qt::AltModifier);
    // QTRY_ polls, because the menu pops up through the event loop and not within keyClick.
    QTRY_VERIFY(w.miMapping->isVisible());
    QTest::keyClick(w.miMapping, Qt::Key_P);
    QTRY_VERIFY(w.miPresets->isVisible());
    QTest::keyClick(w.miPresets, Qt::Key_Down);
    QTest::keyClick(w.miPresets, Qt::Key_Return);
    // Choosing an item closes the whole menu chain, which ends the keyboard sequence.
    QTRY_VERIFY(!w.miMapping->isVisible());
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), MappingPresetLines(MappingPreset::PrestonBlair));
}

void MappingWindowTest::presetFillsTheMemo_data()
{
    QTest::addColumn<QString>("id");
    // One data row per preset, named by its id, so a new preset is covered without editing this
    // test.
    for (const MappingPresetInfo& info : MappingPresets())
        QTest::newRow(qPrintable(info.id)) << info.id;
}

void MappingWindowTest::presetFillsTheMemo()
{
    QFETCH(QString, id);
    TfmMain& w = *windows_->main;
    // Text typed by hand, which the preset must replace in a single undoable edit.
    w.mmVisemesMapping->setPlainText(QStringLiteral("0=typed\n1=by hand"));
    w.edFirstFrame->setText(QStringLiteral("7"));
    const QStringList others = Others(w);

    PresetItem(w, id)->trigger();

    QCOMPARE(MemoLineList(*w.mmVisemesMapping), MappingPresetLines(*MappingPresetById(id)));
    // After a preset is applied, the cursor sits at the start of the memo.
    QCOMPARE(w.mmVisemesMapping->textCursor().position(), 0);
    QCOMPARE(Others(w), others);
    // One edit: a single Undo brings the typed lines back.
    w.mmVisemesMapping->undo();
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), (QStringList{"0=typed", "1=by hand"}));
}

void MappingWindowTest::mappingCommandTakesTheKeyboard_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("preset from the menu") << "menu";
    QTest::newRow("preset by keyboard") << "keyboard";
    QTest::newRow("Open Mapping") << "open";
}

// The user types in Source Visemes, changes the mapping from the menu, then presses Ctrl+Z:
// the mapping comes back and the typing stays.
void MappingWindowTest::mappingCommandTakesTheKeyboard()
{
    QFETCH(QString, command);
    TfmMain& w = *windows_->main;
    QVERIFY(ShowActive(w));
    w.mmVisemesMapping->setPlainText(QStringLiteral("0=typed\n1=by hand"));
    w.mmSource->setFocus();
    QTest::keyClicks(w.mmSource, QStringLiteral("Time Remap"));
    const QString source = w.mmSource->document()->toRawText();
    // Every command branch except Open expects the Preston Blair preset, the second item that Down
    // then Return picks.
    QStringList expected = MappingPresetLines(MappingPreset::PrestonBlair);

    if (command == "menu") {
        PresetItem(w, QStringLiteral("preston-blair"))->trigger();
    } else if (command == "keyboard") {
        QTest::keyClick(w.windowHandle(), Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(w.miMapping->isVisible());
        QTest::keyClick(w.miMapping, Qt::Key_P);
        QTRY_VERIFY(w.miPresets->isVisible());
        QTest::keyClick(w.miPresets, Qt::Key_Down);
        QTest::keyClick(w.miPresets, Qt::Key_Return);
        QTRY_VERIFY(!w.miMapping->isVisible());
    } else {
        expected = QStringList{"0=X", "1=A"};
        const QString path = dir_->filePath("mouths.txt");
        // CRLF breaks in the file must come out as two plain memo lines.
        QVERIFY(WriteAll(path, "0=X\r\n1=A\r\n"));
        const Outcome opened = RunWithPath(w.miOpenMapping, path);
        QVERIFY2(opened.dialogFault.isEmpty(), qPrintable(opened.dialogFault));
        QCOMPARE(opened.boxes.size(), 0);
    }

    QCOMPARE(MemoLineList(*w.mmVisemesMapping), expected);
    // The command switches to the Options tab, where Visemes Match lives, so that the focus
    // checked below can land there.
    QCOMPARE(w.TabControl->currentWidget(), w.tiOptions);
    // A dialog that closes leaves no window active here, where a window manager would give
    // the main window back its keyboard.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The mapping command moved keyboard focus to Visemes Match, away from Source Visemes where
    // the user was typing.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.mmVisemesMapping));
    // Ctrl+Z goes to the window and acts on the focused memo. It undoes only the mapping change;
    // the source is a separate document and keeps "Time Remap".
    QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), (QStringList{"0=typed", "1=by hand"}));
    QCOMPARE(w.mmSource->document()->toRawText(), source);
}

void MappingWindowTest::eachRunStartsWithTheDefaults()
{
    {
        TfmMain& w = *windows_->main;
        // Changes a preset, value times and fps, and also saves a file, so that any carry-over to
        // the next window would show.
        PresetItem(w, QStringLiteral("rhubarb"))->trigger();
        w.cbValueTimes->setChecked(true);
        w.seValueFps->setValue(30);
        const Outcome saved = RunWithPath(w.miSaveMappingAs, dir_->filePath("mouths.txt"));
        QVERIFY2(saved.dialogFault.isEmpty(), qPrintable(saved.dialogFault));
    }
    // The old windows are destroyed before new ones are built, just as a program run would end.
    windows_.reset();
    windows_ = std::make_unique<Windows>();
    TfmMain& w = *windows_->main;
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), DefaultVisemesMapping());
    QVERIFY(!w.cbValueTimes->isChecked());
    QVERIFY(!w.seValueFps->isEnabled());
    // 24 is the default rate, restored even though the previous windows used 30.
    QCOMPARE(w.seValueFps->value(), 24.0);
    // valueFps is empty whenever the checkbox is off, whatever the spin box holds.
    QVERIFY(!w.Options().valueFps);
}

void MappingWindowTest::saveAndOpenRoundTrip()
{
    TfmMain& w = *windows_->main;
    // Lines that are blank, have no '=', or carry stray spaces must survive a save and open
    // unchanged. The final empty entry makes the text end with a break.
    const QStringList lines{"0=rest", U(u"1=\u00C9t\u00E9 "), "", "no sign", " 2 = x", ""};
    w.mmVisemesMapping->setPlainText(lines.join(u'\n'));
    const QStringList others = Others(w);

    // A name without an extension gets ".txt".
    const Outcome saved = RunWithPath(w.miSaveMappingAs, dir_->filePath("mouths"));
    QVERIFY2(saved.dialogFault.isEmpty(), qPrintable(saved.dialogFault));
    QCOMPARE(saved.boxes.size(), 0);
    const QString path = dir_->filePath("mouths.txt");
    // Each memo line is written with a CRLF break, so the trailing empty line yields the final
    // "\r\n\r\n".
    QCOMPARE(ReadAll(path),
             QByteArray("0=rest\r\n1=\xC3\x89t\xC3\xA9 \r\n\r\nno sign\r\n 2 = x\r\n\r\n"));

    // The empty preset clears the memo, so the later undo back to it is visible as an empty list.
    PresetItem(w, QStringLiteral("empty"))->trigger();
    const Outcome opened = RunWithPath(w.miOpenMapping, path);
    QVERIFY2(opened.dialogFault.isEmpty(), qPrintable(opened.dialogFault));
    QCOMPARE(opened.boxes.size(), 0);
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), lines);
    QCOMPARE(Others(w), others);
    // Opening is one edit too.
    w.mmVisemesMapping->undo();
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), QStringList());

    // A file from a text editor: a signature, LF breaks, no break at the end.
    QVERIFY(WriteAll(path, kBom + "0=X\n1=A"));
    QCOMPARE(RunWithPath(w.miOpenMapping, path).boxes.size(), 0);
    QCOMPARE(MemoLineList(*w.mmVisemesMapping), (QStringList{"0=X", "1=A"}));
}

void MappingWindowTest::failedOpenLeavesTheMemo_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("not UTF-8") << QByteArray("0=rest\r\n1=\xC9t\xE9\r\n")
                               << "Cannot open the mapping \"%1\": line 2 is not UTF-8 text. Save "
                                  "the file as UTF-8 in a text editor, then open it again.";
    // One byte over kMostMappingFileBytes is enough to be refused; the content is only line
    // breaks, so the size alone causes the error.
    QTest::newRow("larger than a mapping")
        << QByteArray(kMostMappingFileBytes + 1, '\n')
        << "Cannot open the mapping \"%1\": it is larger than 64 MiB, which no mapping comes near. "
           "Choose a text file of value=viseme lines.";
}

void MappingWindowTest::failedOpenLeavesTheMemo()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    TfmMain& w = *windows_->main;
    const QString path = dir_->filePath("bad.txt");
    QVERIFY(WriteAll(path, content));
    const QString before = w.mmVisemesMapping->document()->toRawText();

    const Outcome outcome = RunWithPath(w.miOpenMapping, path);

    QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
    QCOMPARE(outcome.boxes.size(), 1);
    QCOMPARE(outcome.boxes.front().caption, "Error");
    QCOMPARE(outcome.boxes.front().icon, QMessageBox::Critical);
    // The path in the message uses the platform's native separators, so the expected text converts
    // it the same way.
    QCOMPARE(outcome.boxes.front().text, message.arg(QDir::toNativeSeparators(path)));
    // A failed open changes nothing in the memo and leaves no undo step, checked on the next line.
    QCOMPARE(w.mmVisemesMapping->document()->toRawText(), before);
    QVERIFY(!w.mmVisemesMapping->document()->isUndoAvailable());
}

// A file without a value=viseme line opens, and the user is told that it is no mapping.
void MappingWindowTest::openedWithoutMappingLinesSaysSo_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("told");
    // Both an empty file and keyframe text have no line with '=', so the user is told.
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("keyframe text")
        << QByteArray("Time Remap\r\n\tFrame\tseconds\t\r\n\t1\t0\t\r\n") << true;
    // A single '=' line among others is enough to count as a mapping; no box is shown.
    QTest::newRow("one line with =, among others") << QByteArray("junk\r\n0=Rest\r\n") << false;
}

void MappingWindowTest::openedWithoutMappingLinesSaysSo()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, told);
    TfmMain& w = *windows_->main;
    const QString path = dir_->filePath("opened.txt");
    QVERIFY(WriteAll(path, content));

    const Outcome outcome = RunWithPath(w.miOpenMapping, path);

    QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
    // The memo holds the file as ReadMappingFile reads it, whether or not the user is told.
    QCOMPARE(w.mmVisemesMapping->toPlainText(), ReadMappingFile(path).join(u'\n'));
    QCOMPARE(outcome.boxes.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(outcome.boxes.front().icon, QMessageBox::Information);
        QCOMPARE(outcome.boxes.front().text,
                 QStringLiteral("The mapping \"%1\" holds no value=viseme line: no value finds a "
                                "viseme, and every record is written with an empty one. If it is "
                                "keyframe text, paste it into Source Visemes instead; Ctrl+Z in "
                                "Visemes Match takes the opening back.")
                     .arg(QDir::toNativeSeparators(path)));
    }
    // Opened all the same: one undo step takes it back.
    QVERIFY(w.mmVisemesMapping->document()->isUndoAvailable());
}

void MappingWindowTest::failedSaveSaysWhy()
{
    TfmMain& w = *windows_->main;
    const QString path = dir_->filePath("mouths.txt");
    QVERIFY(WriteAll(path, "0=kept\r\n"));
    w.mmVisemesMapping->setPlainText(QStringLiteral("0=a\n1=") + QChar(0xD800));

    // The dialog asks before replacing the file; yes.
    MessageBoxRecorder boxes;
    DialogDriver driver([path](QFileDialog& dialog) {
        // The zero-delay timer is queued before confirming, so that it runs from the event loop
        // while the overwrite question for the existing mouths.txt is modal, and presses Yes.
        QTimer::singleShot(0, [] {
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                question->button(QMessageBox::Yes)->click();
        });
        TypeAndConfirm(dialog, path);
    });
    w.miSaveMappingAs->trigger();

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.front().text,
             QStringLiteral("Cannot save the mapping to \"%1\": line 2 of Visemes Match holds a "
                            "character that UTF-8 cannot store (half of a surrogate pair). "
                            "Remove it, then save again.")
                 .arg(QDir::toNativeSeparators(path)));
    // The old content is still on disk: the failed save did not truncate or replace it.
    QCOMPARE(ReadAll(path), QByteArray("0=kept\r\n"));
}

void MappingWindowTest::cancelledDialogsChangeNothing()
{
    TfmMain& w = *windows_->main;
    const QString before = w.mmVisemesMapping->document()->toRawText();
    for (QAction* item : {w.miOpenMapping, w.miSaveMappingAs}) {
        // A name is typed before Cancel so that a command which ignored the cancel would create
        // never.txt.
        const Outcome outcome = Run(item, [this](QFileDialog& dialog) {
            NameEdit(dialog)->setText(dir_->filePath("never.txt"));
            Cancel(dialog);
        });
        QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
        QCOMPARE(outcome.boxes.size(), 0);
    }
    // The directory stays empty, so neither the Open nor the Save command created never.txt.
    QVERIFY(QDir(dir_->path()).isEmpty());
    QCOMPARE(w.mmVisemesMapping->document()->toRawText(), before);
}

void MappingWindowTest::valueTimesControls()
{
    TfmMain& w = *windows_->main;
    QCOMPARE(w.cbValueTimes->text(), "Values are times at");
    QVERIFY(!w.cbValueTimes->isChecked());
    QVERIFY(!w.seValueFps->isEnabled());
    QCOMPARE(w.seValueFps->text(), "24 frames per second");
    // Accessible names and roles for screen readers; a description must also be present.
    const struct
    {
        QWidget* control;
        QString name;
        QAccessible::Role role;
    } expected[] = {
        {w.cbValueTimes, "Values are times at", QAccessible::CheckBox},
        {w.seValueFps, "Frames per second", QAccessible::SpinBox},
    };
    for (const auto& e : expected) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.control);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), e.name);
        QCOMPARE(a->role(), e.role);
        QVERIFY(!a->text(QAccessible::Description).isEmpty());
    }

    w.cbValueTimes->setChecked(true);
    // The spin box is enabled only while the checkbox is on.
    QVERIFY(w.seValueFps->isEnabled());
    QCOMPARE(w.Options().valueFps, std::optional(ValueFps(24)));
    // The range the README gives.
    QCOMPARE(w.seValueFps->minimum(), 1.0);
    QCOMPARE(w.seValueFps->maximum(), 1000.0);
    w.seValueFps->setValue(29.97);
    QCOMPARE(w.seValueFps->text(), "29.97 frames per second");
    // The decimal shown, not the nearest double.
    QCOMPARE(w.Options().valueFps->Exact(), (ExactDecimal{2997, 2}));
    w.seValueFps->setValue(12.5);
    QCOMPARE(w.Options().valueFps->Exact(), (ExactDecimal{125, 1}));
    w.cbValueTimes->setChecked(false);
    QVERIFY(!w.Options().valueFps);
}

void MappingWindowTest::valueTimesKeyboard()
{
    TfmMain& w = *windows_->main;
    QVERIFY(ShowActive(w));
    w.TabControl->setCurrentWidget(w.tiOptions); // showing chose the Convert tab
    // After the specified controls: the switch, the mapping, then these two.
    w.mmVisemesMapping->setFocus();
    // Tab must move focus out of the mapping memo rather than insert a tab character, or focus
    // would stay there.
    QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.cbValueTimes);
    QTest::keyClick(w.windowHandle(), Qt::Key_Space);
    QVERIFY(w.cbValueTimes->isChecked());
    QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.seValueFps);
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    // One Up step raises 24 to 25, so the spin box steps by 1.
    QCOMPARE(w.seValueFps->value(), 25.0);
}

void MappingWindowTest::valueTimesInFreeSpace()
{
    TfmMain& w = *windows_->main;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.TabControl->setCurrentWidget(w.tiOptions); // showing chose the Convert tab
    // Lets layout run after the tab switch so that the geometries below are final.
    QApplication::processEvents();
    // dx is how far the window has been widened; the right-anchored controls should move by
    // exactly that much.
    const auto check = [&w](int dx) {
        const QRect tab = w.tiOptions->rect();
        const QList<QWidget*> specified{w.swConvertFramNoToInt, w.Label1, w.Label4,
                                        w.mmVisemesMapping};
        for (QWidget* added :
             {static_cast<QWidget*>(w.cbValueTimes), static_cast<QWidget*>(w.seValueFps)}) {
            // Each added control lies inside the tab and overlaps none of the controls that were
            // there before.
            QVERIFY(tab.contains(added->geometry()));
            for (QWidget* control : specified)
                QVERIFY2(!added->geometry().intersects(control->geometry()),
                         qPrintable(added->objectName() + " on " + control->objectName()));
        }
        // Right-anchored as the switch above them.
        QCOMPARE(w.cbValueTimes->geometry(), QRect(328 + dx, 80, 278, 22));
        QCOMPARE(w.seValueFps->geometry(), QRect(348 + dx, 106, 190, 24));
        // The fixed widths must still fit the text, so no label is cut off.
        QVERIFY(w.seValueFps->sizeHint().width() <= w.seValueFps->width());
        QVERIFY(w.cbValueTimes->sizeHint().width() <= w.cbValueTimes->width());
    };
    check(0);
    // Both the width and the height grow; only the width moves the controls, since dy is not
    // passed to check.
    w.resize(w.size() + QSize(90, 40));
    QApplication::processEvents();
    check(90);
}

void MappingWindowTest::valueTimesExport_data()
{
    QTest::addColumn<bool>("times");
    QTest::addColumn<double>("fps");
    // A value ending in ".dat" names a file in the test data; anything else is a list of records
    // separated by '|', turned into a file by SwitchFile.
    QTest::addColumn<QString>("expected"); // a file in the test data, or records
    QTest::newRow("on at 24: the Preston Blair mouths")
        << true << 24.0 << "time-remap-24fps-seconds.expected.dat";
    QTest::newRow("off: as it always was, every viseme empty")
        << false << 24.0
        << "0 rest|3 |5 |8 |10 |14 |17 |19 |22 |24 |27 rest|30 |31 |35 |38 |40 |43 |46 |49 |52 "
           "rest";
    QTest::newRow("on at 48: other frames, some beyond the ten")
        << true << 48.0
        << "0 rest|3 |5 E|8 U|10 |14 L|17 WQ|19 |22 |24 |27 rest|30 U|31 E|35 L|38 |40 |43 "
           "WQ|46 |49 |52 rest";
}

void MappingWindowTest::valueTimesExport()
{
    QFETCH(bool, times);
    QFETCH(double, fps);
    QFETCH(QString, expected);
    TfmMain& w = *windows_->main;
    Paste(*w.mmSource,
          QString::fromUtf8(ReadAll(ORVALEN_TEST_DATA "/time-remap-24fps-seconds.txt")));
    PresetItem(w, QStringLiteral("preston-blair"))->trigger();
    w.cbValueTimes->setChecked(times);
    w.seValueFps->setValue(fps);
    const QString target = dir_->filePath("take.dat");

    MessageBoxRecorder boxes;
    DialogDriver driver([target](QFileDialog& dialog) { TypeAndConfirm(dialog, target); });
    // Exports through Moho for Blender, with its save dialog answered with the target path.
    w.miMohoForBlender->trigger();

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    // A successful export shows no message box, even when visemes are empty.
    QCOMPARE(boxes.seen.size(), 0);
    const QByteArray file = expected.endsWith(".dat")
                                ? ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/") + expected)
                                : SwitchFile(expected.split(u'|'));
    QCOMPARE(ReadAll(target), file);
}

void MappingWindowTest::previewFollowsValueTimes()
{
    TfmMain& w = *windows_->main;
    Paste(*w.mmSource,
          QString::fromUtf8(ReadAll(ORVALEN_TEST_DATA "/time-remap-24fps-seconds.txt")));
    PresetItem(w, QStringLiteral("preston-blair"))->trigger();
    TfmPreview* preview = OpenPreview(w);
    QVERIFY(preview);
    // With times off, the second record, frame 3, has an empty viseme, as in the "off" row of
    // valueTimesExport.
    QCOMPARE(Records(*preview).first(), "0 rest");
    QCOMPARE(Records(*preview).at(1), "3 ");
    // After the note of the text's frame rate and the frame below 1.
    QVERIFY(ProblemTexts(*preview).at(2).endsWith(
        "If the values are times in seconds, turn on \"Values are times at\" on the Options "
        "tab."));

    // What the export writes, record for record.
    w.cbValueTimes->setChecked(true);
    QStringList expected =
        QString::fromUtf8(ReadAll(ORVALEN_TEST_DATA "/time-remap-24fps-seconds.expected.dat"))
            .split(QStringLiteral("\r\n"));
    // Drops the header line, as Records skips row 0.
    expected.removeFirst(); // the header line
    expected.removeLast();  // after the last break
    // Waits until the preview has recomputed after the checkbox changed.
    QTRY_COMPARE(Records(*preview), expected);
    QCOMPARE(ProblemTexts(*preview),
             (QStringList{"Note Times in seconds at 24 frames per second, from line 3 (\"Units "
                          "Per Second\").",
                          "Warning Frame 0 is below 1: importers may drop it. Raise the start "
                          "frame."}));

    // At 48 frames per second the value 0.291667 becomes 0.291667 × 48 ≈ 14.00, frame 14, for
    // which the preset has no line.
    w.seValueFps->setValue(48);
    QTRY_COMPARE(Records(*preview).at(1), "3 ");
    QVERIFY(ProblemTexts(*preview).contains(
        "Warning Value '0.291667' is the time of frame 14, which is not in Visemes Match: an "
        "empty viseme is written. Add a line \"14=<viseme>\" to Visemes Match."));
}

void MappingWindowTest::previewImportTarget()
{
    TfmMain& w = *windows_->main;
    // Two keys: frame 1, and frame 2.5, which is left as a decimal because the integer switch is
    // turned off on the next line.
    w.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1\t0\n2.5\t1\n"));
    w.swConvertFramNoToInt->setChecked(false);
    TfmPreview* preview = OpenPreview(w);
    QVERIFY(preview);
    QComboBox& targets = *preview->cbImportTarget;
    // Qt on Linux names a combo box by its current item and tells its label by relation.
    QCOMPARE(targets.accessibleName(), "Importing program");
    QCOMPARE(QAccessible::queryAccessibleInterface(&targets)->role(), QAccessible::ComboBox);
    // The label's buddy is the combo box, so the "&I" mnemonic moves focus to it.
    QCOMPARE(preview->lbImportTarget->buddy(), &targets);
    QCOMPARE(preview->lbImportTarget->text(), "&Importing program:");
    QStringList titles, items;
    for (const ImportTargetInfo& info : ImportTargets())
        titles << info.title;
    for (int i = 0; i < targets.count(); ++i)
        items << targets.itemText(i);
    QCOMPARE(items, titles);
    // The first import target is the one selected when the preview opens.
    QCOMPARE(targets.currentIndex(), 0);
    // Only Blender's check speaks for Blender's importer, and the export writes the file all
    // the same: a warning, not a failure.
    const QString decimal = QStringLiteral(
        "Frame '2.5' is not a whole number: importers that place keys on whole frames may drop "
        "or move it. To round the frames, turn on Convert Frame No. to Integer.");
    const QString blenderDecimal = QStringLiteral(
        "Frame '2.5' is not a whole number: Blender's importer stops at a decimal frame and "
        "imports nothing. To round the frames, turn on Convert Frame No. to Integer.");
    QCOMPARE(ProblemTexts(*preview), QStringList{"Warning " + decimal});

    const auto choose = [&](ImportTarget target) {
        // Item data holds each target as an int, so the enum is cast before findData.
        targets.setCurrentIndex(targets.findData(int(target)));
        QVERIFY(QTest::qWaitFor([preview] { return preview->Current(); }));
    };
    choose(ImportTarget::Blender);
    QCOMPARE(ProblemTexts(*preview), QStringList{"Warning " + blenderDecimal});
    // The decimal frame is a warning, not a failure, so both records are still counted.
    QCOMPARE(preview->lbSummary->text(), "2 records, 1 warning, 0 failures");

    choose(ImportTarget::OpenToonz); // "Rest" is "rest" in any case; "AH" is none of the ten
    const QString notTen = QStringLiteral(
        "Warning Viseme '%1' is none of the ten Preston Blair mouths: OpenToonz passes over this "
        "line. Use rest, AI, E, O, U, FV, L, MBP, WQ or etc (Mapping > Presets).");
    QCOMPARE(ProblemTexts(*preview), (QStringList{notTen.arg("AH"), "Warning " + decimal}));
    // The target stays while the inputs change.
    PresetItem(w, QStringLiteral("preston-blair"))->trigger();
    QTRY_COMPARE(ProblemTexts(*preview), QStringList{"Warning " + decimal});

    choose(ImportTarget::Generic);
    // The generic target gives the same general decimal warning that was shown first.
    QCOMPARE(ProblemTexts(*preview), QStringList{"Warning " + decimal});
}

// Creates the application object and runs every private slot as a test, in declaration order.
QTEST_MAIN(MappingWindowTest)
#include "tst_mappingwindow.moc"
