#include "ui/open_with.h"

#include <QTimer>

#include "ui/app.h"

namespace vantoro {

void load_from_arguments(App& app, const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.at(1).isEmpty()) return;
    const std::string path = arguments.at(1).toStdString();
    QTimer::singleShot(0, &app, [&app, path] { app.load_csv_from_path(path); });
}

}  // namespace vantoro
