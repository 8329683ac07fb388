#include "ui/about/about_tab.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/dialogs.h"
#include "ui/widgets/link_label.h"

#ifndef VANTORO_ABOUT_CREDIT
#error "VANTORO_ABOUT_CREDIT must be defined by the build"
#endif
#ifndef VANTORO_ABOUT_HOST
#error "VANTORO_ABOUT_HOST must be defined by the build"
#endif

namespace vantoro {

about_tab::about_tab(Dialogs& dialogs, QWidget* parent) : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(30, 30, 30, 30);
    page->setSpacing(0);

    lbl_title = new QLabel("Aplikasi Vantoro versi 2", this);
    lbl_title->setObjectName("lbl_about_title");
    lbl_title->setAccessibleName(lbl_title->text());
    lbl_title->setFont(QFont("Segoe UI", 14, QFont::Bold));

    lbl_credit = new QLabel(QString::fromUtf8(VANTORO_ABOUT_CREDIT), this);
    lbl_credit->setObjectName("lbl_about_credit");
    lbl_credit->setAccessibleName(lbl_credit->text());
    lbl_credit->setFont(QFont("Segoe UI", 10));

    const QString host = QString::fromUtf8(VANTORO_ABOUT_HOST);
    lbl_link = new link_label(host, this);
    lbl_link->setObjectName("lbl_about_link");
    lbl_link->setAccessibleName(host);
    lbl_link->setAccessibleDescription("Opens https://" + host + " in the web browser");
    QFont link_font("Segoe UI", 10);
    link_font.setUnderline(true);
    lbl_link->setFont(link_font);
    QPalette blue = lbl_link->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_link->setPalette(blue);
    lbl_link->setCursor(Qt::PointingHandCursor);
    // Each press hands the address over again; the outcome is not shown either way.
    connect(lbl_link, &link_label::pressed, this, [&dialogs, host] { dialogs.open_url(QUrl("https://" + host)); });

    page->addWidget(lbl_title, 0, Qt::AlignLeft);
    page->addSpacing(10);
    page->addWidget(lbl_credit, 0, Qt::AlignLeft);
    page->addSpacing(6);
    page->addWidget(lbl_link, 0, Qt::AlignLeft);
    page->addStretch(1);
}

}  // namespace vantoro
