// Vantoro's entry point: the application object, the drag-and-drop probe, the window, the
// report named on the command line, the loop.
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "export/export_signals.h"
#include "ui/app.h"
#include "ui/drag_and_drop.h"
#include "ui/open_with.h"
#include "ui/startup_check.h"

int main(int argc, char** argv) {
    // A file-size limit makes an export fail with its reason instead of killing the program.
    vantoro::prepare_export_signals();
    if (auto problem = vantoro::missing_display()) {
        std::cerr << "vantoro: " << *problem << std::endl;
        return 1;
    }
    vantoro::exit_on_fatal_startup_messages();
    QApplication application(argc, argv);
    vantoro::restore_message_handling();
    // The application icon in every size it is drawn at; the desktop file name lets Wayland
    // desktops match the window to the menu entry.
    QIcon window_icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        window_icon.addFile(QStringLiteral(":/icons/vantoro-%1.png").arg(size));
    QApplication::setWindowIcon(window_icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("vantoro"));
    // QApplication applies the user's locale to the C library; the workbook writer formats
    // numbers through it and must keep the point as the decimal mark.
    std::setlocale(LC_NUMERIC, "C");

    vantoro::DND_AVAILABLE = vantoro::probe_drag_and_drop();
    QWidget root;
    vantoro::App app(&root);
    // Column layouts the user chose or accepted are remembered across runs, in the user's settings.
    app.remember_layouts_in(QSettings(QSettings::IniFormat, QSettings::UserScope, "Vantoro", "Vantoro").fileName());
    root.show();
    // The raw arguments, which QApplication has cleared of its own options: a file name is taken
    // as the bytes the system gave, not through a conversion that loses those that are not UTF-8.
    vantoro::load_from_command_line(app, argc, argv);
    return application.exec();
}
