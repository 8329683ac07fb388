#include "ui/simulator/simulator_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

#include "processing/unicode_text.h"
#include "ui/dialogs.h"
#include "ui/logic/rate_calculation.h"
#include "ui/widgets/accessible_label.h"

namespace vantoro {

namespace {

// The text a read-only list shows. A list whose choices were emptied keeps showing its last
// text (as the placeholder) until a new choice is made, and that text still counts.
QString shown_text(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
}

// Replaces the choices and shows nothing selected.
void set_choices(QComboBox* box, const std::vector<std::string>& choices) {
    box->clear();
    for (const auto& c : choices) box->addItem(QString::fromStdString(c));
    box->setCurrentIndex(-1);
    box->setPlaceholderText(QString());
}

// Empties the choices but leaves the shown text in place.
void empty_choices(QComboBox* box) {
    QString shown = shown_text(box);
    box->clear();
    box->setPlaceholderText(shown);
}

QComboBox* make_list(QWidget* parent, const char* object_name, const char* label, int width_chars) {
    auto* box = new QComboBox(parent);
    box->setObjectName(object_name);
    box->setAccessibleName(label);
    box->setEditable(false);
    box->setMinimumContentsLength(width_chars);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

}  // namespace

simulator_tab::simulator_tab(Dialogs& dialogs, std::ostream& out, table_source detail_ext, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), out_(out), detail_ext_(std::move(detail_ext)) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    auto* frame = new QFrame(this);
    frame->setObjectName("sim_frame");
    page->addWidget(frame, 0, Qt::AlignLeft | Qt::AlignTop);
    page->addStretch(1);

    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);

    store_list = make_list(frame, "sim_store", "Store Name", 28);
    type_list = make_list(frame, "sim_type", "Sales Type", 28);
    region_list = make_list(frame, "sim_region", "Sales Region", 28);

    units_field = new QLineEdit(frame);
    units_field->setObjectName("sim_units");
    units_field->setAccessibleName("Total Unit");
    units_field->setAcceptDrops(false);  // only the drop label takes drops
    const int text_width = units_field->fontMetrics().horizontalAdvance(QString(30, QChar('0')));
    units_field->setFixedWidth(text_width + 2 * units_field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);

    rate_list = new QComboBox(frame);
    rate_list->setObjectName("sim_rate");
    rate_list->setAccessibleName("Royalty Type");
    rate_list->addItems({"Avg Royalty", "Higher Royalty", "Lower Royalty"});
    rate_list->setCurrentIndex(0);

    QWidget* inputs[] = {store_list, type_list, region_list, units_field, rate_list};
    const char* labels[] = {"Store Name", "Sales Type", "Sales Region", "Total Unit", "Royalty Type"};
    for (int row = 0; row < 5; ++row) {
        auto* label = new QLabel(labels[row], frame);
        label->setObjectName(QString("lbl_sim_%1").arg(row));
        label->setAccessibleName(labels[row]);
        label->setBuddy(inputs[row]);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(inputs[row], row, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    }

    btn_calculate = new QPushButton("&Hitung", frame);
    btn_calculate->setObjectName("btn_calculate");
    btn_calculate->setAccessibleName("Hitung");
    auto* button_row = new QVBoxLayout;
    button_row->setContentsMargins(0, 6, 0, 6);
    button_row->addWidget(btn_calculate, 0, Qt::AlignRight);
    grid->addLayout(button_row, 5, 1);

    lbl_result = new QLabel("Hasil: -", frame);
    lbl_result->setObjectName("lbl_result");
    make_content_label(lbl_result, "Result");
    lbl_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette blue = lbl_result->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_result->setPalette(blue);
    grid->addWidget(lbl_result, 6, 0, 1, 2, Qt::AlignLeft);

    // Only a choice made by the user runs the handler; the program's own changes do not.
    connect(store_list, &QComboBox::activated, this, [this] { on_store_change(); });
    connect(btn_calculate, &QPushButton::clicked, this, [this] { calculate(); });
}

void simulator_tab::show_store_choices(const std::vector<std::string>& stores) {
    set_choices(store_list, stores);
    empty_choices(type_list);
    empty_choices(region_list);
}

void simulator_tab::on_store_change() {
    const std::string store(trim(shown_text(store_list).toStdString()));
    store_options options;
    if (const report_table* detail = detail_ext_()) options = options_for_store(*detail, store);
    if (options.rows == 0) {
        empty_choices(type_list);
        empty_choices(region_list);
        return;
    }
    set_choices(type_list, options.types);
    set_choices(region_list, options.regions);
    out_ << "STORE: " << store << '\n' << "ROWS: " << options.rows << std::endl;
}

void simulator_tab::calculate() {
    try {
        rate_query query{units_field->text().toStdString(), shown_text(store_list).toStdString(),
                         shown_text(type_list).toStdString(), shown_text(region_list).toStdString(),
                         shown_text(rate_list).toStdString()};
        std::optional<std::string> line = calculate_rate(detail_ext_(), query);
        if (!line) {
            dialogs_.message(window(), severity::warning, "Data tidak ditemukan", "Kombinasi data tidak ada.");
            return;
        }
        lbl_result->setText(QString::fromStdString(*line));
    } catch (const std::exception& e) {
        dialogs_.message(window(), severity::error, "Error", QString::fromStdString(e.what()));
    }
}

}  // namespace vantoro
