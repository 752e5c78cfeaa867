#include "ui/PictureControl.h"

#include "ui/HandlerGuard.h"

#include <QPainter>

PictureControl::PictureControl(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

void PictureControl::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void PictureControl::setLargePicture(const QPixmap& picture)
{
    large_ = picture;
    update();
}

QRect PictureControl::FittedRect(const QSize& picture, const QRect& space)
{
    QSize size = picture;
    if (size.width() > space.width() || size.height() > space.height())
        size.scale(space.size(), Qt::KeepAspectRatio);
    QRect fitted(QPoint(), size);
    fitted.moveCenter(space.center());
    return fitted;
}

void PictureControl::paintEvent(QPaintEvent* event)
{
    Guarded([&] {
        QFrame::paintEvent(event);
        if (picture_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize pictureSize = picture_.deviceIndependentSize().toSize();
        const QRect target = FittedRect(pictureSize, contentsRect());
        const bool needsMore = target.width() * devicePixelRatioF() > picture_.width();
        painter.drawPixmap(target, needsMore && !large_.isNull() ? large_ : picture_);
    });
}
