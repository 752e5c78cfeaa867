#pragma once

#include <QPlainTextEdit>

// A memo: a plain-text box that takes each false break (IsFalseBreak, TextLines.h) as U+FFFD
// on the way in, from a paste, a drop, a key or an input method, since its document would
// show a break there that no line ends at. Text that the program sets goes through
// SetMemoText (ControlText.h). Files dropped on it go to whoever listens to FilesDropped
// rather than their names into the text.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    // Files of this computer were dropped on the memo, which took nothing of the drop.
    void FilesDropped(const QStringList& fileNames);

protected:
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};
