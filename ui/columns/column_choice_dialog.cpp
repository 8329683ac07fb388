// The "Choose columns" dialog; the rules of its picks live in ui/logic/column_picks.
#include "ui/columns/column_choice_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "processing/columns/column_proposal.h"
#include "ui/widgets/accessible_label.h"
#include "ui/logic/delimiter_choice.h"
#include "ui/widgets/shortened_text.h"

namespace vantoro {

namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// How many values of a column the dialog shows, and how many characters of each.
constexpr std::size_t shown_values = 5;
constexpr std::size_t shown_value_chars = 16;

// The list item data of "Not in this report"; header items carry their column's position.
constexpr int not_in_report_data = -1;

// The label of a statement column's row, with its mnemonic; the letters stay clear of the
// header line's "l" and the buttons' "O" and "C".
QString row_label(const std::string& column) {
    static const std::pair<const char*, const char*> labels[] = {
        {"Store Name", "&Store Name"},       {"Sales Region", "Sales &Region"}, {"Sales Type", "Sales &Type"},
        {"Units of Sold", "&Units of Sold"}, {"Final Royalty", "Final Ro&yalty"}, {"Sales Period", "Sales &Period"},
    };
    for (const auto& [name, label] : labels)
        if (column == name) return QString(label) + ":";
    return "&" + qt(column) + ":";
}

// "Store Name" -> "store_name", for object names.
QString object_part(const std::string& column) { return qt(column).toLower().replace(' ', '_'); }

}  // namespace

