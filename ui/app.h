// App: the one window of Vantoro. It owns the loaded report and the loading, builds the top bar
// and hands the report to the tabs, each a widget of its own: table_tab (ui/tables/: Store
// Summary, Region Summary, Raw Preview, Detail Store), simulator_tab (ui/simulator/: Calc
// Simulator), insights_panel (ui/insights/: Insights) and about_tab (ui/about/: About Me). The
// members and handlers below named after the tabs' widgets point into those classes and call them.
// The definitions: app.cpp (the window, its top bar and the wiring of the tabs), app_tabs.cpp (the
// handlers that show the report in the tabs), app_loading.cpp (loading a report and the column
// choice), app_export.cpp (export button).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/logic/display_text.h"
#include "processing/load_options.h"
#include "processing/result_bundle.h"
#include "processing/statements/statement_set.h"
#include "ui/dialogs.h"

class QComboBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace vantoro {

class about_tab;
struct background_settings;
class delimiter_picker;
class encoding_picker;
class sheet_picker;
struct prepared_load;
class file_drop_label;
class insights_panel;
class link_label;
class row_filter;
class simulator_tab;
class statements_tab;
class table_tab;

class App : public QObject {
    Q_OBJECT

public:
    // Builds every widget on `root` (the top-level window). Dialogs and the browser go through
    // `dialogs`; the diagnostic lines ("STORE: ", "ROWS: ", "Sort error: ") go to `out`.
    explicit App(QWidget* root, Dialogs& dialogs = default_dialogs(), std::ostream& out = std::cout);

    // --- Loading (app_loading.cpp) ---
    void load_csv();
    // `dropped` is the dropped files as one text in list notation (see ui/logic/drop_path.h).
    void drop_csv(const std::string& dropped);
    // Loads the report on a worker thread behind a progress dialog and returns once the load has
    // ended: everything it makes is taken over together, or, on a failure or Cancel, nothing.
    // The report is read with the Delimiter and Encoding lists' choices and the column choice in
    // force. When its columns are not found, the "Choose columns" dialog asks for them; OK loads
    // again with the answer (kept for later reports with the same headers), Cancel fails the load
    // as without the dialog.
    void load_csv_from_path(const std::string& file_path);
    // The "Columns…" button: the "Choose columns" dialog for the loaded report, filled with the
    // columns it was read with; OK loads it again with the answer, which is kept in force.
    void choose_columns();
    // Drops the column choice in force; later loads find their columns themselves again. The
    // loaded report stays as it is.
    void use_detected_columns();

    // --- Statements (app_statements.cpp; the tab is ui/statements/statements_tab) ---
    // Loads `paths` as one report, each statement read on its own terms (the Delimiter and
    // Encoding lists' choices and the column choice in force apply to each), replacing what is
    // loaded. One path loads as load_csv_from_path does.
    void load_statements(const std::vector<std::string>& paths);
    // Adds `paths` to the loaded statements and loads them all again as one report.
    void add_statements(const std::vector<std::string>& paths);
    // The statement files directly in `folder` (.csv, .tsv, .txt and the workbooks .xlsx, .xlsm,
    // .ods, .xls, in any letter case; no hidden files, no subfolders), in name order; loaded
    // (replacing or added).
    void load_folder(const std::string& folder, bool add);
    static std::vector<std::string> statement_files_in(const std::string& folder);
    // The Statements tab's buttons.
    void add_statements_dialog();
    void add_folder_dialog();
    void remove_statement(int index);
    // Reads statement `index` again with the Delimiter and Encoding lists' choices.
    void read_statement_again(int index);
    void keep_statement(int index);
    void ask_exchange_rates();
    void open_work_set(const std::string& path);
    void open_work_set_dialog();
    void save_work_set_dialog();
    void forget_layout(int index);
    // From now on the remembered column layouts live in the settings file `path` (INI), starting
    // with those it holds. Without it they last as long as the window.
    void remember_layouts_in(const QString& path);
    const std::vector<column_choice>& remembered_layouts() const { return layouts_; }
    // The statements of the loaded report as they are read (paths, settings, kept repeats).
    const std::vector<statement_request>& loaded_statements() const { return statement_set_; }

    // --- Table views (app_tabs.cpp; the views are those of the table tabs, ui/tables/) ---
    // A view as the table tabs show their tables in, on `parent`.
    QTableView* _make_tree(QWidget* parent);
    // Shows the first view_row_limit rows of `df` (its text storage shared, not copied) in the
    // table tab's view `tree`.
    void _populate_tree(QTableView* tree, report_table df);
    void _treeview_sort_column(QTableView* tree, int col, bool reverse);
    void show_summary();
    void show_region();
    void show_detail_ext();
    void show_raw_preview();

