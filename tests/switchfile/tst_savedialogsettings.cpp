/*
 * Table-driven Qt Test checks of three free helpers that turn save-dialog settings into what a Qt
 * file dialog takes. QtNameFilters turns a filter text of description and pattern pairs, separated
 * by bars, into a list of Qt name filters. SelectedNameFilter picks one entry of such a list by a
 * position. WithDefaultExt adds a default extension to a chosen path. Each check fetches its row's
 * columns and makes one comparison, so every case lives in the matching _data slot.
 */
#include "ui/SaveDialogSettings.h"

#include <QTest>

class SaveDialogSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void filterBecomesQtNameFilters_data();
    void filterBecomesQtNameFilters();
    void filterIndexSelectsEntry_data();
    void filterIndexSelectsEntry();
    void defaultExtGoesOnBareNamesOnly_data();
    void defaultExtGoesOnBareNamesOnly();
};

void SaveDialogSettingsTest::filterBecomesQtNameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");

    // The default Filter of SaveDialogSettings is taken as it stands. Its description already
    // holds the pattern, and the pattern is still appended once more.
    QTest::newRow("the program's filter")
        << SaveDialogSettings().Filter << QStringList{"Moho date files (*.dat) (*.dat)"};
    // Each description and the pattern after it become one entry, "description (pattern)", in the
    // order given.
    QTest::newRow("two file types") << "Moho (*.dat)|*.dat|All files|*.*"
                                    << QStringList{"Moho (*.dat) (*.dat)", "All files (*.*)"};
    // Patterns separated by semicolons come out separated by blanks inside one pair of brackets.
    QTest::newRow("several patterns") << "Text|*.txt;*.dat" << QStringList{"Text (*.txt *.dat)"};
    // A trailing description with no pattern after it is dropped rather than given an empty
    // pattern.
    QTest::newRow("description without pattern")
        << "Moho|*.dat|Other" << QStringList{"Moho (*.dat)"};
    QTest::newRow("empty") << "" << QStringList();
}

void SaveDialogSettingsTest::filterBecomesQtNameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(QtNameFilters(filter), nameFilters);
}

void SaveDialogSettingsTest::filterIndexSelectsEntry_data()
{
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("selected");

    QTest::newRow("first") << 1 << "A (*.a)";
    QTest::newRow("second") << 2 << "B (*.b)";
    // Positions count from 1. Zero and positions past the last entry both fall back to the first
    // entry.
    QTest::newRow("zero") << 0 << "A (*.a)";
    QTest::newRow("past the end") << 3 << "A (*.a)";
}

void SaveDialogSettingsTest::filterIndexSelectsEntry()
{
    QFETCH(int, filterIndex);
    QFETCH(QString, selected);
    QCOMPARE(SelectedNameFilter({"A (*.a)", "B (*.b)"}, filterIndex), selected);
}

void SaveDialogSettingsTest::defaultExtGoesOnBareNamesOnly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("result");

    QTest::newRow("bare name") << "/takes/scene1"
                               << "dat"
                               << "/takes/scene1.dat";
    // Only the last path component counts, so the dot in "v1.2" does not count as an extension.
    QTest::newRow("bare name in a dotted folder") << "/takes/v1.2/scene1"
                                                  << "dat"
                                                  << "/takes/v1.2/scene1.dat";
    // Any existing extension, matching or not, leaves the path unchanged.
    QTest::newRow("with the extension") << "/takes/scene1.dat"
                                        << "dat"
                                        << "/takes/scene1.dat";
    QTest::newRow("with another extension") << "/takes/scene1.txt"
                                            << "dat"
                                            << "/takes/scene1.txt";
    QTest::newRow("no default extension") << "/takes/scene1"
                                          << ""
                                          << "/takes/scene1";
    // A path ending in a slash names no file, so nothing is appended.
    QTest::newRow("folder only") << "/takes/"
                                 << "dat"
                                 << "/takes/";
}

void SaveDialogSettingsTest::defaultExtGoesOnBareNamesOnly()
{
    QFETCH(QString, path);
    QFETCH(QString, defaultExt);
    QFETCH(QString, result);
    QCOMPARE(WithDefaultExt(path, defaultExt), result);
}

QTEST_GUILESS_MAIN(SaveDialogSettingsTest)
#include "tst_savedialogsettings.moc"
