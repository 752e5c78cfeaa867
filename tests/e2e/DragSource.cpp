// A window that drags a file, as a file manager does: pressed, it starts dragging the file's
// address, offering a copy or a move, and prints what the drop target took ("copy", "move"
// or "ignored"), then stays to hand the data over.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QString fileName) : fileName_(std::move(fileName))
    {
        setWindowTitle(QStringLiteral("Drag source"));
        setFixedSize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(QFileInfo(fileName_).absoluteFilePath())});
        // On the heap: Qt keeps it after exec until the target has fetched the data.
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction taken = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::puts(taken == Qt::CopyAction ? "copy" : taken == Qt::MoveAction ? "move" : "ignored");
        std::fflush(stdout);
        // Stays: the target asks for the data after the drop, from the program that owns it.
    }

private:
    QString fileName_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: e2e_drag FILE\n", stderr);
        return 64;
    }
    DragSource source(QString::fromLocal8Bit(argv[1]));
    // Far from where the window under test opens.
    source.move(1120, 860);
    source.show();
    // Never outlives a forgotten test by much.
    QTimer::singleShot(300'000, &app, &QCoreApplication::quit);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
