// Statements that repeat another's rows: a statement downloaded twice, or two exports whose
// months overlap. Rows are compared by their cells' values as read (texts as written, numbers as
// cleaned), column by column under the same names, so quoting or number spelling does not hide a
// repeat; a hash only chooses the rows to compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "processing/report_table.h"

namespace vantoro {

/// A hash of each row's cells, with the column order they were taken in (columns by name).
struct row_keys {
    std::vector<std::size_t> order;
    std::vector<std::string> names;  // sorted; two tables compare only when these are equal
    std::vector<std::uint64_t> hashes;
};

row_keys key_rows(const report_table& table);

/// The statements loaded so far, to find in which of them a later statement's rows are.
class overlap_finder {
public:
    struct overlap {
        std::size_t statement = 0;  // the id given to add()
        std::size_t rows = 0;       // rows of the checked table found there
    };
    /// The earlier statement holding the most of `table`'s rows, and how many, or nullopt when
    /// none holds any. `table` and every added table must live until the finder is done.
    std::optional<overlap> largest_overlap(const report_table& table, const row_keys& keys) const;
    void add(std::size_t statement, const report_table& table, row_keys keys);

private:
    struct entry {
        const report_table* table;
        row_keys keys;
    };
    std::vector<entry> entries_;
    std::vector<std::size_t> ids_;
    // (layout of names) -> row hash -> (entry << 40 | row) of its first row
    std::vector<std::pair<std::vector<std::string>, absl::flat_hash_map<std::uint64_t, std::uint64_t>>> layouts_;
};

}  // namespace vantoro
