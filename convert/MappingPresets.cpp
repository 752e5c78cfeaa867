/*
 * Lists the named mouth sets a mapping can start from and gives each its rows. Menus and the
 * command line find a preset through MappingPresets and MappingPresetById, then take its lines
 * from MappingPresetLines.
 */
#include "convert/MappingPresets.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/ImportTargets.h"

namespace {

// value=name rows numbering names from 0.
QStringList Numbered(std::span<const QStringView> names)
{
    QStringList lines;
    int value = 0;
    for (QStringView name : names)
        lines.append(QStringLiteral("%1=%2").arg(value++).arg(name));
    return lines;
}

} // namespace

const std::vector<MappingPresetInfo>& MappingPresets()
{
    // Built on the first call and kept, so every call returns the same vector in the same order.
    static const std::vector<MappingPresetInfo> presets = {
        {MappingPreset::Default, QStringLiteral("default"),
         QStringLiteral("Orvalen default (0=Rest to 14=OO)")},
        {MappingPreset::PrestonBlair, QStringLiteral("preston-blair"),
         QStringLiteral("Preston Blair (0=rest to 9=etc)")},
        {MappingPreset::Rhubarb, QStringLiteral("rhubarb"),
         QStringLiteral("Rhubarb (0=X, 1=A to 8=H)")},
        {MappingPreset::Empty, QStringLiteral("empty"), QStringLiteral("Empty")},
    };
    return presets;
}

std::optional<MappingPreset> MappingPresetById(QStringView id)
{
    for (const MappingPresetInfo& info : MappingPresets()) {
        // QString compared with QStringView is case-sensitive, so "Rhubarb" finds no preset.
        if (info.id == id)
            return info.preset;
    }
    return std::nullopt;
}

QStringList MappingPresetLines(MappingPreset preset)
{
    switch (preset) {
    case MappingPreset::Default:
        return DefaultVisemesMapping();
    case MappingPreset::PrestonBlair:
        // OpenToonz knows exactly these ten names (in any case).
        return Numbered(PrestonBlairMouths());
    case MappingPreset::Rhubarb: {
        static constexpr QStringView kRhubarb[] = {u"X", u"A", u"B", u"C", u"D",
                                                   u"E", u"F", u"G", u"H"};
        return Numbered(kRhubarb);
    }
    case MappingPreset::Empty:
        return {};
    }
    // Reached only by a value outside the four enumerators.
    return {};
}
