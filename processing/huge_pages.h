// Huge-page advice for large arrays that are written right after they are taken.
#pragma once

#include <cstddef>

namespace vantoro {

// Advises huge pages for the 2 MiB-aligned interior of [data, data + bytes), before its first
// touch: on our machines first touching a fresh 4 KiB page costs more than filling it, and a
// million-row column needs thousands of them.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace vantoro
