#include "app/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace zr45 {

namespace {

// The first local file among what is dragged; empty for none.
QString local_file(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

class FileDrop final : public QObject {
public:
    FileDrop(QWidget* window, std::function<void(const std::string&)> open)
        : QObject(window), open_(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (local_file(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = local_file(drop->mimeData());
            if (file.isEmpty())
                return false;
            drop->acceptProposedAction();
            // Opened after the drop has ended: the file manager is not kept
            // waiting by a box the opening may show.
            QTimer::singleShot(0, this, [this, file] { open_(file.toStdString()); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const std::string&)> open_;
};

}  // namespace

void accept_file_drops(QWidget* window, std::function<void(const std::string& file)> open)
{
    window->setAcceptDrops(true);
    window->installEventFilter(new FileDrop(window, std::move(open)));
}

}  // namespace zr45
