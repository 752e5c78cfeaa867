#include "ui/ControlText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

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

void SetEditText(QLineEdit& edit, const QString& text)
{
    if (edit.text() == text)
        return;
    edit.setText(text);
    edit.setCursorPosition(0);
}
