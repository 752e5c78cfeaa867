#pragma once

#include <QFrame>
#include <QPixmap>

// Shows one picture inside a styled frame, scaled down to fit with its proportions kept
// and centred; a picture smaller than the space is shown at its own size.
class PictureControl : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
public:
    explicit PictureControl(QWidget* parent = nullptr);

    const QPixmap& picture() const { return picture_; }
    void setPicture(const QPixmap& picture);

    // The same picture drawn with more pixels, used where the screen's scale asks for more
    // pixels than picture() has, so that it is not blown up blurred.
    void setLargePicture(const QPixmap& picture);

    // Where the picture is drawn: its size fitted into the space, centred.
    static QRect FittedRect(const QSize& picture, const QRect& space);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QPixmap large_;
};
