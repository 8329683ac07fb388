#include "ui/open_with.h"

#include <QFileInfo>
#include <QTimer>

#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/file_names.h"

namespace vantoro {

namespace {

bool ends_with_work_set(const std::string& path) {
    const std::string ending = ".vantoro";
    if (path.size() < ending.size()) return false;
    std::string tail = path.substr(path.size() - ending.size());
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ending;
}

void load_later(App& app, std::vector<std::string> paths) {
    // Options of other programs' making ("--verbose") are no statements.
    std::erase_if(paths, [](const std::string& p) { return p.empty() || p.front() == '-'; });
    if (paths.empty()) return;
    QTimer::singleShot(0, &app, [&app, paths = std::move(paths)] {
        if (paths.size() > 1) {
            app.load_statements(paths);
        } else if (ends_with_work_set(paths.front())) {
            app.open_work_set(paths.front());
        } else if (QFileInfo(path_from_bytes(paths.front())).isDir()) {
            app.load_folder(paths.front(), false);
        } else {
            app.load_csv_from_path(paths.front());
        }
    });
}

}  // namespace

void load_from_command_line(App& app, int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr) paths.emplace_back(argv[i]);
    load_later(app, std::move(paths));
}

void load_from_arguments(App& app, const QStringList& arguments) {
    std::vector<std::string> paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) paths.push_back(path_bytes(arguments.at(i)));
    load_later(app, std::move(paths));
}

}  // namespace vantoro
