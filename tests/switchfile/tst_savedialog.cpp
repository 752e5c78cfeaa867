/*
 * Tests the product's SaveDialog against the QFileDialog it shows. In each test a DialogDriver is
 * given a callback that receives the shown dialog, reads its type list, name edit, folder or
 * listing, and then confirms or cancels it. After Execute returns, the test checks that the driver
 * reports no fault, then the returned confirmation and FileName. The cases cover the single
 * offered file type, how a typed name gains ".dat", the path proposed by a second Execute on the
 * same SaveDialog, that cancelling keeps the previous name, and that a read-only target is
 * accepted by the dialog but refused by OutputLineList's save. The last case re-runs itself as an
 * unprivileged user when the process is root.
 */
#include "DialogDriver.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include "switchfile/OutputLineList.h"
#include "ui/SaveDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {

// The names the dialog lists for choosing, as far as its folder has been read.
QStringList ListedNames(QFileDialog& dialog)
{
    // Null when the dialog has no child of that name, which leaves the list empty.
    const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    // Only rows under the view's root index, that is the shown folder; the count grows while the
    // folder is being read.
    for (int row = 0; view != nullptr && row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        // A name filter can grey out non-matching files rather than hide them; counting enabled
        // rows gives the same names either way.
        if (index.flags() & Qt::ItemIsEnabled)
            names << index.data().toString();
    }
    return names;
}

} // namespace

class SaveDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithMohoFileTypeAndNoName();
    void typedNameGivesFullPath_data();
    void typedNameGivesFullPath();
    void proposesLastPathAndReplacesWithoutQuestion();
    void cancelKeepsFileName();
    void readOnlyFileIsAcceptedThenCannotBeCreated();

private:
    // Parent of every SaveDialog; it outlives each test function's dialog.
    QWidget owner_;
};

void SaveDialogTest::opensWithMohoFileTypeAndNoName()
{
    SaveDialog saveDialog(&owner_);
    QStringList fileTypes;
    // Not empty, so the check on the name fails if the callback never ran.
    QString name = QStringLiteral("<not seen>");
    QString title;
    DialogDriver driver([&](QFileDialog& dialog) {
        const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; types != nullptr && i < types->count(); ++i)
            fileTypes << types->itemText(i);
        name = NameEdit(dialog)->text();
        title = dialog.windowTitle();
        Cancel(dialog);
    });

    QVERIFY(!saveDialog.Execute());

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    // Exactly one type, compared as its full label.
    QCOMPARE(fileTypes, QStringList{"Moho date files (*.dat)"});
    QCOMPARE(name, QString());
    // The caption's wording depends on the platform, so only its presence is checked.
    QVERIFY2(!title.isEmpty(), "the platform's caption for saving");
    QCOMPARE(saveDialog.FileName(), QString());
}

void SaveDialogTest::typedNameGivesFullPath_data()
{
    QTest::addColumn<QString>("typed"); // below the test's folder
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("exists"); // a file of the chosen name is there before

    // ".dat" is added only when the typed name has no extension: "take1" gives "take1.dat", while
    // "take1.txt" stays as typed.
    QTest::newRow("bare name") << "take1"
                               << "take1.dat" << false;
    QTest::newRow("with the extension") << "take1.dat"
                                        << "take1.dat" << false;
    QTest::newRow("another extension is kept") << "take1.txt"
                                               << "take1.txt" << false;
    // Confirming must finish without a replace question in the way.
    QTest::newRow("existing file, no question") << "old"
                                                << "old.dat" << true;
    // The folder "gone" is never created, yet the path is accepted.
    QTest::newRow("missing folder is accepted") << "gone/take1"
                                                << "gone/take1.dat" << false;
}

void SaveDialogTest::typedNameGivesFullPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file is there first, so a question about replacing it would be asked if the dialog asked
    // one.
    if (exists)
        QVERIFY(WriteAll(dir.filePath(chosen), "old"));
    SaveDialog saveDialog(&owner_);
    DialogDriver driver([&](QFileDialog& dialog) { TypeAndConfirm(dialog, dir.filePath(typed)); });

    const bool confirmed = saveDialog.Execute();

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    QVERIFY(confirmed);
    // On Linux the native separator is "/", so this equals the path as built.
    QCOMPARE(saveDialog.FileName(), QDir::toNativeSeparators(dir.filePath(chosen)));
}

