// The "Statements" tab: one line per statement of the load (file, how it was read, rows kept and
// dropped, periods, currency, units, royalty, a note), the buttons that add, remove, read again
// and keep statements, the exchange rates, the work set, and the remembered column layouts. It
// only shows and asks: App loads what the buttons ask for.
#pragma once

#include <QWidget>

#include <vector>

#include "processing/load_options.h"
#include "processing/result_bundle.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vantoro {

class statements_tab : public QWidget {
    Q_OBJECT

public:
    explicit statements_tab(QWidget* parent);

    // The statements of the load just taken (empty: nothing loaded) and its currencies.
    void show_statements(const std::vector<statement_info>& statements, const currency_summary& currencies);
    // The remembered layouts, in the order App keeps them.
    void show_layouts(const std::vector<column_choice>& layouts);
    // The line chosen in the list, or -1.
    int current_statement() const;
    void select_statement(int index);

    QLabel* lbl_currency_warning = nullptr;
    QPushButton* btn_rates = nullptr;      // "Exchange rates…"
    QTableWidget* list = nullptr;
    QPushButton* btn_add = nullptr;        // "Add statements…"
    QPushButton* btn_add_folder = nullptr; // "Add a folder…"
    QPushButton* btn_remove = nullptr;     // "Remove"
    QPushButton* btn_read_again = nullptr; // "Read again"
    QPushButton* btn_keep = nullptr;       // "Keep"
    QPushButton* btn_open_set = nullptr;   // "Open work set…"
    QPushButton* btn_save_set = nullptr;   // "Save work set…"
    QListWidget* layouts = nullptr;
    QPushButton* btn_forget_layout = nullptr;  // "Forget layout"

signals:
    void add_requested();
    void add_folder_requested();
    void remove_requested(int statement);
    void read_again_requested(int statement);
    void keep_requested(int statement);
    void rates_requested();
    void open_work_set_requested();
    void save_work_set_requested();
    void forget_layout_requested(int layout);

private:
    void update_buttons();
    std::vector<statement_info::state> states_;
    bool has_statements_ = false;
};

}  // namespace vantoro
