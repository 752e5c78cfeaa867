#include "ui/PreviewModels.h"

#include "switchfile/SwitchFileFormat.h"

#include <QApplication>
#include <QStyle>

#include <limits>

CheckedExport Arrange(Diagnostics diagnostics)
{
    CheckedExport arranged;
    arranged.records.reserve(size_t(diagnostics.summary.records));
    arranged.problems.reserve(size_t(diagnostics.summary.warnings + diagnostics.summary.failures +
                                     diagnostics.summary.notes));
    const std::vector<Diagnostic>& items = diagnostics.items;
    for (size_t i = 0; i < items.size(); ++i) {
        const Diagnostic& d = items[i];
        if (d.kind == DiagnosticKind::Written) {
            // Nothing after the line the export stops at is written.
            if (arranged.stop < 0)
                arranged.records.push_back(qsizetype(i));
        } else if (d.severity != Severity::Info) {
            if (StopsExport(d.kind)) {
                if (d.memo == Memo::Source && arranged.firstSourceFailure < 0)
                    arranged.firstSourceFailure = qsizetype(arranged.problems.size());
                if (arranged.stop < 0)
                    arranged.stop = qsizetype(i);
            }
            arranged.problems.push_back(qsizetype(i));
        }
    }
    if (arranged.stop >= 0 && items[size_t(arranged.stop)].memo == Memo::StartFrame)
        arranged.records.clear(); // rejected before any line is read
    arranged.diagnostics = std::move(diagnostics);
    return arranged;
}

namespace {
// A view counts its rows in int.
int Rows(size_t count)
{
    return int(std::min<size_t>(count, size_t(std::numeric_limits<int>::max())));
}
} // namespace

void WrittenFileModel::Show(std::shared_ptr<const CheckedExport> checked)
{
    beginResetModel();
    checked_ = std::move(checked);
    endResetModel();
}

QString NoFileText(const Diagnostic& stop)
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
    if (checked_ && row == 0 && checked_->stop >= 0) {
        const Diagnostic& stop = checked_->diagnostics.items[size_t(checked_->stop)];
        return {stop.memo, stop.line};
    }
    if (!checked_ || row <= 0 || size_t(row) > checked_->records.size())
        return {Memo::Source, 0};
    const Diagnostic& d = checked_->diagnostics.items[size_t(checked_->records[size_t(row - 1)])];
    return {d.memo, d.line};
}

int WrittenFileModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !checked_)
        return 0;
    return Rows(checked_->records.size() + 1);
}

int WrittenFileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WrittenFileModel::data(const QModelIndex& index, int role) const
{
    if (!checked_ || !index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == LineColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (index.row() == 0) {
        if (checked_->stop >= 0) {
            const Diagnostic& stop = checked_->diagnostics.items[size_t(checked_->stop)];
            if (index.column() == LineColumn)
                return stop.line > 0 ? QString::number(stop.line) : QString();
            return NoFileText(stop);
        }
        if (index.column() == LineColumn)
            return QString();
        return QString::fromLatin1(switchfile::kHeaderLine.data(),
                                   qsizetype(switchfile::kHeaderLine.size()));
    }
    const Diagnostic& d =
        checked_->diagnostics.items[size_t(checked_->records[size_t(index.row() - 1)])];
    if (index.column() == LineColumn)
        return QString::number(d.line);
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

const Diagnostic& ProblemsModel::At(int row) const
{
    return checked_->diagnostics.items[size_t(checked_->problems[size_t(row)])];
}

PreviewPlace ProblemsModel::Place(int row) const
{
    if (!checked_ || row < 0 || size_t(row) >= checked_->problems.size())
        return {Memo::Source, 0};
    const Diagnostic& d = At(row);
    return {d.memo, d.line};
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !checked_)
        return 0;
    return Rows(checked_->problems.size());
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
    const Diagnostic& d = At(index.row());
    if (role == Qt::DecorationRole && index.column() == SeverityColumn)
        return SeverityIcon(d.severity);
    const MessageContext context{Surface::Window, checked_->diagnostics.target};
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
