// Statements that repeat another's rows: a statement downloaded twice, or two exports whose
// months overlap. Rows are compared by their cells' values as read (texts as written, numbers as
// cleaned), column by column under the same names, so quoting or number spelling does not hide a
// repeat; a hash only chooses the rows to compare. A statement is first tried on a sample of its
// rows (128 rows at scattered places) against a bitmap of each earlier statement's row hashes
// (16 bits a row, so about one row in sixteen passes by chance); only where at least 30% of the
// sample passes are the rows looked up and compared, all of them. A statement with half its rows
// in another is missed by the sample with a chance below one in 100,000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

/// A hash of each row's cells, with the column order they were taken in (columns by name).
struct row_keys {
    std::vector<std::size_t> order;
    std::vector<std::string> names;  // sorted; two tables compare only when these are equal
    std::vector<std::uint64_t> hashes;
    /// A bit for each row's hash (about 16 bits a row, a power of two in all).
    std::vector<std::uint64_t> bits;
    /// (hash, row) of every row, in hash order, to look rows up by hash; made when first needed.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> by_hash;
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
    std::optional<overlap> largest_overlap(const report_table& table, const row_keys& keys);
    void add(std::size_t statement, const report_table& table, row_keys keys);

private:
    struct entry {
        const report_table* table;
        row_keys keys;
    };
    std::vector<entry> entries_;
    std::vector<std::size_t> ids_;
};

}  // namespace vantoro