    // --- Rate calculator (app.cpp builds it, app_tabs.cpp the rest; ui/simulator/) ---
    void build_simulator();
    void populate_simulator_options();
    void on_sim_store_change();
    void calculate_simulator();

    // --- Filter fields of the table views (app.cpp) ---
    // Names the field above each view; Ctrl+F goes to the current tab's field.
    void build_row_filters();

    // --- Insights tab (app.cpp) ---
    void build_insights_tab();

    // --- About tab (app.cpp; ui/about/) ---
    void build_about_tab();

    // --- Export (app_export.cpp) ---
    void export_excel();

    // --- State ---
    QWidget* root;
    std::optional<result_bundle> result;   // the last successful load
    const report_table* data = nullptr;     // its df_cleaned table

    // --- Top bar ---
    QPushButton* btn_load = nullptr;
    QLabel* lbl_info = nullptr;
    QPushButton* btn_export = nullptr;
    file_drop_label* drop_label = nullptr;
    QComboBox* cmb_delimiter = nullptr;            // "Delimiter": Auto or the user's choice
    delimiter_picker* delimiter_choice = nullptr;  // that list with its "Other…" entry and note
    QComboBox* cmb_encoding = nullptr;             // "Encoding": Auto or the user's choice
    encoding_picker* encoding_choice = nullptr;    // that list with its label
    QComboBox* cmb_sheet = nullptr;                // "Sheet": the loaded workbook's sheet read
    sheet_picker* sheet_choice = nullptr;          // that list with its label; shown for workbooks
    // "Columns…" opens the column dialog for the loaded report. While a column choice is in force
    // it reads "Columns: chosen" and opens a menu of two actions instead: the dialog, or
    // dropping the choice.
    QPushButton* btn_columns = nullptr;
    QMenu* columns_menu = nullptr;
    QAction* act_choose_columns = nullptr;    // "Choose columns…"
    QAction* act_detected_columns = nullptr;  // "Use detected columns"

    // --- Tabs ---
    // The pages: table_tab for the first four, simulator_tab, a page holding the insights_panel,
    // about_tab.
    QTabWidget* tab_control = nullptr;
    QWidget* tab_summary = nullptr;
    QWidget* tab_region = nullptr;
    QWidget* tab_raw = nullptr;
    QWidget* tab_detail_ext = nullptr;
    QWidget* tab_simulator = nullptr;
    QWidget* tab_statements = nullptr;
    QWidget* tab_insights = nullptr;
    QWidget* tab_about = nullptr;

    // --- Table views: each table tab's view and filter field ---
    QTableView* tree_summary = nullptr;
    QTableView* tree_region = nullptr;
    QTableView* tree_raw = nullptr;
    QTableView* tree_detail_ext = nullptr;
    // Their filter fields, over every row of the view's table.
    row_filter* filter_summary = nullptr;
    row_filter* filter_region = nullptr;
    row_filter* filter_raw = nullptr;
    row_filter* filter_detail_ext = nullptr;

    // --- Rate calculator: the simulator_tab's widgets ---
    QComboBox* sim_store = nullptr;
    QComboBox* sim_type = nullptr;
    QComboBox* sim_region = nullptr;
    QLineEdit* sim_units = nullptr;
    QComboBox* sim_rate = nullptr;
    QPushButton* btn_calculate = nullptr;  // "Hitung"
    QLabel* lbl_result = nullptr;

    // --- Statements tab ---
    statements_tab* statements = nullptr;

    // --- Insights tab ---
    insights_panel* insights = nullptr;

    // --- About tab: the about_tab's labels ---
    QLabel* lbl_about_title = nullptr;
    QLabel* lbl_about_credit = nullptr;
    link_label* lbl_about_link = nullptr;

    // The rows a view shows at most, and the raw preview's smaller limit.
    static constexpr std::size_t view_row_limit = 2000;
    static constexpr std::size_t raw_preview_row_limit = 500;

