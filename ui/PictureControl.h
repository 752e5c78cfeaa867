#pragma once

#include <QFrame>
#include <QPixmap>

#include <QString>

// Shows one picture inside a styled frame, scaled down to fit with its proportions kept
// and centred; a picture smaller than the space is shown at its own size.
// A picture given as a file is read when it is first needed: a window that is created at
// start-up but not shown yet decodes nothing.
class PictureControl : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)
public:
    explicit PictureControl(QWidget* parent = nullptr);

    const QPixmap& picture() const;
    void setPicture(const QPixmap& picture);
    const QString& pictureFile() const { return pictureFile_; }
    void setPictureFile(const QString& fileName);

    // The same picture drawn with more pixels, used where the screen's scale asks for more
    // pixels than picture() has, so that it is not blown up blurred.
    void setLargePictureFile(const QString& fileName);

    // Where the picture is drawn: its size fitted into the space, centred.
    static QRect FittedRect(const QSize& picture, const QRect& space);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& LargePicture() const;

    QString pictureFile_;
    QString largeFile_;
    mutable QPixmap picture_; // read from pictureFile_ at the first use
    mutable QPixmap large_;   // read from largeFile_ at the first use
};
