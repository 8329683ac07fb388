// Qt's own drag and drop on the drop label.
#include "ui/widgets/file_drop_label.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "ui/file_names.h"

namespace vantoro {

QStringList local_paths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.append(path_from_url(url));
    return paths;
}

void file_drop_label::dragEnterEvent(QDragEnterEvent* event) {
    if (!local_paths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void file_drop_label::dragMoveEvent(QDragMoveEvent* event) {
    if (!local_paths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void file_drop_label::dropEvent(QDropEvent* event) {
    QStringList paths = local_paths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    emit files_dropped(paths);
}

}  // namespace vantoro
