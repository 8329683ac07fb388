#include "ui/insights/insights_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/widgets/accessible_label.h"
#include "ui/insights/chart_builders.h"
#include "ui/insights/chart_panel.h"
#include "ui/insights/text_table_model.h"

namespace vantoro {

namespace {

// Where a line's entry keeps its check and its position in that check.
constexpr int group_role = Qt::UserRole;
constexpr int line_role = Qt::UserRole + 1;

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

insights_panel::insights_panel(Dialogs& dialogs, QWidget* parent) : QWidget(parent) {
    setObjectName("insights_panel");
    setAccessibleName("Insights");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    tabs = new QTabWidget(this);
    tabs->setObjectName("tabs_insights");
    tabs->setAccessibleName("Insights");
    tabs->setDocumentMode(true);
    periods = new chart_panel("By sales period", "periods", dialogs, tabs);
    stores = new chart_panel("Stores", "stores", dialogs, tabs);
    regions = new chart_panel("Regions", "regions", dialogs, tabs);
    tabs->addTab(periods, "By sales period");
    tabs->addTab(stores, "Stores");
    tabs->addTab(regions, "Regions");
    statements = new chart_panel("By statement", "statements", dialogs, tabs);
    statements->hide();

    checks_page = new QWidget(tabs);
    checks_page->setObjectName("checks_panel");
    checks_page->setAccessibleName("Data checks");
    auto* checks_layout = new QVBoxLayout(checks_page);
    checks_layout->setContentsMargins(6, 6, 6, 6);
    auto* split = new QSplitter(Qt::Horizontal, checks_page);
    split->setObjectName("checks_split");
    split->setChildrenCollapsible(false);

    tree_checks = new QTreeWidget(split);
    tree_checks->setObjectName("tree_checks");
    tree_checks->setAccessibleName("Data checks");
    tree_checks->setAccessibleDescription(
        "Each check with how many rows it concerns, and below it the file lines of its first rows; "
        "Enter on a line shows that row.");
    tree_checks->setColumnCount(2);
    // A check's row gives its count; a line's row, what is suspect about it.
    tree_checks->setHeaderLabels({"Check", "Rows / detail"});
    tree_checks->header()->setStretchLastSection(true);
    tree_checks->setColumnWidth(0, 360);
    tree_checks->setUniformRowHeights(true);
    connect(tree_checks, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { on_check_item(item); });
    connect(tree_checks, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { on_check_item(item); });

    auto* row_pane = new QWidget(split);
    row_pane->setObjectName("check_row_pane");
    auto* row_layout = new QVBoxLayout(row_pane);
    row_layout->setContentsMargins(6, 0, 0, 0);
    lbl_check_row = new QLabel(row_pane);
    lbl_check_row->setObjectName("lbl_check_row");
    make_content_label(lbl_check_row, "Row of the data check");
    lbl_check_row->setWordWrap(true);
    table_check_row = new QTableView(row_pane);
    table_check_row->setObjectName("table_check_row");
    table_check_row->setAccessibleName("Row cells");
    row_model_ = new text_table_model(table_check_row);
    row_model_->numbers_after_first = false;
    table_check_row->setModel(row_model_);
    table_check_row->verticalHeader()->hide();
    table_check_row->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_check_row->horizontalHeader()->setStretchLastSection(true);
    table_check_row->horizontalHeader()->setDefaultSectionSize(180);
    row_layout->addWidget(lbl_check_row);
    row_layout->addWidget(table_check_row, 1);
    split->addWidget(tree_checks);
    split->addWidget(row_pane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    checks_layout->addWidget(split);
    tabs->addTab(checks_page, "Data checks");

    layout->addWidget(tabs);
    show_nothing();
}

void insights_panel::show_nothing() {
    view_.reset();
    cleaned_ = nullptr;
    row_lines_ = nullptr;
    const QString text = "Load a report to see its insights.";
    periods->show_empty(text);
    stores->show_empty(text);
    regions->show_empty(text);
    show_statement_tab(false);
    tree_checks->clear();
    row_model_->set_table(nullptr);
    lbl_check_row->setText("Load a report to see its data checks.");
}

void insights_panel::show_insights(std::shared_ptr<const insights_view> view, const report_table* cleaned,
                                   const std::vector<std::uint32_t>* row_lines) {
    view_ = std::move(view);
    cleaned_ = cleaned;
    row_lines_ = row_lines;
    const insights_view& v = *view_;

    if (v.periods.categories.empty()) {
        periods->show_empty(qs(v.periods.description));
    } else {
        periods->show_chart([view = view_] { return make_period_chart(view->periods); },
                            std::shared_ptr<const text_table>(view_, &v.periods.table), qs(v.periods.description),
                            qs(v.periods.note));
    }
    const std::pair<chart_panel*, const share_chart*> shares[] = {{stores, &v.stores}, {regions, &v.regions}};
    for (auto [panel, data] : shares) {
        if (data->categories.empty()) {
            panel->show_empty(qs(data->description));
            continue;
        }
        const QString title = panel == stores ? "Stores with the largest royalty" : "Regions with the largest royalty";
        panel->show_chart([view = view_, data, title] { return make_share_chart(*data, title); },
                          std::shared_ptr<const text_table>(view_, &data->table), qs(data->description), QString());
    }
    show_statement_tab(!v.statements.categories.empty());
    if (!v.statements.categories.empty())
        statements->show_chart(
            [view = view_] { return make_share_chart(view->statements, "Royalty and units per statement"); },
            std::shared_ptr<const text_table>(view_, &v.statements.table), qs(v.statements.description), QString());
    show_checks();
}

void insights_panel::show_statement_tab(bool shown) {
    const int at = tabs->indexOf(statements);
    if (shown && at < 0) tabs->insertTab(tabs->indexOf(regions) + 1, statements, "By statement");
    if (!shown && at >= 0) tabs->removeTab(at);
}

void insights_panel::show_checks() {
    tree_checks->clear();
    row_model_->set_table(nullptr);
    const auto& checks = view_->checks;
    if (checks.empty()) {
        lbl_check_row->setText("No data checks were made for this report.");
        return;
    }
    QList<QTreeWidgetItem*> items;
    std::size_t concerned = 0;
    for (std::size_t g = 0; g < checks.size(); ++g) {
        const check_group& group = checks[g];
        concerned += group.count;
        auto* item = new QTreeWidgetItem({qs(group.title), QString::number(group.count)});
        item->setData(1, Qt::TextAlignmentRole, QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)));
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            const check_line& line = group.lines[i];
            const QString where = line.place.empty() ? QString("Line %1").arg(line.line) : qs(line.place);
            auto* child = new QTreeWidgetItem(item, {where, qs(line.detail)});
            child->setData(0, group_role, QVariant::fromValue(static_cast<qulonglong>(g)));
            child->setData(0, line_role, QVariant::fromValue(static_cast<qulonglong>(i)));
            child->setToolTip(1, qs(line.detail));
        }
        if (group.count > group.lines.size() && !group.lines.empty())
            item->setToolTip(0, QString("The first %1 rows are listed.").arg(group.lines.size()));
        items.append(item);
    }
    tree_checks->addTopLevelItems(items);
    lbl_check_row->setText(concerned == 0 ? "No row needs a second look."
                                          : "Choose a line (click or Enter) to see that row.");
}

