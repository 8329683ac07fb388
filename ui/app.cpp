// App: the window, its top bar, and the tabs wired to it.
#include "ui/app.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "ui/about/about_tab.h"
#include "ui/drag_and_drop.h"
#include "ui/file_names.h"
#include "ui/insights/insights_panel.h"
#include "ui/keyboard_shortcuts.h"
#include "ui/logic/drop_path.h"
#include "ui/simulator/simulator_tab.h"
#include "ui/tables/row_filter.h"
#include "ui/tables/table_tab.h"
#include "ui/top_bar/delimiter_picker.h"
#include "ui/top_bar/encoding_picker.h"
#include "ui/top_bar/sheet_picker.h"
#include "ui/widgets/accessible_label.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/file_drop_label.h"
#include "ui/widgets/link_label.h"

namespace vantoro {

App::App(QWidget* root_window, Dialogs& dialogs, std::ostream& out)
    : QObject(root_window), root(root_window), dialogs_(dialogs), out_(out) {
    root->setWindowTitle("Vantoro");
    // Within the screen, whatever its size.
    const QSize room = root->screen()->availableGeometry().size();
    root->resize(std::min(1200, room.width()), std::min(720, room.height()));
    root->setAccessibleName("Vantoro");

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    build_top_bar();
    build_tabs();

    tree_summary = summary_tab_->view;
    tree_region = region_tab_->view;
    tree_raw = raw_tab_->view;
    tree_detail_ext = detail_ext_tab_->view;
    const std::pair<QTableView*, const char*> views[] = {{tree_summary, "tree_summary"},
                                                         {tree_region, "tree_region"},
                                                         {tree_raw, "tree_raw"},
                                                         {tree_detail_ext, "tree_detail_ext"}};
    for (auto [tree, name] : views) tree->setObjectName(name);

    build_simulator();
    build_statements_tab();
    build_insights_tab();
    build_row_filters();
    build_about_tab();
    install_keyboard_shortcuts(*this);
}

void App::build_top_bar() {
    auto* top_bar = new QFrame(root);
    top_bar->setObjectName("top_bar");
    auto* bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(0);

    btn_load = new QPushButton("\U0001F4C2 &Load CSV", top_bar);
    btn_load->setObjectName("btn_load");
    btn_load->setAccessibleName("Load CSV");
    connect(btn_load, &QPushButton::clicked, this, [this] { load_csv(); });

    // The status asks for the same room whatever its text and takes what the bar has to spare (a
    // long file name shows cut in the middle, whole in its tooltip and to screen readers):
    // nothing beside it moves and the window never widens for it.
    auto* status = new elided_label("No file loaded", top_bar);
    status->set_preferred_width(status->fontMetrics().averageCharWidth() * 40);
    // A bar short of room takes it from the status down to a few words.
    status->setMinimumWidth(status->fontMetrics().averageCharWidth() * 12);
    lbl_info = status;
    lbl_info->setObjectName("lbl_info");
    make_content_label(lbl_info, "Status");
    QPalette blue = lbl_info->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_info->setPalette(blue);

    btn_export = new QPushButton("\U0001F4BE &Export Excel", top_bar);
    btn_export->setObjectName("btn_export");
    btn_export->setAccessibleName("Export Excel");
    btn_export->setEnabled(false);
    connect(btn_export, &QPushButton::clicked, this, [this] { export_excel(); });

    bar->addSpacing(4);
    bar->addWidget(btn_load);
    bar->addSpacing(4 + 8);
    bar->addWidget(lbl_info, 1);
    bar->addSpacing(8);
    delimiter_choice = new delimiter_picker(top_bar);
    cmb_delimiter = delimiter_choice->list();
    connect(delimiter_choice, &delimiter_picker::choice_changed, this,
            [this](std::optional<char32_t> delimiter) { chosen_delimiter_ = delimiter; });
    bar->addWidget(delimiter_choice);
    bar->addSpacing(12);

    encoding_choice = new encoding_picker(top_bar);
    cmb_encoding = encoding_choice->list();
    connect(encoding_choice, &encoding_picker::choice_changed, this,
            [this](std::optional<text_encoding> encoding) { chosen_encoding_ = encoding; });
    bar->addWidget(encoding_choice);
    bar->addSpacing(12);

    sheet_choice = new sheet_picker(top_bar);
    cmb_sheet = sheet_choice->list();
    connect(sheet_choice, &sheet_picker::sheet_chosen, this, [this](const QString& name) { _read_sheet(name); });
    bar->addWidget(sheet_choice);

    btn_columns = new QPushButton(top_bar);
    btn_columns->setObjectName("btn_columns");
    btn_columns->setAccessibleName("Columns");
    btn_columns->setToolTip("Choose which column of the loaded report holds each value, and load it again.");
    // With its menu attached (a choice in force) a press opens the menu rather than clicking.
    connect(btn_columns, &QPushButton::clicked, this, [this] {
        if (!btn_columns->menu()) choose_columns();
    });
    columns_menu = new QMenu(btn_columns);
    columns_menu->setObjectName("menu_columns");
    columns_menu->setAccessibleName("Columns");
    act_choose_columns = columns_menu->addAction("&Choose columns\u2026", this, [this] { choose_columns(); });
    act_choose_columns->setObjectName("act_choose_columns");
    act_detected_columns = columns_menu->addAction("Use &detected columns", this, [this] { use_detected_columns(); });
    act_detected_columns->setObjectName("act_detected_columns");
    act_detected_columns->setToolTip("Later loads find their columns themselves again; the loaded report stays.");
    // As wide as its wider text (with the menu's arrow), so that the lists beside it never move
    // when a column choice comes into force or goes.
    int columns_width = 0;
    for (bool chosen : {true, false}) {
        btn_columns->setText(chosen ? "&Columns: chosen" : "&Columns\u2026");
        btn_columns->setMenu(chosen ? columns_menu : nullptr);
        columns_width = std::max(columns_width, btn_columns->sizeHint().width());
    }
    btn_columns->setFixedWidth(columns_width);
    bar->addWidget(btn_columns);
    _show_column_choice_state();

    bar->addSpacing(12);
    bar->addWidget(btn_export);
    bar->addSpacing(4);

    // Tab walks the bar as it is shown, left to right.
    QWidget* const bar_order[] = {btn_load, cmb_delimiter, delimiter_choice->other_edit(), cmb_encoding, cmb_sheet,
                                  btn_columns, btn_export};
    for (std::size_t i = 1; i < std::size(bar_order); ++i) QWidget::setTabOrder(bar_order[i - 1], bar_order[i]);
    root->layout()->addWidget(top_bar);

    // The Delimiter list's line, under the bar and as wide as the window: the entry for "Other…"
    // while that is chosen, and the note, so that a note of several parts or the refusal of a
    // typed delimiter reads whole and the entry coming and going moves nothing on the bar. The
    // line keeps its height while empty, so nothing below it moves when a note comes or goes.
    QLabel* note = delimiter_choice->note();
    QLineEdit* other = delimiter_choice->other_edit();
    auto* note_row = new QHBoxLayout;
    note_row->setContentsMargins(12, 0, 12, 2);
    note_row->setSpacing(6);
    note_row->addWidget(other);
    note_row->addWidget(note, 1);
    const int line_height = std::max(note->fontMetrics().height(), other->sizeHint().height());
    note->setFixedHeight(line_height);
    static_cast<QVBoxLayout*>(root->layout())->addLayout(note_row);

    // The drop label: a ridge-bordered target across the window's width.
    drop_label = new file_drop_label("\u27A1\uFE0F Drop CSV file here", root);
    drop_label->setObjectName("drop_label");
    drop_label->setAccessibleName("Drop CSV file here");
    drop_label->setFrameStyle(QFrame::Box | QFrame::Raised);
    drop_label->setLineWidth(1);
    drop_label->setMidLineWidth(1);
    drop_label->setAlignment(Qt::AlignCenter);
    drop_label->setMargin(4);
    drop_label->setAcceptDrops(DND_AVAILABLE);
    if (DND_AVAILABLE) {
        connect(drop_label, &file_drop_label::files_dropped, this, [this](const QStringList& paths) {
            std::vector<std::string> items;
            for (const QString& p : paths) items.push_back(path_bytes(p));
            drop_csv(join_drop_list(items));
        });
    }
    auto* drop_row = new QHBoxLayout;
    drop_row->setContentsMargins(10, 6, 10, 6);
    drop_row->addWidget(drop_label);
    static_cast<QVBoxLayout*>(root->layout())->addLayout(drop_row);
}

// The tab widget with the four table tabs; build_simulator, build_insights_tab and
// build_about_tab add the other three after them.
void App::build_tabs() {
    tab_control = new QTabWidget(root);
    tab_control->setObjectName("tab_control");
    tab_control->setAccessibleName("Report tabs");
    summary_tab_ = add_table_tab("tab_summary", "Store Summary", view_row_limit);
    region_tab_ = add_table_tab("tab_region", "Region Summary", view_row_limit);
    raw_tab_ = add_table_tab("tab_raw", "Raw Preview", raw_preview_row_limit);
    detail_ext_tab_ = add_table_tab("tab_detail_ext", "Detail Store", view_row_limit);
    tab_summary = summary_tab_;
    tab_region = region_tab_;
    tab_raw = raw_tab_;
    tab_detail_ext = detail_ext_tab_;
    auto* tabs_row = new QHBoxLayout;
    tabs_row->setContentsMargins(8, 6, 8, 6);
    tabs_row->addWidget(tab_control);
    static_cast<QVBoxLayout*>(root->layout())->addLayout(tabs_row, 1);
}

void App::add_tab(QWidget* page, const char* object_name, const QString& title) {
    page->setObjectName(object_name);
    page->setAccessibleName(title);
    tab_control->addTab(page, title);
}

table_tab* App::add_table_tab(const char* object_name, const QString& title, std::size_t filter_limit) {
    auto* tab = new table_tab(title, view_row_limit, filter_limit, out_, tab_control);
    add_tab(tab, object_name, title);
    return tab;
}

void App::build_simulator() {
    simulator_tab_ = new simulator_tab(
        dialogs_, out_, [this]() -> const report_table* { return result ? &result->detail_ext : nullptr; },
        tab_control);
    add_tab(simulator_tab_, "tab_simulator", "Calc Simulator");
    tab_simulator = simulator_tab_;
    sim_store = simulator_tab_->store_list;
    sim_type = simulator_tab_->type_list;
    sim_region = simulator_tab_->region_list;
    sim_units = simulator_tab_->units_field;
    sim_rate = simulator_tab_->rate_list;
    btn_calculate = simulator_tab_->btn_calculate;
    lbl_result = simulator_tab_->lbl_result;
}

void App::build_insights_tab() {
    tab_insights = new QWidget(tab_control);
    add_tab(tab_insights, "tab_insights", "Insights");
    auto* layout = new QVBoxLayout(tab_insights);
    layout->setContentsMargins(0, 0, 0, 0);
    insights = new insights_panel(dialogs_, tab_insights);
    layout->addWidget(insights);
}

void App::build_row_filters() {
    const std::tuple<table_tab*, row_filter**, const char*> filters[] = {
        {summary_tab_, &filter_summary, "filter_summary"},
        {region_tab_, &filter_region, "filter_region"},
        {raw_tab_, &filter_raw, "filter_raw"},
        {detail_ext_tab_, &filter_detail_ext, "filter_detail_ext"}};
    for (auto [tab, member, name] : filters) {
        row_filter* filter = tab->filter;
        filter->setObjectName(name);
        filter->field->setObjectName(QString(name) + "_text");
        filter->lbl_count->setObjectName(QString(name) + "_count");
        *member = filter;
    }

    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), root);
    find->setObjectName("shortcut_filter");
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        QWidget* page = tab_control->currentWidget();
        for (row_filter* filter : {filter_summary, filter_region, filter_raw, filter_detail_ext})
            if (filter->parentWidget() == page) filter->focus_field();
    });
}

void App::build_about_tab() {
    about_tab_ = new about_tab(dialogs_, tab_control);
    add_tab(about_tab_, "tab_about", "About Me");
    tab_about = about_tab_;
    lbl_about_title = about_tab_->lbl_title;
    lbl_about_credit = about_tab_->lbl_credit;
    lbl_about_link = about_tab_->lbl_link;
}

}  // namespace vantoro
