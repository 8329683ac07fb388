// The label that takes dropped files.
#pragma once

#include <QLabel>
#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace vantoro {

// A label that, once drops are enabled, accepts drags carrying local files and reports the
// dropped files' paths, in the order the drag lists them. Anything else is refused.
class file_drop_label : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void files_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The local file paths among the URLs of a drag, in their order, as ui/file_names.h holds them.
QStringList local_paths(const QMimeData* mime);

}  // namespace vantoro
