// The "About Me" tab: the program's name, the author credit and a link to the web site. The
// credit and the host are build settings (CMake cache variables VANTORO_ABOUT_CREDIT and
// VANTORO_ABOUT_HOST).
#pragma once

#include <QWidget>

class QLabel;

namespace vantoro {

class Dialogs;
class link_label;

class about_tab : public QWidget {
    Q_OBJECT

public:
    // A press on the link opens https://<host> through `dialogs`.
    about_tab(Dialogs& dialogs, QWidget* parent);

    QLabel* lbl_title = nullptr;   // "Aplikasi Vantoro versi 2"
    QLabel* lbl_credit = nullptr;  // the author credit
    link_label* lbl_link = nullptr;  // the web site's host
};

}  // namespace vantoro
