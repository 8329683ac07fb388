// The heading-sort order of arbitrary texts: always a permutation, stable under the identifier
// tie-break, and exactly reversed by `reverse`.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/heading_sort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Lines are the texts; ids count down so the identifier order differs from the row order.
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start <= bytes.size() && texts.size() < 4096) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        texts.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<int> ids(texts.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(ids.size() - i);

    const std::vector<std::size_t> order = heading_sort_order(texts, ids, false);
    const std::vector<std::size_t> reversed = heading_sort_order(texts, ids, true);
    if (order.size() != texts.size() || reversed.size() != texts.size()) std::abort();

    std::vector<bool> seen(texts.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] >= texts.size() || seen[order[k]]) std::abort();
        seen[order[k]] = true;
        if (reversed[order.size() - 1 - k] != order[k]) std::abort();
    }
    return 0;
}
