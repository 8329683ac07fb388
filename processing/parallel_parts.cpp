// Thread count and page population for the parallel passes of a load.
#include "processing/parallel_parts.h"

#include <sys/mman.h>

namespace vantoro {

std::size_t load_threads(std::size_t requested) {
    if (requested != 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

void populate_pages(void* data, std::size_t bytes, std::size_t parts) {
#if defined(MADV_POPULATE_WRITE)
    constexpr std::size_t page = 4096;
    // Below a few huge pages there is nothing to share out.
    constexpr std::size_t min_bytes_per_part = std::size_t{4} << 20;
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~std::uintptr_t{page - 1};
    const auto last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t{page - 1};
    if (last <= first) return;
    const std::size_t pages = (last - first) / page;
    if (parts <= 1) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        return;
    }
    const std::size_t n = part_count(last - first, min_bytes_per_part, parts);
    run_parts(n, [&](std::size_t part) {
        const std::uintptr_t begin = first + part_begin(pages, n, part) * page;
        const std::uintptr_t end = first + part_begin(pages, n, part + 1) * page;
        // A kernel without the advice answers EINVAL; the pages are then faulted on first write.
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    });
#else
    (void)data;
    (void)bytes;
    (void)parts;
#endif
}

}  // namespace vantoro
