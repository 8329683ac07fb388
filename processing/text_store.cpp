// Allocation of text stores, with huge-page advice for large ones.
#include "processing/text_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vantoro {

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this size a plain allocation is cheaper than a mapping; from it on a mapping takes huge
// pages, one fault and one zeroing per 2 MiB instead of 512 faults and a fill.
constexpr std::size_t map_threshold = std::size_t{2} << 20;
}  // namespace

std::shared_ptr<text_store> text_store::from_string(std::string_view text) {
    auto store = allocate(text.size());
    if (!text.empty()) std::memcpy(store->data_, text.data(), text.size());
    return store;
}

std::shared_ptr<text_store> text_store::allocate(std::size_t size) {
    std::shared_ptr<text_store> store(new text_store());
    if (size >= map_threshold) {
        std::size_t capacity = (size + huge_page - 1) / huge_page * huge_page;
        void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        madvise(p, capacity, MADV_HUGEPAGE);
        store->data_ = static_cast<char*>(p);
        store->capacity_ = capacity;
        store->mapped_ = true;
    } else {
        store->data_ = new char[size + 1]();
        store->capacity_ = size + 1;
    }
    store->size_ = size;
    return store;
}

std::shared_ptr<text_store> text_store::adopt(std::string text) {
    std::shared_ptr<text_store> store(new text_store());
    store->adopted_ = std::move(text);
    store->data_ = store->adopted_.data();
    store->size_ = store->adopted_.size();
    store->capacity_ = store->adopted_.capacity();
    return store;
}

std::shared_ptr<text_store> text_store::concatenate(const std::vector<std::shared_ptr<const text_store>>& parts,
                                                   std::vector<std::size_t>& bases) {
    // Mapped parts start on huge-page borders, so moved pages stay huge pages; copied ones follow
    // one another.
    bases.assign(parts.size(), 0);
    std::size_t end = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i]->mapped_) {
            end = (end + huge_page - 1) / huge_page * huge_page;
            bases[i] = end;
            end += parts[i]->capacity_;
        }
    }
    const std::size_t mapped_end = end;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i]->mapped_) {
            bases[i] = end;
            end += parts[i]->size_;
        }
    }
    std::shared_ptr<text_store> store(new text_store());
    const std::size_t capacity = std::max<std::size_t>((end + huge_page - 1) / huge_page * huge_page, huge_page);
    void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    store->data_ = static_cast<char*>(p);
    store->capacity_ = capacity;
    store->mapped_ = true;
    store->size_ = end;
    if (end > mapped_end) madvise(store->data_ + mapped_end, capacity - mapped_end, MADV_HUGEPAGE);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto* part = const_cast<text_store*>(parts[i].get());
        if (part->mapped_) {
            void* moved = mremap(part->data_, part->capacity_, part->capacity_, MREMAP_MAYMOVE | MREMAP_FIXED,
                                 store->data_ + bases[i]);
            if (moved == MAP_FAILED) {
                // The kernel would not move it: copy instead (the part keeps its pages).
                std::memcpy(store->data_ + bases[i], part->data_, part->size_);
                continue;
            }
            part->data_ = nullptr;
            part->size_ = 0;
            part->capacity_ = 0;
            part->mapped_ = false;
        } else if (part->size_) {
            std::memcpy(store->data_ + bases[i], part->data_, part->size_);
        }
    }
    return store;
}

text_store::~text_store() {
    if (mapped_)
        munmap(data_, capacity_);
    else if (!data_)
        return;
    else if (data_ != adopted_.data())
        delete[] data_;
}

std::size_t text_store_builder::append(std::string_view text) {
    std::size_t offset = text_.size();
    text_.append(text);
    return offset;
}

std::shared_ptr<const text_store> text_store_builder::finish() {
    // A small text lives inside the string object itself; a copy is then as cheap as anything.
    if (text_.size() < 64) {
        auto store = text_store::from_string(text_);
        text_.clear();
        return store;
    }
    return text_store::adopt(std::exchange(text_, std::string()));
}

}  // namespace vantoro
