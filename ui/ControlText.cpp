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

void ClearMemo(QPlainTextEdit& memo)
{
    memo.clear();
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

void SetEditText(QLineEdit& edit, const QString& text)
{
    if (edit.text() == text)
        return;
    edit.setText(text);
    edit.setCursorPosition(0);
}
