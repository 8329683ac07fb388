#include "ui/statements/statements_tab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/logic/statement_rows.h"

namespace vantoro {

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent, QBoxLayout* row) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
}

}  // namespace

statements_tab::statements_tab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);

    auto* warning_row = new QHBoxLayout();
    lbl_currency_warning = new QLabel(this);
    lbl_currency_warning->setObjectName("lbl_currency_warning");
    lbl_currency_warning->setWordWrap(true);
    lbl_currency_warning->setStyleSheet("color: #9a5b00;");
    lbl_currency_warning->setVisible(false);
    warning_row->addWidget(lbl_currency_warning, 1);
    btn_rates = button("E&xchange rates\u2026", "btn_exchange_rates", this, warning_row);
    btn_rates->setEnabled(false);
    btn_rates->setVisible(false);
    layout->addLayout(warning_row);

    list = new QTableWidget(this);
    list->setObjectName("statements_list");
    list->setAccessibleName("Statements");
    list->setColumnCount(static_cast<int>(statement_list_headings().size()));
    QStringList headings;
    for (const std::string& h : statement_list_headings()) headings << QString::fromStdString(h);
    list->setHorizontalHeaderLabels(headings);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTabKeyNavigation(false);
    list->verticalHeader()->setVisible(false);
    list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list, 1);

    auto* buttons = new QHBoxLayout();
    btn_add = button("&Add statements\u2026", "btn_add_statements", this, buttons);
    btn_add_folder = button("Add a &folder\u2026", "btn_add_folder", this, buttons);
    btn_remove = button("&Remove", "btn_remove_statement", this, buttons);
    btn_read_again = button("Read a&gain", "btn_read_again", this, buttons);
    btn_read_again->setToolTip("Reads the chosen statement again, with the Delimiter and Encoding lists' choices.");
    btn_keep = button("&Keep", "btn_keep_statement", this, buttons);
    btn_keep->setToolTip("Counts a statement that was left out because its rows repeat another's.");
    buttons->addStretch(1);
    btn_open_set = button("&Open work set\u2026", "btn_open_work_set", this, buttons);
    btn_save_set = button("Sa&ve work set\u2026", "btn_save_work_set", this, buttons);
    layout->addLayout(buttons);

    auto* remembered = new QGroupBox("Remembered column layouts", this);
    auto* remembered_layout = new QHBoxLayout(remembered);
    layouts = new QListWidget(remembered);
    layouts->setObjectName("remembered_layouts");
    layouts->setAccessibleName("Remembered column layouts");
    layouts->setMaximumHeight(90);
    remembered_layout->addWidget(layouts, 1);
    btn_forget_layout = new QPushButton("Forget layout", remembered);
    btn_forget_layout->setObjectName("btn_forget_layout");
    remembered_layout->addWidget(btn_forget_layout, 0, Qt::AlignTop);
    layout->addWidget(remembered);

    connect(btn_add, &QPushButton::clicked, this, &statements_tab::add_requested);
    connect(btn_add_folder, &QPushButton::clicked, this, &statements_tab::add_folder_requested);
    connect(btn_remove, &QPushButton::clicked, this, [this] { emit remove_requested(current_statement()); });
    connect(btn_read_again, &QPushButton::clicked, this, [this] { emit read_again_requested(current_statement()); });
    connect(btn_keep, &QPushButton::clicked, this, [this] { emit keep_requested(current_statement()); });
    connect(btn_rates, &QPushButton::clicked, this, &statements_tab::rates_requested);
    connect(btn_open_set, &QPushButton::clicked, this, &statements_tab::open_work_set_requested);
    connect(btn_save_set, &QPushButton::clicked, this, &statements_tab::save_work_set_requested);
    connect(btn_forget_layout, &QPushButton::clicked, this, [this] {
        if (layouts->currentRow() >= 0) emit forget_layout_requested(layouts->currentRow());
    });
    connect(list, &QTableWidget::itemSelectionChanged, this, &statements_tab::update_buttons);
    connect(layouts, &QListWidget::itemSelectionChanged, this, &statements_tab::update_buttons);
    update_buttons();
}

void statements_tab::show_statements(const std::vector<statement_info>& statements,
                                      const currency_summary& currencies) {
    list->setRowCount(0);
    list->setRowCount(static_cast<int>(statements.size()));
    states_.clear();
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::vector<std::string> cells = statement_row_texts(statements, i);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[c]));
            if (c >= 2 && c <= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c >= 6 && c <= 7) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(QString::fromStdString(cells[c]));
            list->setItem(static_cast<int>(i), static_cast<int>(c), item);
        }
        states_.push_back(statements[i].status);
    }
    list->resizeColumnsToContents();
    has_statements_ = !statements.empty();
    const std::string warning = currency_warning(currencies);
    lbl_currency_warning->setText(QString::fromStdString(warning));
    lbl_currency_warning->setVisible(!warning.empty());
    // The rates matter only where royalties come in several currencies.
    const bool rates_apply = currencies.found.size() > 1 || currencies.converted_to.has_value();
    btn_rates->setEnabled(rates_apply);
    btn_rates->setVisible(rates_apply);
    update_buttons();
}

void statements_tab::show_layouts(const std::vector<column_choice>& remembered) {
    layouts->clear();
    for (const column_choice& layout : remembered) layouts->addItem(QString::fromStdString(layout_summary(layout)));
    update_buttons();
}

int statements_tab::current_statement() const {
    const QList<QTableWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? -1 : chosen.front()->row();
}

void statements_tab::select_statement(int index) {
    list->clearSelection();
    if (index >= 0 && index < list->rowCount()) list->selectRow(index);
}

void statements_tab::update_buttons() {
    const int row = current_statement();
    const bool chosen = row >= 0 && row < static_cast<int>(states_.size());
    btn_add->setEnabled(true);
    btn_add_folder->setEnabled(true);
    btn_remove->setEnabled(chosen);
    btn_read_again->setEnabled(chosen);
    btn_keep->setEnabled(chosen && states_[static_cast<std::size_t>(row)] == statement_info::state::overlapping);
    btn_save_set->setEnabled(has_statements_);
    btn_forget_layout->setEnabled(layouts->currentRow() >= 0 && !layouts->selectedItems().isEmpty());
}

}  // namespace vantoro
