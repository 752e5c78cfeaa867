/*
 * Reads and changes the window's memos and edit boxes. Each replacement of a memo's text goes
 * through a QTextCursor edit block, so Undo takes it back as one step, and the new text passes
 * through ReplaceFalseBreaks first.
 */
#include "ui/ControlText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TextLines MemoLines(const QPlainTextEdit& memo)
{
    return TextLines::FromText(memo.document()->toRawText());
}

void SetMemoText(QPlainTextEdit& memo, QString text)
{
    ReplaceFalseBreaks(text);
    memo.setPlainText(text);
}

QStringList MemoLineList(const QPlainTextEdit& memo)
{
    const TextLines lines = MemoLines(memo);
    QStringList list;
    list.reserve(lines.Count());
    for (qsizetype i = 0; i < lines.Count(); ++i)
        list.append(lines[i].toString());
    return list;
}

void ClearMemo(QPlainTextEdit& memo)
{
    // Through a cursor rather than clear(), which forgets the memo's undo history too.
    QTextCursor cursor(memo.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    memo.setTextCursor(cursor);
    memo.horizontalScrollBar()->setValue(0);
    memo.verticalScrollBar()->setValue(0);
}

void PutCaretOnLine(QPlainTextEdit& memo, qsizetype line)
{
    const QTextDocument& document = *memo.document();
    const int index = int(std::clamp<qsizetype>(line - 1, 0, document.blockCount() - 1));
    memo.setTextCursor(QTextCursor(document.findBlockByNumber(index)));
    memo.centerCursor();
}

void SelectMemoLine(QPlainTextEdit& memo, qsizetype line)
{
    PutCaretOnLine(memo, line);
    QTextCursor cursor = memo.textCursor();
    // Anchor at the end, then move back to the start keeping it, so the line is selected with the
    // cursor position at its start.
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
}

void SetEditText(QLineEdit& edit, const QString& text)
{
    // Returning early leaves the caret and the selection as they were when the text is already the
    // same.
    if (edit.text() == text)
        return;
    edit.setText(text);
    edit.setCursorPosition(0);
}

void ReplaceMemoLines(QPlainTextEdit& memo, const QStringList& lines)
{
    QTextCursor cursor(memo.document());
    cursor.beginEditBlock();
    // With the whole document selected, insertText replaces it inside the same edit block as the
    // insertion.
    cursor.select(QTextCursor::Document);
    QString text = lines.join(u'\n');
    ReplaceFalseBreaks(text);
    cursor.insertText(text);
    cursor.endEditBlock();
    // The cursor moves to the start after the edit block ends, so the edit that Undo takes back
    // stays the replacement alone.
    cursor.movePosition(QTextCursor::Start);
    memo.setTextCursor(cursor);
    memo.horizontalScrollBar()->setValue(0);
    memo.verticalScrollBar()->setValue(0);
}
