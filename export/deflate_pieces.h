// Compressing a zip member's data in pieces made independently of each other, on any thread,
// that join into one deflate stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

namespace vantoro {

// One piece of a member's data, compressed: raw deflate blocks that start afresh (no reference
// to earlier data) and end on a byte with an empty stored block (a sync flush) and no final
// block. Such pieces, written one after another and followed by deflate_stream_end, are one
// deflate stream that any reader inflates in one go.
struct packed_piece {
    std::string bytes;
    std::uint32_t crc = 0;   // CRC-32 of the data before compression
    std::uint64_t size = 0;  // bytes of data before compression
};

// The two bytes of an empty final block (fixed Huffman codes, end of block at once), which
// close a stream of pieces.
inline constexpr std::string_view deflate_stream_end{"\x03\x00", 2};

// The CRC-32 of data A followed by data B, from the CRC-32 of each and B's length.
inline std::uint32_t joined_crc(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t size_b) {
    return static_cast<std::uint32_t>(crc32_combine(crc_a, crc_b, static_cast<z_off_t>(size_b)));
}

// zlib's deflate (level 1 to 9) for pieces. zlib rather than libdeflate, which is faster but
// always ends its output with a final block, so that its outputs cannot be joined. One per
// thread; reused from piece to piece.
class piece_deflater {
public:
    explicit piece_deflater(int level);
    ~piece_deflater();
    piece_deflater(const piece_deflater&) = delete;
    piece_deflater& operator=(const piece_deflater&) = delete;

    // Compresses `data` into `out` (replacing what it held). An empty `data` gives no bytes.
    // Throws std::bad_alloc when zlib runs out of memory.
    void pack(std::string_view data, packed_piece& out);

private:
    z_stream stream_{};
};

}  // namespace vantoro
