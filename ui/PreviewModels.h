#pragma once

#include "convert/CompactCheck.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// A check arranged for the preview: the records of the file and the problems, compact, with
// the inputs their texts are made from as rows are drawn. Arranged on the thread that
// checked, so that the window only swaps it in.
struct CheckedExport
{
    CompactCheck check;
    CheckedText text;
    // The records before the line the export stops at: all of them when it writes the file.
    qsizetype recordsWritten = 0;
    qsizetype firstSourceFailure = -1; // its row among the problems: the line the export stops at
    // Where the export stops and writes no file (StopsExport): its row among the problems; -1
    // when it writes the file.
    qsizetype stop = -1;
};

CheckedExport Arrange(CompactCheck check, CheckedText text);

// Where a diagnostic points to in the main window.
struct PreviewPlace
{
    Memo memo = Memo::Source;
    qsizetype line = 0; // 1-based; 0 for the whole text and for the start frame
};

// The file as the export would write it: the header line, then one row per record with the
// source line it comes from beside it. When the export stops, the first row says so and where,
// and only the records before that line follow. The records are only formatted as rows are drawn,
// so that a million of them cost no more than a screenful.
class WrittenFileModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { LineColumn, RecordColumn, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void Show(std::shared_ptr<const CheckedExport> checked);
    PreviewPlace Place(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const CheckedExport> checked_;
};

// The first row of the file pane when the export stops: "No file is written: ...".
QString NoFileText(const Finding& stop);

// The problems: failures, warnings and notes, each with the place it points to.
class ProblemsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { LineColumn, SeverityColumn, ProblemColumn, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void Show(std::shared_ptr<const CheckedExport> checked);
    PreviewPlace Place(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    Diagnostic At(int row) const;
    std::shared_ptr<const CheckedExport> checked_;
};
