// App's rate calculator ("Calc Simulator" tab): glue between its widgets and
// ui/logic/rate_calculation.h.
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/logic/rate_calculation.h"
#include "processing/unicode_text.h"
#include "ui/accessible_label.h"
#include "ui/app.h"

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

void App::build_simulator() {
    auto* page = new QVBoxLayout(tab_simulator);
    page->setContentsMargins(12, 12, 12, 12);
    auto* frame = new QFrame(tab_simulator);
    frame->setObjectName("sim_frame");
    page->addWidget(frame, 0, Qt::AlignLeft | Qt::AlignTop);
    page->addStretch(1);

    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);

    sim_store = make_list(frame, "sim_store", "Store Name", 28);
    sim_type = make_list(frame, "sim_type", "Sales Type", 28);
    sim_region = make_list(frame, "sim_region", "Sales Region", 28);

    sim_units = new QLineEdit(frame);
    sim_units->setObjectName("sim_units");
    sim_units->setAccessibleName("Total Unit");
    sim_units->setAcceptDrops(false);  // only the drop label takes drops
    const int text_width = sim_units->fontMetrics().horizontalAdvance(QString(30, QChar('0')));
    sim_units->setFixedWidth(text_width + 2 * sim_units->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);

    sim_rate = new QComboBox(frame);
    sim_rate->setObjectName("sim_rate");
    sim_rate->setAccessibleName("Royalty Type");
    sim_rate->addItems({"Avg Royalty", "Higher Royalty", "Lower Royalty"});
    sim_rate->setCurrentIndex(0);

    QWidget* inputs[] = {sim_store, sim_type, sim_region, sim_units, sim_rate};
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
    connect(sim_store, &QComboBox::activated, this, [this] { on_sim_store_change(); });
    connect(btn_calculate, &QPushButton::clicked, this, [this] { calculate_simulator(); });
}

void App::populate_simulator_options() {
    if (!result) return;
    _show_store_choices(store_choices(result->detail_ext));
}

void App::_show_store_choices(const std::vector<std::string>& stores) {
    set_choices(sim_store, stores);
    empty_choices(sim_type);
    empty_choices(sim_region);
}

void App::on_sim_store_change() {
    const std::string store(trim(shown_text(sim_store).toStdString()));
    store_options options;
    if (result) options = options_for_store(result->detail_ext, store);
    if (options.rows == 0) {
        empty_choices(sim_type);
        empty_choices(sim_region);
        return;
    }
    set_choices(sim_type, options.types);
    set_choices(sim_region, options.regions);
    out_ << "STORE: " << store << '\n' << "ROWS: " << options.rows << std::endl;
}

void App::calculate_simulator() {
    try {
        rate_query query{sim_units->text().toStdString(), shown_text(sim_store).toStdString(),
                         shown_text(sim_type).toStdString(), shown_text(sim_region).toStdString(),
                         shown_text(sim_rate).toStdString()};
        std::optional<std::string> line = calculate_rate(result ? &result->detail_ext : nullptr, query);
        if (!line) {
            dialogs_.message(root, severity::warning, "Data tidak ditemukan", "Kombinasi data tidak ada.");
            return;
        }
        lbl_result->setText(QString::fromStdString(*line));
    } catch (const std::exception& e) {
        dialogs_.message(root, severity::error, "Error", QString::fromStdString(e.what()));
    }
}

}  // namespace vantoro
