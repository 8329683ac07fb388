// The workbook's zip container through minizip, which writes the local headers, the directory and
// the ZIP64 records, and takes data already compressed ("raw" members).
#include "export/zip_package.h"

#include <cerrno>
#include <cstdio>

#include <zip.h>

#include "export/failure_reasons.h"

namespace vantoro {

namespace {

// The file's stdio buffer: minizip writes in pieces of at most 64 KiB, and the default buffer
// of 4 KiB would cost a system call for each 4 KiB of the workbook.
constexpr std::size_t file_buffer = std::size_t{1} << 20;

zipFile as_zip(void* zip) { return static_cast<zipFile>(zip); }

[[noreturn]] void failed(const char* what) {
    const int err = errno != 0 ? errno : EIO;
    throw package_write_error(err, std::string(what) + ": " + errno_reason(err));
}

// minizip's own stdio file functions, with a larger buffer set right after the file opens.
voidpf open_buffered(voidpf opaque, const void* name, int mode) {
    auto* standard = static_cast<zlib_filefunc64_def*>(opaque);
    voidpf file = standard->zopen64_file(standard->opaque, name, mode);
    if (file) std::setvbuf(static_cast<std::FILE*>(file), nullptr, _IOFBF, file_buffer);
    return file;
}

zip_fileinfo dated_1980() {
    zip_fileinfo info{};
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 1980;
    return info;
}

}  // namespace

zip_package::zip_package(const std::string& path, bool zip64) : zip64_(zip64) {
    static zlib_filefunc64_def standard = [] {
        zlib_filefunc64_def functions{};
        fill_fopen64_filefunc(&functions);
        return functions;
    }();
    zlib_filefunc64_def functions = standard;
    functions.zopen64_file = open_buffered;
    functions.opaque = &standard;
    errno = 0;
    zip_ = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip_) failed("cannot create the file");
}

zip_package::~zip_package() {
    if (zip_) zipClose(as_zip(zip_), nullptr);
}

void zip_package::add(const std::string& name, std::string_view data) {
    const zip_fileinfo info = dated_1980();
    errno = 0;
    if (zipOpenNewFileInZip4_64(as_zip(zip_), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, 0, 0) != ZIP_OK)
        failed("cannot write the file");
    if (zipWriteInFileInZip(as_zip(zip_), data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
        zipCloseFileInZip(as_zip(zip_)) != ZIP_OK)
        failed("cannot write the file");
}

void zip_package::begin_packed(const std::string& name) {
    const zip_fileinfo info = dated_1980();
    errno = 0;
    if (zipOpenNewFileInZip4_64(as_zip(zip_), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, 0, zip64_ ? 1 : 0) != ZIP_OK)
        failed("cannot write the file");
    packed_so_far_ = 0;
}

void zip_package::write_packed(std::string_view bytes) {
    errno = 0;
    // minizip takes at most 4 GiB per call.
    while (!bytes.empty()) {
        const std::size_t step = std::min<std::size_t>(bytes.size(), 1u << 30);
        if (zipWriteInFileInZip(as_zip(zip_), bytes.data(), static_cast<unsigned>(step)) != ZIP_OK)
            failed("cannot write the file");
        bytes.remove_prefix(step);
        packed_so_far_ += step;
    }
}

void zip_package::end_packed(std::uint64_t size, std::uint32_t crc) {
    errno = 0;
    if (zipCloseFileInZipRaw64(as_zip(zip_), size, crc) != ZIP_OK) failed("cannot write the file");
}

void zip_package::finish() {
    void* zip = zip_;
    zip_ = nullptr;
    errno = 0;
    if (zipClose(as_zip(zip), nullptr) != ZIP_OK) failed("cannot write the file");
}

}  // namespace vantoro
