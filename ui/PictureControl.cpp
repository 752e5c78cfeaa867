/*
 * Keeps each picture as a file name plus a cached pixmap that the const getters fill on first use;
 * setting a new file or pixmap empties the cache and repaints. paintEvent draws the frame, then
 * the picture fitted into the contents rectangle. It switches to the large picture when the fitted
 * width in device pixels exceeds the normal picture's pixel width.
 */
#include "ui/PictureControl.h"

#include "ui/HandlerGuard.h"

#include <QPainter>

PictureControl::PictureControl(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

const QPixmap& PictureControl::picture() const
{
    // A file that fails to load leaves the pixmap null, so the load is tried again on each call.
    if (picture_.isNull() && !pictureFile_.isEmpty())
        picture_.load(pictureFile_);
    return picture_;
}

void PictureControl::setPicture(const QPixmap& picture)
{
    pictureFile_.clear();
    picture_ = picture;
    update();
}

void PictureControl::setPictureFile(const QString& fileName)
{
    pictureFile_ = fileName;
    picture_ = QPixmap();
    update();
}

const QPixmap& PictureControl::LargePicture() const
{
    if (large_.isNull() && !largeFile_.isEmpty())
        large_.load(largeFile_);
    return large_;
}

void PictureControl::setLargePictureFile(const QString& fileName)
{
    largeFile_ = fileName;
    large_ = QPixmap();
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
        const QPixmap& picture = this->picture();
        if (picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize pictureSize = picture.deviceIndependentSize().toSize();
        const QRect target = FittedRect(pictureSize, contentsRect());
        const bool needsMore = target.width() * devicePixelRatioF() > picture.width();
        const QPixmap& large = needsMore ? LargePicture() : picture;
        painter.drawPixmap(target, large.isNull() ? picture : large);
    });
}
