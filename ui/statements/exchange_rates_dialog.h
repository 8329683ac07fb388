// The "Exchange rates" dialog: the currency to add royalties in, and what one unit of each other
// currency of the load is worth in it.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "processing/statements/statement_set.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace vantoro {

class exchange_rates_dialog : public QDialog {
    Q_OBJECT

public:
    exchange_rates_dialog(const std::vector<std::string>& currencies, const std::optional<exchange_rates>& current,
                          QWidget* parent);

    // The rates as the dialog holds them: the target and each rate that reads as a positive
    // number; nullopt while a filled field does not read.
    std::optional<exchange_rates> answer() const;

    QComboBox* target = nullptr;
    // One field per currency, in the order given; the target's own field is disabled.
    std::vector<QLineEdit*> fields;
    QLabel* lbl_problem = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    void update();
    std::vector<std::string> currencies_;
};

}  // namespace vantoro
