/*
 * Overrides the four ways that text enters the memo. Each one checks whether the incoming text
 * holds a false break and, only if so, hands the base class a copy with ReplaceFalseBreaks
 * applied, so ordinary input takes the base path untouched. Drops of local files go to
 * FilesDropped when something listens. Each handler runs inside Guarded, so an exception shows in
 * the error box instead of leaving the handler.
 */
#include "ui/MemoEdit.h"

#include "convert/TextLines.h"
#include "ui/HandlerGuard.h"

#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {
bool HoldsFalseBreak(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return IsFalseBreak(c.unicode()); });
}

QString Replaced(QString text)
{
    ReplaceFalseBreaks(text);
    return text;
}

// Only local-file URLs count: a drop of web links alone gives an empty list and is handled as an
// ordinary drop.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}
} // namespace

void MemoEdit::dropEvent(QDropEvent* event)
{
    Guarded([&] {
        const QStringList files = LocalFiles(event->mimeData());
        // With no listener connected, the drop is handled as in a plain text box.
        if (files.isEmpty() ||
            !isSignalConnected(QMetaMethod::fromSignal(&MemoEdit::FilesDropped))) {
            QPlainTextEdit::dropEvent(event);
            return;
        }
        // The caret drawn where the text would have gone goes, as when the drag leaves.
        QDragLeaveEvent leave;
        QPlainTextEdit::dragLeaveEvent(&leave);
        // A copy whatever the source offers: a move would have it delete the file.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        emit FilesDropped(files);
    });
}

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    Guarded([&] {
        // A plain-text box takes only the text of what is pasted or dropped.
        if (!source || !source->hasText() || !HoldsFalseBreak(source->text())) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        // The source is const, so the replaced text goes into a local copy that lives only for
        // this call.
        QMimeData replaced;
        replaced.setText(Replaced(source->text()));
        QPlainTextEdit::insertFromMimeData(&replaced);
    });
}

void MemoEdit::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] {
        if (!HoldsFalseBreak(event->text())) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        // The copy keeps every field of the original key except its text, so shortcuts,
        // auto-repeat and the count behave the same.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                           event->nativeVirtualKey(), event->nativeModifiers(),
                           Replaced(event->text()), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&replaced);
        // Passing the copy's acceptance back lets an ignored key still propagate to the parent.
        event->setAccepted(replaced.isAccepted());
    });
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* event)
{
    Guarded([&] {
        if (!HoldsFalseBreak(event->commitString())) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        // The preedit and its attributes are kept; only the committed text is replaced, at the
        // same replacement range.
        QInputMethodEvent replaced(event->preeditString(), event->attributes());
        replaced.setCommitString(Replaced(event->commitString()), event->replacementStart(),
                                 event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
    });
}
