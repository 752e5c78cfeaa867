/*
 * Checks each mapping preset through MappingPresetById, MappingPresetLines and the export's
 * LookupViseme: values 0, 1, ... must find the set's mouths in order, and the next value must find
 * nothing. It also ties the default preset to the start-up mapping and to first place in the list,
 * and checks that ids match only exactly.
 */
#include "TestText.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/MappingPresets.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "convert/VisemeLookup.h"

#include <QTest>

class tst_MappingPresets : public QObject
{
    Q_OBJECT
private slots:
    void valuesFindTheSetsMouths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("mouths"); // the mouth of value 0, 1, ...
        QStringList defaultMouths;               // the main window's test pins them
        for (const QByteArray& mouth : DefaultVisemes())
            defaultMouths << QString::fromLatin1(mouth);
        QTest::newRow("default") << "default" << defaultMouths;
        QTest::newRow("preston-blair")
            << "preston-blair"
            << QStringList{"rest", "AI", "E", "O", "U", "FV", "L", "MBP", "WQ", "etc"};
        QTest::newRow("rhubarb") << "rhubarb"
                                 << QStringList{"X", "A", "B", "C", "D", "E", "F", "G", "H"};
        QTest::newRow("empty") << "empty" << QStringList{};
    }
    void valuesFindTheSetsMouths()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, mouths);
        const std::optional<MappingPreset> preset = MappingPresetById(id);
        QVERIFY(preset);
        const TextLines mapping = TextLines::FromLines(MappingPresetLines(*preset));
        // Through the export's own lookup, one value past the last too.
        for (int value = 0; value <= mouths.size(); ++value) {
            // Past the last mouth the lookup must give an empty string.
            const QString expected = value < mouths.size() ? mouths[value] : QString();
            QCOMPARE(LookupViseme(QString::number(value), mapping).toString(), expected);
        }
    }

    void defaultIsTheStartUpMapping()
    {
        QCOMPARE(MappingPresetLines(MappingPreset::Default), DefaultVisemesMapping());
        // The default must also be the first preset in the list.
        QCOMPARE(MappingPresets().front().preset, MappingPreset::Default);
    }

    void idsAreExact()
    {
        for (const MappingPresetInfo& info : MappingPresets())
            QCOMPARE(MappingPresetById(info.id), std::optional(info.preset));
        // Different case, another separator, a trailing space, the empty string and an unlisted
        // name must each find no preset.
        for (const char* unknown : {"", "Default", "preston_blair", "rhubarb ", "none"})
            QVERIFY2(!MappingPresetById(QString::fromLatin1(unknown)), unknown);
    }
};

QTEST_GUILESS_MAIN(tst_MappingPresets)
#include "tst_mappingpresets.moc"
