// A tab that shows one table (Store Summary, Region Summary, Raw Preview, Detail Store): a filter
// field above a read-only view of the table's first rows, whose headings sort what it shows.
#pragma once

#include <QWidget>

#include <cstddef>
#include <ostream>
#include <vector>

#include "processing/report_table.h"

class QTableView;

namespace vantoro {

class display_table_model;
class row_filter;

class table_tab : public QWidget {
    Q_OBJECT

public:
    // `title` is the tab's name, which screen readers also give its view and its field. The view
    // shows at most `view_limit` rows of any table, the filter at most `filter_limit` matching
    // rows. A sort that fails is reported on `out` ("Sort error: ...").
    table_tab(const QString& title, std::size_t view_limit, std::size_t filter_limit, std::ostream& out,
              QWidget* parent);

    // Shows the first view_limit rows of `table` (its text storage shared, not copied); the next
    // click on any heading sorts ascending.
    void show_table(report_table table);
    // Sorts the shown rows by column `col`, descending when `reverse`; the next click on that
    // heading sorts the other way.
    void sort_column(int col, bool reverse);

    QTableView* view = nullptr;
    row_filter* filter = nullptr;  // over every row of the table, not only the shown ones

private:
    display_table_model* model() const;

    std::size_t view_limit_;
    std::ostream& out_;
    // The direction of the next click on each heading (true = descending).
    std::vector<bool> next_reverse_;
};

}  // namespace vantoro
