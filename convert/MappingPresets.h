#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// Named mouth sets a visemes mapping can start from. Each preset's rows give value k the k-th
// mouth of the set, so what an index means is visible in the rows themselves.
enum class MappingPreset {
    Default,      // the program's own fifteen rows, 0=Rest to 14=OO
    PrestonBlair, // the ten Preston Blair mouths, rest first: what OpenToonz reads
    Rhubarb,      // X (rest) then A to H: what Rhubarb-based pipelines read
    Empty,        // no rows: every viseme empty until the user types them
};

struct MappingPresetInfo
{
    MappingPreset preset;
    QString id;    // for the command line: default, preston-blair, rhubarb, empty
    QString title; // for menus
};

// Every preset, in menu order.
const std::vector<MappingPresetInfo>& MappingPresets();

// The preset of a command-line id, matched exactly; empty when there is none.
std::optional<MappingPreset> MappingPresetById(QStringView id);

// The mapping lines of a preset.
QStringList MappingPresetLines(MappingPreset preset);