void insights_panel::on_check_item(QTreeWidgetItem* item) {
    if (!item || !item->parent()) return;  // a check's own entry, not a line
    show_check_line(item->data(0, group_role).toULongLong(), item->data(0, line_role).toULongLong());
}

void insights_panel::show_check_line(std::size_t group_index, std::size_t index) {
    if (!view_ || group_index >= view_->checks.size()) return;
    const check_group& group = view_->checks[group_index];
    if (index >= group.lines.size()) return;
    const check_line& line = group.lines[index];
    const QString head = line.place.empty() ? QString("Line %1").arg(line.line) : qs(line.place);
    const QString detail = qs(line.detail);

    std::optional<std::size_t> row;
    if (group.kind != "dropped" && cleaned_ && row_lines_) row = row_at_line(*row_lines_, line.line);
    if (!row) {
        row_model_->set_table(nullptr);
        const QString why = group.kind == "dropped" ? "This row was dropped, so it is not among the cleaned rows."
                                                    : "This line is not among the cleaned rows.";
        lbl_check_row->setText(head + ": " + detail + "\n" + why);
        return;
    }
    auto cells = std::make_shared<text_table>();
    cells->headings = {"Column", "Value"};
    for (auto& [name, text] : row_cells(*cleaned_, *row)) cells->rows.push_back({std::move(name), std::move(text)});
    row_model_->set_table(std::move(cells));
    lbl_check_row->setText(detail.isEmpty() ? head : head + ": " + detail);
}

}  // namespace vantoro
