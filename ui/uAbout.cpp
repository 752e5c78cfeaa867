#include "ui/uAbout.h"

#include "ui/FitLabels.h"
#include "ui/HandlerGuard.h"
#include "ui/ProgramIcon.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

TfmAbout* fmAbout = nullptr;

namespace {
const char* const ModalResultProperty = "modalResult";

// Half of an integer, a half rounded to the even neighbour.
int HalfToEven(int value)
{
    int half = value >> 1; // floor, also for negative values
    if ((value & 1) && (half & 1))
        ++half;
    return half;
}
} // namespace

QPoint CentredPosition(const QRect& around, const QSize& size)
{
    return {around.left() + HalfToEven(around.width() - size.width()),
            around.top() + HalfToEven(around.height() - size.height())};
}

TfmAbout::TfmAbout(QWidget* mainWindow) : QDialog(nullptr), mainWindow_(mainWindow)
{
    setupUi(this);
    // Fixed size, with the system menu and the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The main window's icon, decoded once for both.
    setWindowIcon(mainWindow_ ? mainWindow_->windowIcon() : ProgramIcon());
    ImageControl1->setLargePictureFile(QStringLiteral(":/pictures/face@2x.png"));
    FitLabels(*this);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        const QVariant result = button->property(ModalResultProperty);
        if (result.isValid())
            connect(button, &QAbstractButton::clicked, this,
                    [this, r = result.toInt()] { Guarded([&] { done(r); }); });
    }
}

int TfmAbout::ShowModal()
{
    if (!placed_ && mainWindow_) {
        // Not shown yet, so the window system has not told the frame it will get: it is
        // taken to be as wide as the main window's.
        const QSize frame = mainWindow_->frameGeometry().size() - mainWindow_->size();
        move(CentredPosition(mainWindow_->frameGeometry(), size() + frame));
    }
    placed_ = true;
    if (mainWindow_) {
        winId();
        windowHandle()->setTransientParent(mainWindow_->windowHandle());
    }
    setResult(mrNone);
    return exec();
}

void TfmAbout::closeEvent(QCloseEvent* event)
{
    // A close request while shown ends the showing as a cancel.
    Guarded([this] {
        if (isVisible())
            done(mrCancel);
    });
    event->accept();
}

void TfmAbout::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] {
        // There is no cancel button, so Escape does nothing.
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        // Enter presses the focused button; no button is a default one.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (enter && button && event->modifiers() == Qt::NoModifier) {
            button->click();
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    });
}
