#pragma once

#include <QPlainTextEdit>

// A memo: a plain-text box that takes each false break (IsFalseBreak, TextLines.h) as U+FFFD
// on the way in, from a paste, a drop, a key or an input method, since its document would
// show a break there that no line ends at. Text that the program sets goes through
// SetMemoText (ControlText.h).
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};
