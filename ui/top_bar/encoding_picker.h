// The "Encoding" list of the top bar: "Auto" or the text encoding of the user's choosing for the
// next load, behind a visible label.
#pragma once

#include <QWidget>

#include <optional>

#include "processing/reading/text_encoding.h"

class QComboBox;
class QLabel;

namespace vantoro {

class encoding_picker : public QWidget {
    Q_OBJECT

public:
    explicit encoding_picker(QWidget* parent = nullptr);

    // The encoding for the next load; nullopt for "Auto".
    std::optional<text_encoding> chosen() const { return chosen_; }

    QComboBox* list() const { return list_; }
    QLabel* label() const { return label_; }

signals:
    void choice_changed(std::optional<text_encoding> encoding);

private:
    QLabel* label_;
    QComboBox* list_;
    std::optional<text_encoding> chosen_;
};

}  // namespace vantoro
