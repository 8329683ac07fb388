// The "Choose columns" dialog: which header of a report holds each statement column, shown with
// the first values of the chosen column so the user sees at once whether it is the right one.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs.h"
#include "ui/logic/column_picks.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace vantoro {

class column_choice_dialog : public QDialog {
    Q_OBJECT

public:
    // The lists start from question.shown_choice where it fits the preview's headers, otherwise
    // from the preview's proposal.
    explicit column_choice_dialog(const column_question& question, QWidget* parent = nullptr);

    // The picks the lists show now, one per statement column, in order (nullopt: not in this
    // report, or no pick yet). Empty while the header line cannot be read.
    column_picks picks() const;
    // What OK answers: the picks for the headers read, and the line they were read from;
    // nullopt while the header line cannot be read.
    std::optional<column_answer> answer() const;

    // Refuses (with a sentence in the dialog) a column that must be there left without a pick,
    // one header chosen for two columns, and a header line that cannot be read; otherwise accepts.
    void accept() override;

    QComboBox* list_for(std::string_view column) const;
    QLabel* values_for(std::string_view column) const;
    QSpinBox* header_line_box() const { return header_line_; }
    QLabel* source_line() const { return source_; }
    QLabel* problem_line() const { return problem_; }
    QDialogButtonBox* buttons() const { return buttons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct row {
        std::string column;
        QComboBox* list;
        QLabel* values;
    };

    void read_at(std::size_t header_line);
    // Fills the lists, the value samples and the source line from preview_.
    void show_preview();
    void show_values(const row& r);
    void show_problem(const QString& text);
    const row* row_of(std::string_view column) const;

    std::optional<report_preview> preview_;  // nullopt: the chosen header line cannot be read
    std::optional<column_choice> shown_choice_;
    std::function<report_preview(std::size_t)> read_at_line_;
    bool refused_ = false;  // the problem line shows a refusal of the picks

    QLabel* source_ = nullptr;
    QSpinBox* header_line_ = nullptr;
    std::vector<row> rows_;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace vantoro
