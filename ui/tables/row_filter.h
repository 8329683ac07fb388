// The filter field above a table view: keeps the rows of the whole table whose text cells hold
// the typed text (ui/logic/row_filter.h) and shows the first of them, with "N of M rows" beside.
#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "processing/report_table.h"
#include "ui/logic/row_filter.h"

class QLabel;
class QLineEdit;

namespace vantoro {

class row_filter : public QWidget {
    Q_OBJECT

public:
    // Puts a table into the view (the window's usual fill, which also resets its heading sorts).
    using fill_function = std::function<void(report_table)>;

    // A filter for a view that shows at most `shown_limit` rows; `name` is the view's name for
    // the field's accessible name ("Store Summary").
    row_filter(const QString& name, std::size_t shown_limit, fill_function fill, QWidget* parent);

    // The table to search from now on, all of it (it must stay until the next set_source() or
    // clear_source()); the view shows the columns at `columns` (positions in `table`, all when
    // nullopt). `index` is the table's search index over those columns when it was made ahead;
    // without it, the first search makes it. The field is emptied; the view is not refilled.
    void set_source(const report_table* table, std::optional<std::vector<std::size_t>> columns,
                    std::optional<row_search_index> index = std::nullopt);
    void clear_source();

    // Fills the view from the field's text: the first matching rows, or with an empty field the
    // table's first rows exactly as the view shows them without a filter.
    void apply();
    // Empties the field (and so shows the unfiltered view).
    void clear();
    // Puts the keyboard focus in the field, its text selected.
    void focus_field();

    QLineEdit* field = nullptr;
    QLabel* lbl_count = nullptr;  // "N of M rows"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_count(bool filtering, std::size_t matches);

    std::size_t shown_limit_;
    fill_function fill_;
    const report_table* table_ = nullptr;
    std::vector<std::size_t> columns_;
    std::optional<row_search_index> index_;
};

}  // namespace vantoro
