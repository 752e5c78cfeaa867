/*
 * Answers the fixed facts of each diagnostic kind from one constant table whose rows follow
 * DiagnosticKind's order, so every lookup uses the kind's value as the row index. Compile-time
 * checks tie the table's length to the enum's and require that a kind stopping the export is a
 * generic failure. Memo and severity names come from switches instead of the table.
 */
#include "convert/CheckKinds.h"

#include <iterator>

namespace {

struct KindFacts
{
    const char* id;
    Severity severity;
    // Rows that give only an id and a severity keep these defaults: not stopping, generic.
    bool stopsExport = false;
    bool generic = true; // false: raised only under an import target's rule
};

// Named so that rows read kStops or !kStops rather than bare true or false.
constexpr bool kStops = true;
constexpr bool kGeneric = true;

// In the order of DiagnosticKind.
constexpr KindFacts kKinds[] = {
    {"written", Severity::Info},
    {"before-rows", Severity::Info},
    {"marker-line", Severity::Info},
    {"after-marker", Severity::Info},
    {"first-line", Severity::Info},
    {"not-two-fields", Severity::Info},
    {"blank-line", Severity::Info},
    {"unreadable-frame", Severity::Failure, kStops},
    {"frame-out-of-range", Severity::Failure, kStops},
    {"start-frame-rejected", Severity::Failure, kStops},
    {"unmapped-value", Severity::Warning},
    {"frame-below-one", Severity::Warning},
    {"frame-not-rising", Severity::Warning},
    {"decimal-frame", Severity::Warning},
    {"viseme-separator", Severity::Warning},
    {"unencodable-character", Severity::Warning},
    {"no-marker", Severity::Note},
    {"no-rows", Severity::Note},
    {"mapping-without-equals", Severity::Note},
    {"viseme-case-variant", Severity::Note, !kStops, !kGeneric},
    {"not-preston-blair", Severity::Warning, !kStops, !kGeneric},
    {"second-key-at-one", Severity::Warning, !kStops, !kGeneric},
    {"rounded-frame", Severity::Info},
    {"rounded-together", Severity::Warning},
    {"frame-rate", Severity::Note},
    {"no-frame-rate", Severity::Failure, kStops},
    {"tidy-shared-frame", Severity::Info},
    {"tidy-opening-rest", Severity::Info},
    {"tidy-closing-rest", Severity::Info},
    {"no-rest-row", Severity::Warning},
    {"frame-not-a-number", Severity::Failure, kStops},
};
// Fails to compile when a kind is added without its row, or a row without its kind; the order is
// not checked, so a row in the wrong place gives another kind's facts.
static_assert(std::size(kKinds) == kKindCount);

// Evaluated at compile time over every row: false as soon as a stopping row is not a Failure or is
// raised only under a target.
constexpr bool StopsOnlyAsFailures()
{
    for (const KindFacts& facts : kKinds) {
        if (facts.stopsExport && (facts.severity != Severity::Failure || !facts.generic))
            return false;
    }
    return true;
}
// A kind that stops the export is a failure for every target.
static_assert(StopsOnlyAsFailures());

} // namespace

QLatin1StringView KindId(DiagnosticKind kind) noexcept
{
    // The cast value is the row index: Written, the first value, reads the first row.
    return QLatin1StringView(kKinds[size_t(kind)].id);
}

Severity SeverityOf(DiagnosticKind kind) noexcept
{
    return kKinds[size_t(kind)].severity;
}

bool GenericKind(DiagnosticKind kind) noexcept
{
    return kKinds[size_t(kind)].generic;
}

bool StopsExport(DiagnosticKind kind) noexcept
{
    return kKinds[size_t(kind)].stopsExport;
}

QLatin1StringView MemoId(Memo memo) noexcept
{
    // No default, so a compiler can warn when a Memo value lacks its case; StartFrame breaks out
    // to the shared return, which also answers any value outside the enumerators.
    switch (memo) {
    case Memo::Source:
        return QLatin1StringView("source");
    case Memo::Mapping:
        return QLatin1StringView("mapping");
    case Memo::StartFrame:
        break;
    }
    return QLatin1StringView("start-frame");
}

QLatin1StringView SeverityId(Severity severity) noexcept
{
    // Same shape as MemoId: Failure and any unlisted value reach the final return.
    switch (severity) {
    case Severity::Info:
        return QLatin1StringView("info");
    case Severity::Note:
        return QLatin1StringView("note");
    case Severity::Warning:
        return QLatin1StringView("warning");
    case Severity::Failure:
        break;
    }
    return QLatin1StringView("failure");
}
