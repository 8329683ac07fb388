// Growing the bit matrix, and giving it up for a hash set when it would get too large.
#include "processing/summaries/id_pair_set.h"

#include <algorithm>
#include <bit>

namespace vantoro {

namespace {
std::uint64_t pack(std::uint64_t owner, std::uint64_t period) { return owner << 32 | period; }
}  // namespace

void id_pair_set::insert_slow(std::uint32_t owner, std::uint32_t period) {
    if (dense_) {
        // Grow by doubling, so that ids arriving one by one cost amortised constant time.
        const std::size_t owners = std::max<std::size_t>(owners_, std::bit_ceil(std::size_t{owner} + 1));
        const std::size_t stride = std::max<std::size_t>(stride_, std::bit_ceil(std::size_t{period} / 64 + 1));
        if (owners * stride <= budget_words_) {
            std::vector<std::uint64_t> bits(owners * stride);
            for (std::size_t o = 0; o < owners_; ++o)
                std::copy_n(bits_.begin() + o * stride_, stride_, bits.begin() + o * stride);
            bits_ = std::move(bits);
            owners_ = owners;
            stride_ = stride;
            insert(owner, period);
            return;
        }
        for (auto pair : pairs()) hashed_.insert(pair);
        bits_ = {};
        dense_ = false;
    }
    hashed_.insert(pack(owner, period));
}

std::vector<std::uint64_t> id_pair_set::pairs() const {
    if (!dense_) return {hashed_.begin(), hashed_.end()};
    std::vector<std::uint64_t> out;
    for (std::size_t o = 0; o < owners_; ++o)
        for (std::size_t w = 0; w < stride_; ++w)
            for (std::uint64_t word = bits_[o * stride_ + w]; word != 0; word &= word - 1)
                out.push_back(pack(o, w * 64 + static_cast<std::uint64_t>(std::countr_zero(word))));
    return out;
}

}  // namespace vantoro