column_choice_dialog::column_choice_dialog(const column_question& question, QWidget* parent)
    : QDialog(parent), preview_(question.preview), shown_choice_(question.shown_choice),
      read_at_line_(question.read_at_line) {
    setObjectName("column_choice_dialog");
    setWindowTitle("Choose columns");
    setAccessibleName("Choose columns");

    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(this);
    intro->setObjectName("lbl_column_intro");
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setText(question.file_name.isEmpty()
                       ? QString("Choose the column of the report that holds each value.")
                       : QString("Choose the column of %1 that holds each value.").arg(question.file_name));
    intro->setAccessibleName(intro->text());
    layout->addWidget(intro);

    source_ = new QLabel(this);
    source_->setObjectName("lbl_column_source");
    make_content_label(source_, "How the report was read");
    layout->addWidget(source_);

    // The header line first: changing it reads the report again and changes every list below.
    auto* line_row = new QHBoxLayout;
    auto* line_label = new QLabel("Header on &line:", this);
    line_label->setObjectName("lbl_header_line");
    header_line_ = new QSpinBox(this);
    header_line_->setObjectName("spn_header_line");
    header_line_->setAccessibleName("Header on line");
    header_line_->setRange(1, 100000);
    header_line_->setValue(static_cast<int>(std::min<std::size_t>(question.preview.header_line, 100000)));
    // A typed number is read once it is complete (Enter or leaving the box), not digit by digit.
    header_line_->setKeyboardTracking(false);
    header_line_->setEnabled(static_cast<bool>(read_at_line_));
    line_label->setBuddy(header_line_);
    line_row->addWidget(line_label);
    line_row->addWidget(header_line_);
    line_row->addStretch(1);
    layout->addLayout(line_row);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(2, 1);
    int r = 0;
    for (const std::string& column : statement_columns()) {
        auto* label = new QLabel(row_label(column), this);
        label->setObjectName("lbl_column_" + object_part(column));
        auto* list = new QComboBox(this);
        list->setObjectName("cmb_column_" + object_part(column));
        list->setAccessibleName(qt(column));
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(18);
        // Shown while a column that must be there has no pick yet.
        list->setPlaceholderText("Choose a column");
        label->setBuddy(list);
        auto* values = new QLabel(this);
        values->setObjectName("lbl_values_" + object_part(column));
        make_content_label(values, "First values of " + qt(column));
        grid->addWidget(label, r, 0);
        grid->addWidget(list, r, 1);
        grid->addWidget(values, r, 2);
        rows_.push_back({column, list, values});
        ++r;
    }
    layout->addLayout(grid);

    problem_ = new QLabel(this);
    problem_->setObjectName("lbl_column_problem");
    problem_->setWordWrap(true);
    make_content_label(problem_, "Why OK is refused");
    QPalette red = problem_->palette();
    red.setColor(QPalette::WindowText, Qt::darkRed);
    problem_->setPalette(red);
    problem_->hide();
    layout->addWidget(problem_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName("column_choice_buttons");
    buttons_->button(QDialogButtonBox::Ok)->setObjectName("btn_column_ok");
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleName("OK");
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName("btn_column_cancel");
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName("Cancel");
    connect(buttons_, &QDialogButtonBox::accepted, this, &column_choice_dialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &column_choice_dialog::reject);
    layout->addWidget(buttons_);

    // Tab follows the rows from the top: header line, the six lists, then the buttons.
    QWidget* previous = header_line_;
    for (const row& each : rows_) {
        setTabOrder(previous, each.list);
        previous = each.list;
    }
    setTabOrder(previous, buttons_);

    show_preview();

    for (const row& each : rows_) {
        connect(each.list, &QComboBox::currentIndexChanged, this, [this, column = each.column] {
            show_values(*row_of(column));
            // A refusal stays only while its reason does.
            if (refused_) {
                const auto refusal = picks_refusal(picks());
                show_problem(refusal ? qt(*refusal) : QString());
            }
        });
    }
    connect(header_line_, &QSpinBox::valueChanged, this,
            [this](int line) { read_at(static_cast<std::size_t>(line)); });
    header_line_->installEventFilter(this);
    // The lists are what the user came for; the header line is one Shift+Tab away.
    rows_.front().list->setFocus();
}

bool column_choice_dialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the header line box reads that line, rather than pressing OK on lists the user
    // has not seen yet.
    if (watched == header_line_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            header_line_->interpretText();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void column_choice_dialog::read_at(std::size_t header_line) {
    if (!read_at_line_) return;
    try {
        preview_ = read_at_line_(header_line);
        show_problem(QString());
    } catch (const std::exception& e) {
        preview_.reset();
        show_problem(QString("Line %1 cannot be read as the header: %2").arg(header_line).arg(qt(e.what())));
    } catch (...) {
        preview_.reset();
        show_problem(QString("Line %1 cannot be read as the header.").arg(header_line));
    }
    // The problem line now tells of the read, not of earlier picks.
    refused_ = false;
    show_preview();
}

void column_choice_dialog::show_preview() {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(preview_.has_value());
    if (!preview_) {
        source_->setText("No header read.");
        for (const row& each : rows_) {
            const QSignalBlocker quiet(each.list);
            each.list->clear();
            each.list->setEnabled(false);
            each.values->setText("(no values)");
        }
        return;
    }
    source_->setText(QString("Encoding: %1 \u00B7 Delimiter: %2")
                         .arg(qt(encoding_name(preview_->encoding)))
                         .arg(qt(delimiter_display_name(preview_->delimiter))));

    const std::vector<std::string>& headers = preview_->table.names;
    const column_picks shown = picks_to_show(headers, preview_->proposal, shown_choice_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const row& each = rows_[i];
        const QSignalBlocker quiet(each.list);
        each.list->clear();
        each.list->setEnabled(true);
        for (std::size_t h = 0; h < headers.size(); ++h) {
            const QString text = headers[h].empty() ? QString("(column %1 without a name)").arg(h + 1) : qt(headers[h]);
            each.list->addItem(text, static_cast<int>(h));
        }
        if (may_be_absent(each.column)) each.list->addItem(qt(not_in_this_report_item), not_in_report_data);

        const std::optional<std::string>& pick = shown[i].second;
        // No pick: "Not in this report" where allowed, otherwise nothing chosen yet.
        int index = each.list->findData(not_in_report_data);
        if (pick) {
            const auto at = std::find(headers.begin(), headers.end(), *pick);
            index = at == headers.end() ? 0 : static_cast<int>(at - headers.begin());
        }
        each.list->setCurrentIndex(index);
        show_values(each);
    }
}

void column_choice_dialog::show_values(const row& r) {
    if (!preview_) {
        r.values->setText("(no values)");
        return;
    }
    if (r.list->currentIndex() < 0) {
        r.values->setText("(no column chosen)");
        return;
    }
    const int data = r.list->currentData().toInt();
    if (data == not_in_report_data) {
        r.values->setText("every row: " + qt(not_in_report_text));
        return;
    }
    const report_table& table = preview_->table;
    const auto position = static_cast<std::size_t>(data);
    if (position >= table.column_count()) {
        r.values->setText("(no values)");
        return;
    }
    auto first_values = [&](std::size_t at) {
        const column& values = table.columns[at];
        QStringList shown;
        for (std::size_t i = 0; i < std::min(shown_values, values.size()); ++i) {
            if (values.is_missing(i))
                shown << "(blank)";
            else if (values.is_text())
                shown << shortened_text(values.text(i), shown_value_chars);
            else
                shown << QString::number(values.number(i));
        }
        return shown.isEmpty() ? QString("(no values)") : shown.join("  \u00B7  ");
    };
    QString text = first_values(position);
    // Another header that fits this column too (an amount in the account's currency beside the
    // same amount in the sale's) shows its values as well, so that the user can compare them.
    for (const auto& [column_name, header] : preview_->runners_up) {
        if (column_name != r.column) continue;
        for (std::size_t at = 0; at < table.column_count(); ++at)
            if (at != position && table.names[at] == header)
                text += "\n" + QString("also fits: %1: %2").arg(qt(header), first_values(at));
    }
    r.values->setText(text);
}

void column_choice_dialog::show_problem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

column_picks column_choice_dialog::picks() const {
    column_picks out;
    if (!preview_) return out;
    const std::vector<std::string>& headers = preview_->table.names;
    for (const row& each : rows_) {
        const int data = each.list->currentIndex() < 0 ? not_in_report_data : each.list->currentData().toInt();
        std::optional<std::string> header;
        if (data != not_in_report_data && data >= 0 && static_cast<std::size_t>(data) < headers.size())
            header = headers[static_cast<std::size_t>(data)];
        out.emplace_back(each.column, std::move(header));
    }
    return out;
}

std::optional<column_answer> column_choice_dialog::answer() const {
    if (!preview_) return std::nullopt;
    column_answer out;
    out.columns.picks = picks();
    out.columns.for_headers = preview_->table.names;
    out.header_line = preview_->header_line;
    return out;
}

void column_choice_dialog::accept() {
    if (!preview_) return;  // the problem line already says why
    if (const auto refusal = picks_refusal(picks())) {
        refused_ = true;
        show_problem(qt(*refusal));
        return;
    }
    QDialog::accept();
}

QComboBox* column_choice_dialog::list_for(std::string_view column) const {
    const row* r = row_of(column);
    return r ? r->list : nullptr;
}

QLabel* column_choice_dialog::values_for(std::string_view column) const {
    const row* r = row_of(column);
    return r ? r->values : nullptr;
}

const column_choice_dialog::row* column_choice_dialog::row_of(std::string_view column) const {
    for (const row& r : rows_)
        if (r.column == column) return &r;
    return nullptr;
}

}  // namespace vantoro
