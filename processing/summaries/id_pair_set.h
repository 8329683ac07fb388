// A set of (owner id, period id) pairs, for building period lists while grouping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_set.h>

namespace vantoro {

// Ids are small dense numbers, so the set is normally a bit matrix of owners x periods (2,000
// stores x 12 periods take 16 KB and stay in the fastest cache, where a hash set of the same
// pairs would miss it on most rows). A matrix that would outgrow its budget (about a byte per
// row of the report) turns into a hash set of the pairs instead.
class id_pair_set {
public:
    explicit id_pair_set(std::size_t rows) : budget_words_(rows / 8 + 4096) {}

    void insert(std::uint32_t owner, std::uint32_t period) {
        if (dense_ && owner < owners_ && period < 64 * stride_) {
            bits_[owner * stride_ + period / 64] |= std::uint64_t{1} << (period % 64);
            return;
        }
        insert_slow(owner, period);
    }

    // Every pair, packed as owner << 32 | period, in no particular order.
    std::vector<std::uint64_t> pairs() const;

private:
    void insert_slow(std::uint32_t owner, std::uint32_t period);

    std::size_t budget_words_;
    bool dense_ = true;
    std::size_t owners_ = 0, stride_ = 0;  // matrix rows, and 64-bit words per row
    std::vector<std::uint64_t> bits_;
    absl::flat_hash_set<std::uint64_t> hashed_;
};

}  // namespace vantoro
