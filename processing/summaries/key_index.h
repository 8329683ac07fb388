// Dense ids for the distinct texts of one key column, and the group order of those texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include "processing/report_table.h"

namespace vantoro {

// Numbers the distinct cell texts of a text column in the order they are first met; all missing
// cells share one id. Texts are compared exactly (no trimming, case-sensitive).
class text_key_index {
public:
    // `interned` says that equal texts of `keys` share one cell offset (as in a normalised sales
    // type column), so ids can be found by offset without hashing the text.
    explicit text_key_index(const column& keys, bool interned = false);

    // The id of the key of `row`; a text met for the first time gets the next id.
    std::uint32_t id_of_row(std::size_t row) { return id_of_cell(keys_->cells()[row]); }

    // The id of the key held by `cell`, a cell of the same column (or of the same text store, for
    // an interned column); a text met for the first time gets the next id.
    std::uint32_t id_of_cell(text_cell cell) {
        if (cell.is_missing()) return missing_id_ != no_id ? missing_id_ : add_missing();
        if (interned_) {
            const std::uint32_t id = id_by_offset_[interned_slot(cell)];
            return id != no_id ? id : add_interned(cell);
        }
        const std::string_view text = keys_->text_of(cell);
        auto it = ids_.find(absl::string_view(text.data(), text.size()));
        return it != ids_.end() ? it->second : add_text(text, cell);
    }

    std::size_t size() const { return cells_.size(); }
    bool is_missing(std::uint32_t id) const { return id == missing_id_; }
    text_cell key(std::uint32_t id) const { return cells_[id]; }
    std::string_view text(std::uint32_t id) const { return keys_->text_of(cells_[id]); }
    const std::shared_ptr<const text_store>& store() const { return keys_->store(); }

    // The ids in group order: ascending by code point (UTF-8 byte order is code-point order, so
    // texts compare as bytes), the missing key last. Sorted once and kept (the summaries and the
    // insights each ask for it) until another id is added; callers on several threads may ask
    // at once.
    const std::vector<std::uint32_t>& group_order() const;

private:
    static constexpr std::uint32_t no_id = UINT32_MAX;
    std::uint32_t add_missing();
    std::uint32_t add_interned(text_cell cell);
    // An interned text's slot is its offset; the empty text, which may share its offset with the
    // text stored after it, has the last slot.
    std::size_t interned_slot(text_cell cell) const {
        return cell.length == 0 ? id_by_offset_.size() - 1 : cell.offset;
    }
    std::uint32_t add_text(std::string_view text, text_cell cell);

    const column* keys_;
    bool interned_;
    // Keyed by views of copies of the texts, packed together in blocks: the first cells of the
    // keys lie scattered over the whole report, and comparing against them would miss the cache
    // on every row.
    // (absl::string_view, as this Abseil build hashes std::string_view with the slower std::hash.)
    absl::flat_hash_map<absl::string_view, std::uint32_t> ids_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_used_ = 0, block_size_ = 0;
    std::vector<std::uint32_t> id_by_offset_;  // used when interned
    std::vector<text_cell> cells_;             // the key of each id
    std::uint32_t missing_id_ = no_id;
    // The group order, sorted on first demand for `size` ids.
    struct order_cache {
        std::mutex lock;
        std::size_t size = SIZE_MAX;
        std::vector<std::uint32_t> order;
    };
    std::unique_ptr<order_cache> order_ = std::make_unique<order_cache>();
};

// Position in group order of each id, given the ids in group order.
std::vector<std::uint32_t> ranks_of(const std::vector<std::uint32_t>& order);

}  // namespace vantoro
