// App's "About Me" tab: the program's name, the author credit and a link to the web site.
// The credit and the host are build settings (CMake cache variables VANTORO_ABOUT_CREDIT and
// VANTORO_ABOUT_HOST).
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/app.h"
#include "ui/link_label.h"

#ifndef VANTORO_ABOUT_CREDIT
#error "VANTORO_ABOUT_CREDIT must be defined by the build"
#endif
#ifndef VANTORO_ABOUT_HOST
#error "VANTORO_ABOUT_HOST must be defined by the build"
#endif

namespace vantoro {

void App::build_about_tab() {
    auto* page = new QVBoxLayout(tab_about);
    page->setContentsMargins(30, 30, 30, 30);
    page->setSpacing(0);

    lbl_about_title = new QLabel("Aplikasi Vantoro versi 2", tab_about);
    lbl_about_title->setObjectName("lbl_about_title");
    lbl_about_title->setAccessibleName(lbl_about_title->text());
    lbl_about_title->setFont(QFont("Segoe UI", 14, QFont::Bold));

    lbl_about_credit = new QLabel(QString::fromUtf8(VANTORO_ABOUT_CREDIT), tab_about);
    lbl_about_credit->setObjectName("lbl_about_credit");
    lbl_about_credit->setAccessibleName(lbl_about_credit->text());
    lbl_about_credit->setFont(QFont("Segoe UI", 10));

    const QString host = QString::fromUtf8(VANTORO_ABOUT_HOST);
    lbl_about_link = new link_label(host, tab_about);
    lbl_about_link->setObjectName("lbl_about_link");
    lbl_about_link->setAccessibleName(host);
    lbl_about_link->setAccessibleDescription("Opens https://" + host + " in the web browser");
    QFont link_font("Segoe UI", 10);
    link_font.setUnderline(true);
    lbl_about_link->setFont(link_font);
    QPalette blue = lbl_about_link->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_about_link->setPalette(blue);
    lbl_about_link->setCursor(Qt::PointingHandCursor);
    // Each press hands the address over again; the outcome is not shown either way.
    connect(lbl_about_link, &link_label::pressed, this, [this, host] { dialogs_.open_url(QUrl("https://" + host)); });

    page->addWidget(lbl_about_title, 0, Qt::AlignLeft);
    page->addSpacing(10);
    page->addWidget(lbl_about_credit, 0, Qt::AlignLeft);
    page->addSpacing(6);
    page->addWidget(lbl_about_link, 0, Qt::AlignLeft);
    page->addStretch(1);
}

}  // namespace vantoro