void SaveDialogTest::proposesLastPathAndReplacesWithoutQuestion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SaveDialog saveDialog(&owner_);
    {
        DialogDriver driver([&](QFileDialog& dialog) {
            TypeAndConfirm(dialog, dir.filePath(QStringLiteral("take1")));
        });
        // The first run gives the SaveDialog the name it later proposes.
        QVERIFY(saveDialog.Execute());
        QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    }
    const QString first = saveDialog.FileName();
    // The file the first run chose is created, so the second run can list it.
    QVERIFY(WriteAll(first, "written by the first export"));
    // A file outside the "*.dat" filter, which must not appear among the listed names.
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("notes.txt")), "not a switch file"));

    QString proposedFolder;
    QString proposedName;
    const QStringList expected{"take1.dat"};
    QStringList listed;
    DialogDriver driver([&](QFileDialog& dialog) {
        proposedFolder = dialog.directory().absolutePath();
        proposedName = NameEdit(dialog)->text();
        // The folder is read in the background.
        (void)QTest::qWaitFor([&] { return (listed = ListedNames(dialog)) == expected; }, 5000);
        // Confirms the proposed name unchanged, which names an existing file.
        Confirm(dialog);
    });
    const bool confirmed = saveDialog.Execute();

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    // The second run opens in the folder of the file chosen before.
    QCOMPARE(proposedFolder, QDir(dir.path()).absolutePath());
    QCOMPARE(proposedName, QStringLiteral("take1.dat"));
    QCOMPARE(listed, expected);
    QVERIFY(confirmed);
    QCOMPARE(saveDialog.FileName(), first);
}

void SaveDialogTest::cancelKeepsFileName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SaveDialog saveDialog(&owner_);
    {
        DialogDriver driver([&](QFileDialog& dialog) {
            TypeAndConfirm(dialog, dir.filePath(QStringLiteral("take1")));
        });
        QVERIFY(saveDialog.Execute());
    }
    const QString before = saveDialog.FileName();

    DialogDriver driver([&](QFileDialog& dialog) {
        // A different name is typed, but cancelling must not let it reach FileName.
        NameEdit(dialog)->setText(dir.filePath(QStringLiteral("other")));
        Cancel(dialog);
    });
    const bool confirmed = saveDialog.Execute();

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    QVERIFY(!confirmed);
    QCOMPARE(saveDialog.FileName(), before);
    // Neither run creates a file, so the folder stays empty.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void SaveDialogTest::readOnlyFileIsAcceptedThenCannotBeCreated()
{
    // Root would write despite the bits, so the row runs again as the unprivileged user, and its
    // outcome decides this row.
    if (!unprivileged::PermissionsApply()) {
        QString log;
        QVERIFY2(unprivileged::RerunCurrentRow(log), qPrintable(log));
        return;
    }
    // During a re-run the folder lies in the staged folder, where the unprivileged user may create
    // it.
    QTemporaryDir dir(unprivileged::TempTemplate());
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("locked.dat"));
    QVERIFY(WriteAll(path, "old content"));
    // Read-only for everyone, so an ordinary user cannot open it for writing.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    SaveDialog saveDialog(&owner_);
    DialogDriver driver([&](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });

    const bool confirmed = saveDialog.Execute();

    QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    // The dialog accepts the name without checking that the file can be written.
    QVERIFY(confirmed);
    QCOMPARE(saveDialog.FileName(), QDir::toNativeSeparators(path));

    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    // The save is expected to throw std::runtime_error when it cannot open the file.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, lines.SaveToFile(saveDialog.FileName()));
    // The failed save leaves the file's old bytes in place.
    QCOMPARE(ReadAll(path), QByteArray("old content"));
}

QTEST_MAIN(SaveDialogTest)
#include "tst_savedialog.moc"
