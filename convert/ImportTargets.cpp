#include "convert/ImportTargets.h"

#include "convert/CheckKinds.h"
#include "convert/VisemeLookup.h"

#include <algorithm>
#include <array>

namespace {

using enum DiagnosticKind;

// Why each row holds is what the reader does with the file.
constexpr ImportRule kRules[] = {
    // Blender reads each frame with Python's int(): a frame such as 12.5 raises an error that
    // ends the whole import, so the file is no use there. The export writes it all the same:
    // a warning in Blender's words, not a failure of the export.
    {ImportTarget::Blender, DecimalFrame, Severity::Warning},
    // Blender looks a viseme up among the shape keys by its exact name, case included: two
    // names that differ only in case need two shape keys, where one was likely meant.
    {ImportTarget::Blender, VisemeCaseVariant, Severity::Note},

    // OpenToonz knows the ten Preston Blair mouths only (in any case) and passes over a line
    // with any other name without saying so.
    {ImportTarget::OpenToonz, NotPrestonBlair, Severity::Warning},
    // OpenToonz places drawings from whole frame numbers.
    {ImportTarget::OpenToonz, DecimalFrame, Severity::Warning},
    // OpenToonz lets each key run until the next one; a second key at frame 1 or lower leaves
    // nothing applied.
    {ImportTarget::OpenToonz, SecondKeyAtOne, Severity::Warning},

    // Moho's switch keys sit on whole frames from frame 1 on, each after the one before.
    {ImportTarget::Moho, DecimalFrame, Severity::Warning},
    {ImportTarget::Moho, FrameBelowOne, Severity::Warning},
    {ImportTarget::Moho, FrameNotRising, Severity::Warning},
};

constexpr bool NoRuleFails()
{
    for (const ImportRule& rule : kRules) {
        if (rule.severity == Severity::Failure)
            return false;
    }
    return true;
}
// Failure means that the export writes no file, which no reader changes.
static_assert(NoRuleFails());

constexpr std::array<QStringView, 10> kPrestonBlair = {u"rest", u"AI", u"E",   u"O",  u"U",
                                                       u"FV",   u"L",  u"MBP", u"WQ", u"etc"};

} // namespace

const std::vector<ImportTargetInfo>& ImportTargets()
{
    static const std::vector<ImportTargetInfo> targets = {
        {ImportTarget::Generic, QStringLiteral("generic"), QStringLiteral("Any importer")},
        {ImportTarget::Blender, QStringLiteral("blender"),
         QStringLiteral("Blender (lip-sync importer)")},
        {ImportTarget::OpenToonz, QStringLiteral("opentoonz"), QStringLiteral("OpenToonz")},
        {ImportTarget::Moho, QStringLiteral("moho"), QStringLiteral("Moho")},
    };
    return targets;
}

std::optional<ImportTarget> ImportTargetById(QStringView id)
{
    for (const ImportTargetInfo& info : ImportTargets()) {
        if (info.id == id)
            return info.target;
    }
    return std::nullopt;
}

std::span<const ImportRule> ImportRules()
{
    return kRules;
}

std::optional<Severity> SeverityFor(ImportTarget target, DiagnosticKind kind) noexcept
{
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules), [&](const ImportRule& r) {
        return r.target == target && r.kind == kind;
    });
    if (rule != std::end(kRules))
        return rule->severity;
    if (GenericKind(kind))
        return SeverityOf(kind);
    return std::nullopt;
}

std::span<const QStringView> PrestonBlairMouths() noexcept
{
    return kPrestonBlair;
}

bool IsPrestonBlairMouth(QStringView name) noexcept
{
    return std::any_of(kPrestonBlair.begin(), kPrestonBlair.end(),
                       [name](QStringView mouth) { return SameTextIgnoreCase(name, mouth); });
}
