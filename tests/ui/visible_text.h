// The text a button or label shows: its text with the mnemonic markers taken out.
#pragma once

#include <QString>

namespace vantoro::testing {

// "&Load" shows "Load" (with the L underlined), "R&&D" shows "R&D", a final "&" shows itself.
inline QString visible_text(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

}  // namespace vantoro::testing
