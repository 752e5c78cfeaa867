#pragma once

#include "convert/TextLines.h"

#include <QString>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

// The lines of a memo. Read from the document's raw text, since toPlainText() turns
// U+00A0 into a blank.
TextLines MemoLines(const QPlainTextEdit& memo);

// Gives a memo a new text, each false break taken as U+FFFD as a paste takes it.
void SetMemoText(QPlainTextEdit& memo, QString text);

// The lines of a memo as a list (MemoLines).
QStringList MemoLineList(const QPlainTextEdit& memo);

// Leaves the memo with no lines, the caret at the start and the view at the top-left, as one
// edit that Undo takes back whole.
void ClearMemo(QPlainTextEdit& memo);

// Puts the caret at the start of a line (1-based; the first line for 0, the last beyond the
// end) with no selection, and scrolls it into view.
void PutCaretOnLine(QPlainTextEdit& memo, qsizetype line);

// Selects a line whole (1-based, as PutCaretOnLine takes it) with the caret at its start, so
// that the view shows where the line begins, and scrolls it into view.
void SelectMemoLine(QPlainTextEdit& memo, qsizetype line);

// Replaces the memo's lines as one edit that Undo takes back whole, false breaks taken as a
// paste takes them; the caret at the start and the view at the top-left.
void ReplaceMemoLines(QPlainTextEdit& memo, const QStringList& lines);

// Gives an edit box a new text with the caret before its first character and no
// selection. The text it already holds changes nothing, not even caret or selection.
void SetEditText(QLineEdit& edit, const QString& text);
