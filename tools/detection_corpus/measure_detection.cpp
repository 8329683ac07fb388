// Measures delimiter detection on a labelled corpus (see generate_corpus.py):
//     measure_detection DIR
// reads DIR/labels.tsv, runs detect_delimiter on every file, prints each miss and the accuracy.
#include <fstream>
#include <iostream>
#include <string>

#include "processing/delimiter_detection.h"
#include "processing/report_table.h"

namespace {

// The delimiter of a label, written as a JSON string ("," or "\t").
char label_delimiter(const std::string& json) {
    std::string inner = json.substr(1, json.size() - 2);
    if (inner == "\\t") return '\t';
    if (inner == "\\\\") return '\\';
    if (inner == "\\\"") return '"';
    return inner.empty() ? '\0' : inner[0];
}

std::string shown(char c) { return c == '\t' ? "TAB" : c == ' ' ? "BLANK" : std::string(1, c); }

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
        const char want = label_delimiter(line.substr(tab + 1));
        ++total;
        try {
            char got = vantoro::detect_delimiter(dir + "/" + name);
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
