#pragma once

#include "ui_uAbout.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

// The About window: one instance, created hidden at start-up and shown again by every
// About command. Its layout is uAbout.ui; a button's dynamic property "modalResult" is the
// result that clicking it ends the showing with.
class TfmAbout : public QDialog, public Ui::TfmAbout
{
    Q_OBJECT
public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    // mainWindow: the window it is centred on at its first showing and kept above.
    explicit TfmAbout(QWidget* mainWindow = nullptr);

    // Shows the window modally, every other window of the program blocked, until a button
    // with a modal result or a close request ends it; returns mrOk or mrCancel. Placed only
    // at the first showing; later showings find it where it was left.
    int ShowModal();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
    bool placed_ = false;
};

extern TfmAbout* fmAbout;

// The top-left corner that centres a window of the given outer size on an outer
// rectangle; a half pixel is rounded to the even neighbour.
QPoint CentredPosition(const QRect& around, const QSize& size);
