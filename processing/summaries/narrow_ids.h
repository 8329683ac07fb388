// The ids of one kind of key for every row, in 16 bits each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "processing/mapped_array.h"

namespace vantoro {

// The ids of one kind of key (store, sales type, region, period) for every row, in 16 bits each:
// reports hold at most a few thousand distinct keys of each kind, and the 8 bytes a row this
// saves on the four kinds keep a 3,000,000-row load 24 MB smaller. An id of 65,535 or more is
// kept aside by row, in a hash map per part of the rows while the parts write at once, merged
// into one when they are done: slower and larger per row, but only for the rare column with
// that many distinct keys.
class narrow_ids {
public:
    narrow_ids() = default;
    narrow_ids(std::size_t rows, std::size_t parts) : ids_(rows), asides_(parts) { ids_.set_size(rows); }

    // The id of `row`, in `part`, while the parts write.
    std::uint32_t get(std::size_t part, std::size_t row) const {
        const std::uint16_t id = ids_[row];
        return id != aside ? id : asides_[part].find(static_cast<std::uint32_t>(row))->second;
    }
    void set(std::size_t part, std::size_t row, std::uint32_t id) {
        if (id < aside) {
            ids_.data()[row] = static_cast<std::uint16_t>(id);
            return;
        }
        ids_.data()[row] = aside;
        asides_[part][static_cast<std::uint32_t>(row)] = id;
    }
    // Once every part is written: the ids kept aside, from any thread.
    void merge_parts() {
        for (std::size_t part = 1; part < asides_.size(); ++part) {
            asides_[0].insert(asides_[part].begin(), asides_[part].end());
            asides_[part].clear();
        }
    }
    std::uint32_t operator[](std::size_t row) const { return get(0, row); }
    std::size_t size() const { return ids_.size(); }
    // Frees the memory now.
    void release() {
        ids_.release();
        asides_.clear();
    }

private:
    static constexpr std::uint16_t aside = UINT16_MAX;
    mapped_array<std::uint16_t> ids_;
    std::vector<absl::flat_hash_map<std::uint32_t, std::uint32_t>> asides_;
};

}  // namespace vantoro
