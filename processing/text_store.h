// Immutable byte storage that the text cells of a report table point into.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro {

// One contiguous, read-only block of UTF-8 text. A whole report file lives in one store, so a
// cell costs an offset and a length instead of a string of its own. Large stores are allocated
// on 2 MiB boundaries and advised for huge pages: on our machines the first touch of a fresh
// 4 KiB page is what dominates the cost of reading a big report.
class text_store {
public:
    // A store holding a copy of `text`.
    static std::shared_ptr<text_store> from_string(std::string_view text);
    // A zero-filled, writable store of `size` bytes, for a reader to fill in place.
    static std::shared_ptr<text_store> allocate(std::size_t size);
    // A store that takes over `text`'s bytes without copying them.
    static std::shared_ptr<text_store> adopt(std::string text);

    /// One store holding the texts of `parts` one after another; `bases` receives where each
    /// part's bytes begin. Parts that are mappings of their own are moved into the new store
    /// page by page (mremap: no copy, no fresh memory) and left empty; only their owner may hold
    /// them, and nothing may read them afterwards. Smaller parts are copied.
    static std::shared_ptr<text_store> concatenate(const std::vector<std::shared_ptr<const text_store>>& parts,
                                                   std::vector<std::size_t>& bases);

    ~text_store();
    text_store(const text_store&) = delete;
    text_store& operator=(const text_store&) = delete;

    const char* data() const { return data_; }
    char* mutable_data() { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    // Shrinks the visible size (the allocation stays); used once the reader knows the real length.
    void truncate(std::size_t size) { if (size < size_) size_ = size; }

private:
    text_store() = default;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
    std::string adopted_;  // the bytes, when taken over from a string
};

// Collects texts into one store; used for columns computed from other columns.
class text_store_builder {
public:
    // Makes room for `bytes` in all, so that a builder whose size is known never grows by copies.
    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    // Appends `text` and returns its offset in the finished store.
    std::size_t append(std::string_view text);
    std::size_t size() const { return text_.size(); }
    // The store of everything appended; it takes over the collected bytes without a copy.
    std::shared_ptr<const text_store> finish();

private:
    std::string text_;
};

}  // namespace vantoro
