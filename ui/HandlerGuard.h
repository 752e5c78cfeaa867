#pragma once

#include "convert/ErrorBoxText.h"

#include <QString>

#include <utility>

// Qt Gui and Widgets are built without exception support, so no exception may leave a
// slot or an event handler. Each one runs its body through Guarded().

// The error message box: modal over the active window, caption "Error", the error icon,
// one "OK" button. Returns when the user has closed it.
void ShowErrorMessage(const QString& text);
// The same for a note: nothing failed, but the user is to know.
void ShowNoteMessage(const QString& text);

// Shows the failure being handled in the error box; call only from a catch block.
void ShowCurrentFailure() noexcept;

// Runs a handler body; a failure that escapes it is shown in the error box and the
// program goes on.
template <class Body> void Guarded(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ShowCurrentFailure();
    }
}