    // --- Long work ---
    // Called on the worker thread between the steps of a load (see ui/work/prepared_load.h for the
    // step names) and, with "writing", before an export writes; a throw fails the work there.
    // Empty except in tests, which inject failures or hold the work with it.
    std::function<void(const std::string& step)> work_step_hook;
    // How long work runs before its progress dialog shows.
    int progress_dialog_delay_ms = 300;

private:
    void build_top_bar();
    void build_tabs();
    void build_statements_tab();
    // Loads `requests` as one report (the statements' own settings, the remembered layouts and
    // the exchange rates in force), asking for the columns of each statement that needs them
    // ("statement 3 of 12: name"); takes the report over when at least one statement loads.
    void _load_set(std::vector<statement_request> requests);
    // One statement request for `path` with the next load's settings.
    statement_request _next_request(const std::string& path) const;
    // Keeps `layout` (a column choice for its exact headers) for later loads.
    void _remember_layout(const column_choice& layout);
    void _save_layouts();
    // Takes over a load of several statements.
    void _take_set_load(prepared_load& loaded, std::vector<statement_request> requests);
    // Shows the loaded statements and their currencies on the Statements tab.
    void _show_statements();
    // Adds the currency warning to the status while royalties of several currencies are added
    // unconverted.
    void _show_currency_state();
    // Adds `page` as the next tab, titled (and named for screen readers) `title`.
    void add_tab(QWidget* page, const char* object_name, const QString& title);
    // Adds a table tab whose view shows at most view_row_limit rows of a table and whose filter
    // shows at most `filter_limit` matching rows.
    table_tab* add_table_tab(const char* object_name, const QString& title, std::size_t filter_limit);
    // The table tab whose view is `tree`.
    static table_tab* tab_of(QTableView* tree);
    // The settings of the next load: the lists' choices and the column choice in force.
    load_options _next_load_options() const;
    // The load of load_csv_from_path with `options`, asking for the columns when they are not
    // found.
    void _load(const std::string& file_path, load_options options);
    // Processes the report on the worker and takes it over; throws what the load threw.
    void _run_load(const std::string& file_path, const QString& name, const load_options& options);
    // The "Choose columns" dialog for the report at `file_path` read with `options`, showing
    // `shown_choice` where it fits; the options to load it with after OK (the answer's columns,
    // and its header line when the user moved it), nullopt on Cancel. Throws what
    // preview_report() throws when the report's start cannot be read.
    std::optional<load_options> _ask_for_columns(const std::string& file_path, const QString& name,
                                                 const load_options& options,
                                                 const std::optional<column_choice>& shown_choice);
    // The Columns button's text and menu after a change of the column choice in force.
    void _show_column_choice_state();
    // Reads the loaded workbook again at the sheet called `name`; the Sheet list then shows the
    // sheet read (the one before when the read fails or is cancelled).
    void _read_sheet(const QString& name);
    // The Sheet list for the loaded report: its sheets when it is a workbook loaded on its own.
    void _show_sheet_state();
    // Takes over a finished load: bundle, store list, label, export button and views.
    void _take_load(prepared_load& loaded, const QString& name, const std::string& file_path,
                    const load_options& options);
    void _show_load_failure(const QString& message);
    // The filters' tables and search indexes, and the Insights tab, of a load just taken over.
    void _take_filters(prepared_load& loaded);
    void _take_insights(prepared_load& loaded);

    // The delimiter the user chose for the next load; nullopt lets the reader detect it.
    std::optional<char32_t> chosen_delimiter_;
    // The encoding the user chose for the next load; nullopt lets the reader detect it.
    std::optional<text_encoding> chosen_encoding_;
    // The column choice in force: the last one accepted in the dialog, applied by processing to
    // reports with the same headers only.
    std::optional<column_choice> chosen_columns_;
    // The file and settings of the loaded report, for the Columns button.
    std::string loaded_path_;
    load_options loaded_options_;
    // The statements of the loaded report, their exchange rates, and the remembered layouts (and
    // the settings file they are kept in, when there is one).
    std::vector<statement_request> statement_set_;
    std::optional<exchange_rates> rates_;
    std::vector<column_choice> layouts_;
    QString layouts_file_;
    // True while a load or an export runs; a second one is not started meanwhile.
    bool working_ = false;
    // The user asked, while work ran, to stop it and quit: the window closes once it has ended.
    bool quit_after_work_ = false;
    // How long work runs unseen, and the question a close of the window asks meanwhile.
    background_settings _work_settings(const QString& question);
    // Closes the window when the user asked to quit during the work just ended.
    void _quit_if_asked();

    Dialogs& dialogs_;
    std::ostream& out_;

    // The tabs, as their own classes (the public tab_ members are the same widgets).
    table_tab* summary_tab_ = nullptr;
    table_tab* region_tab_ = nullptr;
    table_tab* raw_tab_ = nullptr;
    table_tab* detail_ext_tab_ = nullptr;
    simulator_tab* simulator_tab_ = nullptr;
    about_tab* about_tab_ = nullptr;
};

}  // namespace vantoro
