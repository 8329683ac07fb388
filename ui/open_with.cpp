#include "ui/open_with.h"

#include <QTimer>

#include <string>

#include "ui/app.h"
#include "ui/file_names.h"

namespace vantoro {

namespace {

void load_later(App& app, std::string path) {
    if (path.empty()) return;
    QTimer::singleShot(0, &app, [&app, path = std::move(path)] { app.load_csv_from_path(path); });
}

}  // namespace

void load_from_command_line(App& app, int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return;
    load_later(app, argv[1]);
}

void load_from_arguments(App& app, const QStringList& arguments) {
    if (arguments.size() < 2) return;
    load_later(app, path_bytes(arguments.at(1)));
}

}  // namespace vantoro
