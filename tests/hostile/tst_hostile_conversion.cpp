#include "HostileInputs.h"
#include "TestFiles.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/StartFrame.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// Every hostile input through the conversion library and the writer, at full size: the
// outcome is the file, "Error Source!" or the start frame message, and nothing else.
namespace {

const QString kDefaultMapping = DefaultVisemesMapping().join(u'\n');

struct Result
{
    hostile::Outcome outcome = hostile::Outcome::File;
    QString message;
    qsizetype errorLine = -1; // the conversion error's line
};

// The export's steps after the save dialog, as the window runs them.
Result Export(const hostile::Case& c, const QString& path)
{
    qint64 offset = 0;
    try {
        offset = ReadStartOffset(c.startFrame);
    } catch (const std::runtime_error& error) {
        return {hostile::Outcome::StartFrameMessage, QString::fromUtf8(error.what())};
    }
    try {
        const TextLines source = TextLines::FromText(c.source);
        const TextLines mapping =
            TextLines::FromText(c.mapping.isNull() ? kDefaultMapping : c.mapping);
        ConvertTimeRemap(source, offset, mapping, ConversionOptions{c.toInt, u'.'})
            .SaveToFile(path);
    } catch (const ConversionError& error) {
        // Only the conversion's own error is "Error Source!": a bad_alloc is no outcome.
        return {hostile::Outcome::ErrorSource, QString::fromUtf8(error.what()), error.Line()};
    }
    return {};
}

} // namespace

class HostileConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
};

void HostileConversionTest::outcomes_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : hostile::CaseNames())
        QTest::newRow(qPrintable(name)) << name;
}

void HostileConversionTest::outcomes()
{
    QFETCH(QString, name);
    const hostile::Case c = hostile::MakeCase(name, hostile::Size::Full);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("take.dat"));

    const Result result = Export(c, path);

    QCOMPARE(result.outcome, c.outcome);
    switch (c.outcome) {
    case hostile::Outcome::File:
        QVERIFY(ReadAll(path) == c.file); // no QCOMPARE: it would print megabytes
        break;
    case hostile::Outcome::ErrorSource:
        QVERIFY2(!QFile::exists(path), qPrintable(result.message));
        QCOMPARE(result.errorLine, c.errorLine);
        break;
    case hostile::Outcome::StartFrameMessage:
        QCOMPARE(result.message, QStringLiteral("'%1' is not a valid integer value")
                                     .arg(QString(c.startFrame).remove(QChar(u'\0'))));
        QVERIFY(!QFile::exists(path));
        break;
    }
}

QTEST_GUILESS_MAIN(HostileConversionTest)
#include "tst_hostile_conversion.moc"
