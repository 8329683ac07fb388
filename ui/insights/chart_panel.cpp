#include "ui/insights/chart_panel.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/widgets/accessible_label.h"
#include "ui/dialogs.h"
#include "ui/export_messages.h"
#include "ui/file_names.h"
#include "ui/insights/text_table_model.h"

namespace vantoro {

chart_panel::chart_panel(const QString& title, const QString& name, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), title_(title), dialogs_(dialogs) {
    setObjectName(name + "_panel");
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* buttons = new QHBoxLayout;
    btn_table = new QPushButton("Show as table", this);
    btn_table->setObjectName(name + "_show_table");
    btn_table->setAccessibleName("Show as table");
    btn_table->setCheckable(true);
    btn_table->setToolTip("The chart's numbers as a table.");
    connect(btn_table, &QPushButton::toggled, this, [this](bool on) { show_table(on); });

    btn_save = new QPushButton("Save as\u2026", this);
    btn_save->setObjectName(name + "_save");
    btn_save->setAccessibleName("Save as");
    btn_save->setAccessibleDescription("Saves the " + title + " chart as a PNG image, an SVG image or a PDF document.");
    save_menu = new QMenu(btn_save);
    save_menu->setObjectName(name + "_save_menu");
    save_menu->setAccessibleName("Save as");
    const std::pair<const char*, chart_format> formats[] = {{"PNG image\u2026", chart_format::png},
                                                            {"SVG image\u2026", chart_format::svg},
                                                            {"PDF document\u2026", chart_format::pdf}};
    for (auto [label, format] : formats) {
        QAction* action = save_menu->addAction(QString::fromUtf8(label), this, [this, f = format] { save_with_dialog(f); });
        action->setObjectName(name + "_save_" + format_suffix(format));
    }
    btn_save->setMenu(save_menu);

    btn_copy = new QPushButton("Copy image", this);
    btn_copy->setObjectName(name + "_copy");
    btn_copy->setAccessibleName("Copy image");
    btn_copy->setToolTip("Copies the chart to the clipboard as an image.");
    connect(btn_copy, &QPushButton::clicked, this, [this] { copy_image(); });

    buttons->addWidget(btn_table);
    buttons->addWidget(btn_save);
    buttons->addWidget(btn_copy);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    lbl_note = new QLabel(this);
    lbl_note->setObjectName(name + "_note");
    lbl_note->setAccessibleName("Note");
    lbl_note->setTextFormat(Qt::PlainText);
    lbl_note->setWordWrap(true);
    lbl_note->hide();
    layout->addWidget(lbl_note);

    stack_ = new QStackedWidget(this);
    chart_view = new QChartView(stack_);
    chart_view->setObjectName(name + "_chart");
    chart_view->setAccessibleName(title + " chart");
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setFocusPolicy(Qt::TabFocus);
    // A graphics view takes drops by default; only the drop label does here.
    chart_view->setAcceptDrops(false);
    chart_view->viewport()->setAcceptDrops(false);

    table_view = new QTableView(stack_);
    table_view->setObjectName(name + "_table");
    table_view->setAccessibleName(title + " table");
    table_model_ = new text_table_model(table_view);
    table_view->setModel(table_model_);
    table_view->verticalHeader()->hide();
    table_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_view->setWordWrap(false);
    table_view->horizontalHeader()->setDefaultSectionSize(140);

    lbl_empty = new QLabel(stack_);
    lbl_empty->setObjectName(name + "_empty");
    make_content_label(lbl_empty, title);
    lbl_empty->setAlignment(Qt::AlignCenter);
    lbl_empty->setWordWrap(true);

    stack_->addWidget(chart_view);
    stack_->addWidget(table_view);
    stack_->addWidget(lbl_empty);
    layout->addWidget(stack_, 1);
    show_empty("Load a report to see its insights.");
}

void chart_panel::replace_chart(QChart* chart) {
    QChart* old = chart_view->chart();
    chart_view->setChart(chart);
    // A view keeps a chart it was given until another one replaces it; then it is ours to delete.
    delete old;
}

void chart_panel::draw_due_chart() {
    if (!chart_due_) return;
    chart_due_ = false;
    replace_chart(make_());
}

void chart_panel::showEvent(QShowEvent* event) {
    draw_due_chart();
    QWidget::showEvent(event);
}

void chart_panel::set_actions_enabled(bool enabled) {
    btn_table->setEnabled(enabled);
    btn_save->setEnabled(enabled);
    btn_copy->setEnabled(enabled);
}

void chart_panel::show_chart(chart_maker make, std::shared_ptr<const text_table> table, const QString& description,
                             const QString& note) {
    make_ = std::move(make);
    description_ = description;
    // A panel out of sight draws its chart when it comes into view (showEvent): a load spends
    // no time on the window's thread drawing charts of a tab nobody has opened yet.
    chart_due_ = true;
    if (isVisible()) draw_due_chart();
    const QString full = note.isEmpty() ? description : description + " " + note;
    chart_view->setAccessibleDescription(full);
    chart_view->setToolTip(full);
    table_view->setAccessibleDescription(full);
    table_model_->set_table(std::move(table));
    lbl_note->setText(note.isEmpty() ? QString() : "Note: " + note);
    lbl_note->setVisible(!note.isEmpty());
    set_actions_enabled(true);
    show_table(btn_table->isChecked());
}

void chart_panel::show_empty(const QString& text) {
    make_ = nullptr;
    description_ = text;
    chart_due_ = false;
    replace_chart(new QChart);
    chart_view->setAccessibleDescription(text);
    table_view->setAccessibleDescription(text);
    table_model_->set_table(nullptr);
    lbl_empty->setText(text);
    lbl_note->clear();
    lbl_note->hide();
    set_actions_enabled(false);
    stack_->setCurrentWidget(lbl_empty);
}

void chart_panel::show_table(bool table) {
    if (btn_table->isChecked() != table) {
        btn_table->setChecked(table);  // comes back here through toggled
        return;
    }
    btn_table->setText(table ? "Show as chart" : "Show as table");
    btn_table->setAccessibleName(table ? "Show as chart" : "Show as table");
    if (!make_) return;
    stack_->setCurrentWidget(table ? static_cast<QWidget*>(table_view) : chart_view);
}

QString chart_panel::save(const QString& path, chart_format format) const {
    if (!make_) return "There is no chart to save.";
    return write_whole_file(path_bytes(path), chart_file(make_(), format, title_, description_));
}

QImage chart_panel::image() const { return make_ ? chart_image(make_()) : QImage(); }

void chart_panel::save_with_dialog(chart_format format) {
    if (!make_) return;
    const QString suffix = format_suffix(format);
    const std::optional<QString> path = dialogs_.save_chart_file(window(), title_.toLower().replace(' ', '-'), suffix);
    if (!path || path->isEmpty()) return;
    const QString failure = save(*path, format);
    if (!failure.isEmpty())
        dialogs_.message(window(), severity::error, "Error saving chart", export_failed_text(shown_path(*path), failure));
}

void chart_panel::copy_image() const {
    if (!make_) return;
    QGuiApplication::clipboard()->setImage(image());
}

}  // namespace vantoro
