// A fixed-capacity array of plain values in memory of its own (an anonymous mapping), for the
// large per-row arrays that live for one stage of a load: freeing it hands the memory back to the
// system at once, where a freed std::vector of megabytes stays in the allocator's heap and keeps
// counting in the process's peak for the rest of the load. A large array is advised for huge
// pages, which makes its first touch several times cheaper than the 4 KiB pages a vector gets on
// our machines; a capacity that is never written costs nothing, so an array may be sized for
// the most it could ever hold.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace vantoro {

template <typename value>
class mapped_array {
    static_assert(std::is_trivially_copyable_v<value>);

public:
    mapped_array() = default;
    // Room for `capacity` values; pages are taken only as they are written, and read as zero
    // bytes until then.
    explicit mapped_array(std::size_t capacity) : capacity_(capacity) {
        if (capacity == 0) return;
        void* p = ::mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        if (bytes() >= (std::size_t{2} << 20)) ::madvise(p, bytes(), MADV_HUGEPAGE);
        data_ = static_cast<value*>(p);
    }
    // `count` copies of `v`: pages are taken as they are filled, huge pages for a large array.
    mapped_array(std::size_t count, value v) : mapped_array(count) {
        for (std::size_t i = 0; i < count; ++i) data_[i] = v;
        size_ = count;
    }
    ~mapped_array() { release(); }
    mapped_array(mapped_array&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    mapped_array& operator=(mapped_array&& other) noexcept {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    mapped_array(const mapped_array&) = delete;
    mapped_array& operator=(const mapped_array&) = delete;

    // Appends `v`; the caller sized the array for every value it appends.
    void push_back(value v) {
        if (size_ == capacity_) throw std::bad_alloc();
        data_[size_++] = v;
    }
    value operator[](std::size_t i) const { return data_[i]; }
    // The values, for writers that fill parts of the capacity at once (see set_size).
    value* data() { return data_; }
    std::size_t capacity() const { return capacity_; }
    // Takes the first `n` values (at most the capacity) as the array's, however they were
    // written: through push_back or through data().
    void set_size(std::size_t n) {
        if (n > capacity_) throw std::bad_alloc();
        size_ = n;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Frees the memory now.
    void release() {
        if (data_) ::munmap(data_, bytes());
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    std::size_t bytes() const { return capacity_ * sizeof(value); }

    value* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace vantoro
