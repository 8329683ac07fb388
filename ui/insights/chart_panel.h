// One chart of the Insights tab with what goes with it: "Show as table" (the same numbers in a
// table, for keyboard and screen-reader users), saving as PNG, SVG or PDF, copying as an image,
// and a sentence that sums the chart up as its accessible description.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/insights/chart_export.h"
#include "ui/logic/insight_charts.h"

class QChart;
class QChartView;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vantoro {

class Dialogs;
class text_table_model;

class chart_panel : public QWidget {
    Q_OBJECT

public:
    using chart_maker = std::function<QChart*()>;

    // `title` names the chart to the user ("By sales period"); `name` prefixes the object names
    // of its parts ("periods": periods_chart, periods_table, ...). Save dialogs and failures go
    // through `dialogs`.
    chart_panel(const QString& title, const QString& name, Dialogs& dialogs, QWidget* parent);

    // Shows the chart `make` draws, the table of its numbers, the sentence that sums it up and
    // a note of what it leaves out (may be empty).
    void show_chart(chart_maker make, std::shared_ptr<const text_table> table, const QString& description,
                    const QString& note);
    // Shows `text` where the chart goes, and nothing to save, copy or tabulate.
    void show_empty(const QString& text);

    // Saves the chart to `path` (as the window holds paths, see ui/file_names.h) in `format`; the
    // reason it failed, or an empty text.
    QString save(const QString& path, chart_format format) const;
    // The chart as an image at the saved size (a null image when there is no chart).
    QImage image() const;
    // Asks for a file name for `format` and saves there; a failure shows as an error message.
    void save_with_dialog(chart_format format);
    // Puts the chart's image on the clipboard.
    void copy_image() const;
    // Switches between the chart and its table.
    void show_table(bool table);

    QString description() const { return description_; }
    bool has_chart() const { return static_cast<bool>(make_); }

    QChartView* chart_view = nullptr;
    QTableView* table_view = nullptr;
    QLabel* lbl_empty = nullptr;   // the empty state
    QLabel* lbl_note = nullptr;    // what the chart leaves out
    QPushButton* btn_table = nullptr;  // "Show as table" / "Show as chart"
    QPushButton* btn_save = nullptr;   // "Save as…", with a menu of the formats
    QPushButton* btn_copy = nullptr;   // "Copy image"
    QMenu* save_menu = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void set_actions_enabled(bool enabled);
    // Puts `chart` in the view and deletes the chart it replaces.
    void replace_chart(QChart* chart);
    // Draws the chart of the report shown, if it was not drawn yet.
    void draw_due_chart();

    QString title_;
    Dialogs& dialogs_;
    QStackedWidget* stack_ = nullptr;
    text_table_model* table_model_ = nullptr;
    chart_maker make_;
    bool chart_due_ = false;  // make_'s chart is not in the view yet
    QString description_;
};

}  // namespace vantoro
