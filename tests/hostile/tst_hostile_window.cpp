#include "DialogDriver.h"
#include "HostileInputs.h"
#include "Windows.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// The hostile inputs as a user meets them: pasted into the real window (offscreen), then
// File > Export > Moho for Blender with the dialog answered. The outcome is the library's,
// and the memos hold what was pasted. Set ORVALEN_HOSTILE_FULL=1 to paste the full sizes
// (50 MB of rows takes Qt's text widget minutes).
namespace {

void Paste(QPlainTextEdit& memo, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    memo.selectAll();
    memo.paste();
}

void Paste(QLineEdit& edit, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    edit.selectAll();
    edit.paste();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

hostile::Size WindowSize()
{
    return qEnvironmentVariableIntValue("ORVALEN_HOSTILE_FULL") != 0 ? hostile::Size::Full
                                                                     : hostile::Size::Window;
}

} // namespace

class HostileWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void pasteAndExport_data();
    void pasteAndExport();
};

void HostileWindowTest::pasteAndExport_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : hostile::CaseNames())
        QTest::newRow(qPrintable(name)) << name;
}

void HostileWindowTest::pasteAndExport()
{
    QFETCH(QString, name);
    const hostile::Case c = hostile::MakeCase(name, WindowSize());
    Windows windows;
    TfmMain& w = *windows.main;
    const QString defaultMapping = w.mmVisemesMapping->document()->toRawText();
    Paste(*w.mmSource, c.source);
    if (!c.mapping.isNull())
        Paste(*w.mmVisemesMapping, c.mapping);
    Paste(*w.edFirstFrame, c.startFrame);
    w.swConvertFramNoToInt->setChecked(c.toInt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("take.dat"));

    MessageBoxRecorder boxes;
    {
        DialogDriver driver([&](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });
        w.miMohoForBlender->trigger();
        QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    }

    switch (c.outcome) {
    case hostile::Outcome::File:
        QCOMPARE(boxes.seen.size(), 0);
        QVERIFY(ReadAll(path) == c.file); // no QCOMPARE: it would print megabytes
        break;
    case hostile::Outcome::ErrorSource:
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.front().text, QStringLiteral("Error Source!"));
        QVERIFY(!QFile::exists(path));
        break;
    case hostile::Outcome::StartFrameMessage:
        QCOMPARE(boxes.seen.size(), 1);
        // The edit box takes at most 32767 characters of a paste (Qt's default maximum
        // length); it keeps NULs, which the message leaves out.
        QCOMPARE(w.edFirstFrame->text(), c.startFrame.left(w.edFirstFrame->maxLength()));
        QCOMPARE(boxes.seen.front().text,
                 QStringLiteral("'%1' is not a valid integer value.")
                     .arg(QString(w.edFirstFrame->text()).remove(QChar(u'\0'))));
        QVERIFY(!QFile::exists(path));
        break;
    }
    // The memos hold what was pasted, NULs and lone surrogates included; the document
    // keeps each line break as U+2029.
    QVERIFY(w.mmSource->document()->toRawText() == hostile::AsPasted(c.source));
    QVERIFY(w.mmVisemesMapping->document()->toRawText() ==
            (c.mapping.isNull() ? defaultMapping : hostile::AsPasted(c.mapping)));
}

QTEST_MAIN(HostileWindowTest)
#include "tst_hostile_window.moc"
