// The "Calc Simulator" tab: the royalty of a number of units at a store, sales type and region of
// the loaded report's Detail Store table, glue between its widgets and
// ui/logic/rate_calculation.h.
#pragma once

#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "processing/report_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantoro {

class Dialogs;

class simulator_tab : public QWidget {
    Q_OBJECT

public:
    // The loaded report's Detail Store table, or nullptr while none is loaded; asked at each use.
    using table_source = std::function<const report_table*()>;

    // Messages go through `dialogs`; a store choice writes its "STORE: " and "ROWS: " lines to
    // `out`.
    simulator_tab(Dialogs& dialogs, std::ostream& out, table_source detail_ext, QWidget* parent);

    // Offers `stores` in the Store Name list with nothing chosen, and empties the other two lists.
    void show_store_choices(const std::vector<std::string>& stores);
    // The store shown was chosen: Sales Type and Sales Region offer what that store has.
    void on_store_change();
    // "Hitung": the result line for the choices and units shown, or a message why there is none.
    void calculate();

    QComboBox* store_list = nullptr;   // "Store Name"
    QComboBox* type_list = nullptr;    // "Sales Type"
    QComboBox* region_list = nullptr;  // "Sales Region"
    QLineEdit* units_field = nullptr;  // "Total Unit"
    QComboBox* rate_list = nullptr;    // "Royalty Type"
    QPushButton* btn_calculate = nullptr;  // "Hitung"
    QLabel* lbl_result = nullptr;

private:
    Dialogs& dialogs_;
    std::ostream& out_;
    table_source detail_ext_;
};

}  // namespace vantoro
