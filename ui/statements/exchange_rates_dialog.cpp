#include "ui/statements/exchange_rates_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

// A rate as typed: a positive finite number with a point for decimals ("1.08"); nullopt else.
std::optional<double> typed_rate(const QString& text) {
    const std::string bytes = text.toStdString();
    const std::string_view t = trim(bytes);
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

QString rate_text(double rate) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, rate).ptr;
    return QString::fromLatin1(digits, static_cast<int>(end - digits));
}

}  // namespace

exchange_rates_dialog::exchange_rates_dialog(const std::vector<std::string>& currencies,
                                             const std::optional<exchange_rates>& current, QWidget* parent)
    : QDialog(parent), currencies_(currencies) {
    setWindowTitle("Exchange rates");
    setObjectName("exchange_rates_dialog");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Royalties are added in one currency. For each other currency, give what one unit of it "
                             "is worth in that currency.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout();
    target = new QComboBox(this);
    target->setObjectName("rates_target");
    target->setEditable(true);
    for (const std::string& c : currencies) target->addItem(QString::fromStdString(c));
    if (current) {
        const int at = target->findText(QString::fromStdString(current->target));
        if (at >= 0) target->setCurrentIndex(at);
        else target->setEditText(QString::fromStdString(current->target));
    }
    form->addRow("Add royalties in", target);
    for (const std::string& c : currencies) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromStdString("rate_" + c));
        field->setAccessibleName(QString::fromStdString("One " + c + " in the chosen currency"));
        if (current)
            for (const auto& [code, rate] : current->rates)
                if (code == c) field->setText(rate_text(rate));
        form->addRow(QString::fromStdString("1 " + c + " ="), field);
        fields.push_back(field);
        connect(field, &QLineEdit::textChanged, this, &exchange_rates_dialog::update);
    }
    layout->addLayout(form);
    lbl_problem = new QLabel(this);
    lbl_problem->setObjectName("rates_problem");
    lbl_problem->setWordWrap(true);
    layout->addWidget(lbl_problem);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(target, &QComboBox::currentTextChanged, this, &exchange_rates_dialog::update);
    update();
}

std::optional<exchange_rates> exchange_rates_dialog::answer() const {
    exchange_rates out;
    out.target = std::string(trim(target->currentText().toStdString()));
    if (out.target.empty()) return std::nullopt;
    for (std::size_t i = 0; i < currencies_.size(); ++i) {
        if (currencies_[i] == out.target || fields[i]->text().trimmed().isEmpty()) continue;
        const std::optional<double> rate = typed_rate(fields[i]->text());
        if (!rate) return std::nullopt;
        out.rates.emplace_back(currencies_[i], *rate);
    }
    return out;
}

void exchange_rates_dialog::update() {
    const std::string chosen = std::string(trim(target->currentText().toStdString()));
    std::vector<std::string> unread, missing;
    for (std::size_t i = 0; i < currencies_.size(); ++i) {
        const bool is_target = currencies_[i] == chosen;
        fields[i]->setEnabled(!is_target);
        if (is_target) continue;
        if (fields[i]->text().trimmed().isEmpty()) missing.push_back(currencies_[i]);
        else if (!typed_rate(fields[i]->text())) unread.push_back(currencies_[i]);
    }
    QString problem;
    if (chosen.empty()) problem = "Choose the currency to add royalties in.";
    else if (!unread.empty())
        problem = QString::fromStdString("The rate for " + unread.front() +
                                         " is not a positive number such as 1.08 (a point before the decimals).");
    else if (!missing.empty())
        problem = QString::fromStdString("Without a rate, royalties in " + missing.front() +
                                         (missing.size() > 1 ? " and others" : "") + " stay as they are.");
    lbl_problem->setText(problem);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(answer().has_value());
}

}  // namespace vantoro
