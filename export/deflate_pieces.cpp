// Independent deflate pieces with zlib: a fresh stream state for each, ended by a sync flush.
#include "export/deflate_pieces.h"

#include <algorithm>
#include <new>

#include <libdeflate.h>

namespace vantoro {

piece_deflater::piece_deflater(int level) {
    // Raw deflate (negative window bits): the zip member carries its own sizes and CRC-32.
    if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
}

piece_deflater::~piece_deflater() { deflateEnd(&stream_); }

void piece_deflater::pack(std::string_view data, packed_piece& out) {
    out.size = data.size();
    // libdeflate's CRC-32 uses the processor's carry-less multiplication, several times zlib's speed.
    out.crc = libdeflate_crc32(0, data.data(), data.size());
    out.bytes.clear();
    if (data.empty()) return;
    // Back to the start of a stream: the piece refers to nothing before it.
    deflateReset(&stream_);
    // deflateBound covers the data; the sync flush adds at most a few bytes to it.
    out.bytes.resize(deflateBound(&stream_, static_cast<uLong>(data.size())) + 16);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    std::size_t in_left = data.size();
    std::size_t written = 0;
    for (;;) {
        // zlib counts in 32 bits: a piece larger than that goes in in steps.
        const std::size_t step = std::min<std::size_t>(in_left, 1u << 30);
        stream_.avail_in = static_cast<uInt>(step);
        in_left -= step;
        do {
            if (written == out.bytes.size()) out.bytes.resize(out.bytes.size() * 2);
            stream_.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + written);
            const std::size_t room = std::min<std::size_t>(out.bytes.size() - written, 1u << 30);
            stream_.avail_out = static_cast<uInt>(room);
            const int status = deflate(&stream_, in_left == 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
            if (status == Z_MEM_ERROR) throw std::bad_alloc();
            written += room - stream_.avail_out;
        } while (stream_.avail_out == 0 || stream_.avail_in > 0);
        if (in_left == 0) break;
    }
    out.bytes.resize(written);
}

}  // namespace vantoro
