/*
 * Arrange turns a finished check and the text it read into a CheckedExport, and the two table
 * models show one shared CheckedExport in the preview: WrittenFileModel as the file the export
 * would write, ProblemsModel as its findings. Show swaps the shared pointer inside a model reset,
 * so a view never reads a half-changed check. Texts are built only in data(), from the compact
 * findings, records and CheckedText, and only for the rows a view asks for. Place maps a row back
 * to the memo and line that the main window should go to.
 */
#include "ui/PreviewModels.h"

#include "switchfile/SwitchFileFormat.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <limits>

CheckedExport Arrange(CompactCheck check, CheckedText text)
{
    // Scans every finding: the first one that stops the export sets stop, and the first of those
    // on Memo::Source sets firstSourceFailure, which can be a later row than stop.
    CheckedExport arranged;
    const std::vector<Finding>& findings = check.findings;
    for (size_t i = 0; i < findings.size(); ++i) {
        if (!StopsExport(findings[i].kind))
            continue;
        if (findings[i].memo == Memo::Source && arranged.firstSourceFailure < 0)
            arranged.firstSourceFailure = qsizetype(i);
        if (arranged.stop < 0)
            arranged.stop = qsizetype(i);
    }
    // Without a stop, every record counts as written.
    arranged.recordsWritten = qsizetype(check.records.size());
    if (arranged.stop >= 0) {
        // Nothing at or after the line the export stops at is written; a rejected start frame
        // stops it before any line is read.
        const Finding& stop = findings[size_t(arranged.stop)];
        arranged.recordsWritten =
            stop.memo == Memo::StartFrame
                ? 0
                : std::lower_bound(check.records.begin(), check.records.end(), stop.line) -
                      check.records.begin();
    }
    // Moved only after the last use of the stop reference, which points into check.findings.
    arranged.check = std::move(check);
    arranged.text = std::move(text);
    return arranged;
}

namespace {
// A view counts its rows in int.
int Rows(size_t count)
{
    // Clamps, so a count beyond int's range shows as int's largest value instead of wrapping.
    return int(std::min<size_t>(count, size_t(std::numeric_limits<int>::max())));
}
} // namespace

void WrittenFileModel::Show(std::shared_ptr<const CheckedExport> checked)
{
    beginResetModel();
    checked_ = std::move(checked);
    endResetModel();
}

QString NoFileText(const Finding& stop)
{
    if (stop.memo == Memo::StartFrame)
        return QStringLiteral("No file is written: the export rejects the start frame before it "
                              "reads a line.");
    return QStringLiteral("No file is written: the export stops at line %1 with \"Error "
                          "Source!\". The records it reads before that line follow.")
        .arg(stop.line);
}

PreviewPlace WrittenFileModel::Place(int row) const
{
    // Row 0 is the no-file row when the export stops and points to the stop's memo and line;
    // otherwise row 0 is the header line and, like any row out of range, points to the whole
    // source text.
    if (checked_ && row == 0 && checked_->stop >= 0) {
        const Finding& stop = checked_->check.findings[size_t(checked_->stop)];
        return {stop.memo, qsizetype(stop.line)};
    }
    if (!checked_ || row <= 0 || row > checked_->recordsWritten)
        return {Memo::Source, 0};
    // Record rows start at 1, after the header or no-file row.
    return {Memo::Source, qsizetype(checked_->check.records[size_t(row - 1)])};
}

int WrittenFileModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !checked_)
        return 0;
    // One row more than the records written, for the header or no-file row, so a check that stops
    // before its first record still shows that one row.
    return Rows(size_t(checked_->recordsWritten) + 1);
}

int WrittenFileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WrittenFileModel::data(const QModelIndex& index, int role) const
{
    if (!checked_ || !index.isValid())
        return {};
    // Only the line column is right-aligned, and no role but display gets any other data.
    if (role == Qt::TextAlignmentRole && index.column() == LineColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (index.row() == 0) {
        if (checked_->stop >= 0) {
            const Finding& stop = checked_->check.findings[size_t(checked_->stop)];
            if (index.column() == LineColumn)
                return stop.line > 0 ? QString::number(stop.line) : QString();
            return NoFileText(stop);
        }
        if (index.column() == LineColumn)
            return QString();
        return QString::fromLatin1(switchfile::kHeaderLine.data(),
                                   qsizetype(switchfile::kHeaderLine.size()));
    }
    const quint32 line = checked_->check.records[size_t(index.row() - 1)];
    if (index.column() == LineColumn)
        return QString::number(line);
    // Formatted afresh on every call, from the record's source line and the checked text.
    const Diagnostic d = ExpandRecord(line, checked_->text);
    return d.frameText + QChar(switchfile::kRecordSeparator) + d.viseme;
}

QVariant WrittenFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == LineColumn ? QStringLiteral("Line") : QStringLiteral("Record");
}

void ProblemsModel::Show(std::shared_ptr<const CheckedExport> checked)
{
    beginResetModel();
    checked_ = std::move(checked);
    endResetModel();
}

Diagnostic ProblemsModel::At(int row) const
{
    return Expand(checked_->check.findings[size_t(row)], checked_->text);
}

PreviewPlace ProblemsModel::Place(int row) const
{
    // Rows outside the findings point to the whole source text.
    if (!checked_ || row < 0 || size_t(row) >= checked_->check.findings.size())
        return {Memo::Source, 0};
    const Finding& f = checked_->check.findings[size_t(row)];
    return {f.memo, qsizetype(f.line)};
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !checked_)
        return 0;
    return Rows(checked_->check.findings.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {
QString PlaceText(const Diagnostic& d)
{
    switch (d.memo) {
    case Memo::Source:
        return d.line > 0 ? QString::number(d.line) : QStringLiteral("Source Visemes");
    case Memo::Mapping:
        return QStringLiteral("Visemes Match %1").arg(d.line);
    case Memo::StartFrame:
        break;
    }
    return QStringLiteral("Start Frame");
}

QString SeverityText(Severity severity)
{
    switch (severity) {
    case Severity::Failure:
        return QStringLiteral("Failure");
    case Severity::Warning:
        return QStringLiteral("Warning");
    case Severity::Note:
    // Info is shown as a note, in text here and with the information icon in SeverityIcon.
    case Severity::Info:
        break;
    }
    return QStringLiteral("Note");
}

QIcon SeverityIcon(Severity severity)
{
    const QStyle::StandardPixmap pixmap =
        severity == Severity::Failure   ? QStyle::SP_MessageBoxCritical
        : severity == Severity::Warning ? QStyle::SP_MessageBoxWarning
                                        : QStyle::SP_MessageBoxInformation;
    return QApplication::style()->standardIcon(pixmap);
}
} // namespace

QVariant ProblemsModel::data(const QModelIndex& index, int role) const
{
    if (!checked_ || !index.isValid())
        return {};
    const Finding& f = checked_->check.findings[size_t(index.row())];
    // The icon comes straight from the finding, without expanding its texts.
    if (role == Qt::DecorationRole && index.column() == SeverityColumn)
        return SeverityIcon(f.severity);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Diagnostic d = At(index.row()); // its texts made for the rows drawn only
    const MessageContext context{Surface::Window, checked_->check.target};
    // Only the problem column has a tooltip, holding the same message the cell shows.
    if (role == Qt::ToolTipRole && index.column() == ProblemColumn)
        return d.Message(context);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case LineColumn:
        return PlaceText(d);
    case SeverityColumn:
        return SeverityText(d.severity);
    default:
        return d.Message(context);
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case LineColumn:
        return QStringLiteral("Line");
    case SeverityColumn:
        return QStringLiteral("Severity");
    default:
        return QStringLiteral("Problem");
    }
}
