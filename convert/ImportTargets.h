#pragma once

// The programs that read the switch file, and what each one's reader adds to the check of an
// export (Diagnostics.h): a table of rules, each one row of a target, a kind of diagnostic that
// the rule raises or re-grades, and the severity it has for that target. A target without a
// row for a kind keeps the kind as the check gives it without a target; the kinds that only
// targets raise (GenericKind false) are raised only by a target with a row for them.
//
//     const std::optional<ImportTarget> target = ImportTargetById(u"opentoonz");
//     const std::optional<Diagnostics> checked =
//         CheckTimeRemap(source, startFrameText, mapping, options, *target);

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

enum class DiagnosticKind : quint8;
enum class Severity : quint8;

enum class ImportTarget : quint8 {
    Generic,   // no reader in particular: the check as it is without a target
    Blender,   // Blender's lip-sync importer
    OpenToonz, // OpenToonz's lip-sync data import
    Moho,      // Moho's switch data import
};

struct ImportTargetInfo
{
    ImportTarget target;
    QString id;    // for the command line: generic, blender, opentoonz, moho
    QString title; // for menus and lists
};

// Every target, Generic first, in the order a list shows them.
const std::vector<ImportTargetInfo>& ImportTargets();

// The target of a command-line id, matched exactly; empty when there is none.
std::optional<ImportTarget> ImportTargetById(QStringView id);

struct ImportRule
{
    ImportTarget target;
    DiagnosticKind kind;
    Severity severity;
};

// Every rule, grouped by target. No target has two rows for one kind.
std::span<const ImportRule> ImportRules();

// The severity a kind has in a check for target: its rule's, else for a generic kind its own
// (SeverityOf). Empty when the check for target does not raise the kind.
std::optional<Severity> SeverityFor(ImportTarget target, DiagnosticKind kind) noexcept;

// The ten mouths of the Preston Blair set, as the OpenToonz preset writes them.
std::span<const QStringView> PrestonBlairMouths() noexcept;
// True when name is one of them, letter case ignored (the check's one comparison).
bool IsPrestonBlairMouth(QStringView name) noexcept;
