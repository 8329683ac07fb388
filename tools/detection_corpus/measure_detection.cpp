// Measures delimiter detection on a labelled corpus (see generate_corpus.py):
//     measure_detection DIR
// reads DIR/labels.tsv, runs detect_delimiter on every file, prints each miss and the accuracy.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "processing/reading/delimiter_detection.h"
#include "processing/report_table.h"
#include "processing/unicode_text.h"

namespace {

// The delimiter of a label, written as a JSON string ("," or "\t" or "\u00a7").
char32_t label_delimiter(const std::string& json) {
    const std::string inner = json.substr(1, json.size() - 2);
    if (inner.empty()) return 0;
    if (inner[0] != '\\') {
        std::size_t pos = 0;
        return vantoro::decode_utf8(inner, pos);
    }
    switch (inner.size() > 1 ? inner[1] : 0) {
        case 't': return U'\t';
        case 'u': {
            const auto unit = [&](std::size_t at) { return static_cast<char32_t>(std::stoul(inner.substr(at, 4), nullptr, 16)); };
            const char32_t high = unit(2);
            // A code point above U+FFFF is written as a surrogate pair.
            if (high >= 0xD800 && high < 0xDC00 && inner.size() >= 12) return 0x10000 + ((high - 0xD800) << 10) + (unit(8) - 0xDC00);
            return high;
        }
        default: return static_cast<char32_t>(inner[1]);
    }
}

std::string shown(char32_t c) {
    if (c == U'\t') return "TAB";
    if (c == U' ') return "BLANK";
    if (c < 0x20 || (c >= 0xE000 && c < 0xF900)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return code;
    }
    std::string written;
    vantoro::append_utf8(written, c);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: measure_detection DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream labels(dir + "/labels.tsv");
    if (!labels) {
        std::cerr << "cannot read " << dir << "/labels.tsv\n";
        return 2;
    }
    std::size_t total = 0;
    std::size_t right = 0;
    for (std::string line; std::getline(labels, line);) {
        auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string name = line.substr(0, tab);
        const char32_t want = label_delimiter(line.substr(tab + 1));
        ++total;
        try {
            const char32_t got = vantoro::detect_delimiter(dir + "/" + name);
            if (got == want) {
                ++right;
                continue;
            }
            std::cout << "MISS " << name << ": want " << shown(want) << ", got " << shown(got) << "\n";
        } catch (const vantoro::processing_error& e) {
            std::cout << "FAIL " << name << ": " << e.what() << "\n";
        }
    }
    std::cout << right << " of " << total << " right ("
              << (total ? 100.0 * static_cast<double>(right) / static_cast<double>(total) : 0.0) << "%)\n";
    return 0;
}
