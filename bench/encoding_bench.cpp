// The cost of reading a report in another encoding: process_file on the 1,000,000-row generated
// report (bench/report_generator.h) as written (UTF-8), converted to Windows-1252 (characters it
// lacks become '?'), and to UTF-16 with a byte-order mark, each detected without a choice. The
// three runs alternate within a repetition, so a busy machine slows them alike; quote the
// medians and their ratios:
//     build/bench/encoding_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// "ratio_to_utf8" is this encoding's time over the UTF-8 time of the same repetition.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/report_generator.h"
#include "processing/result_bundle.h"
#include "processing/unicode_text.h"

namespace {

std::string scratch_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("vantoro_encoding_bench_" + std::to_string(::getpid()) + "_" + name + ".csv"))
        .string();
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Windows-1252 bytes of UTF-8 text: ASCII and Latin-1 letters as they are, the euro sign as 0x80,
// anything else '?'.
std::string to_windows_1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = vantoro::decode_utf8(text, pos);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            out += static_cast<char>(c);
        else
            out += c == 0x20AC ? '\x80' : '?';
    }
    return out;
}

std::string to_utf16le_with_mark(std::string_view text) {
    std::string out = "\xFF\xFE";
    out.reserve(text.size() * 2 + 2);
    auto unit = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = vantoro::decode_utf8(text, pos);
        if (c < 0x10000) {
            unit(static_cast<char16_t>(c));
        } else {
            unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

struct report_files {
    std::string utf8 = scratch_path("utf8");
    std::string windows_1252 = scratch_path("cp1252");
    std::string utf16 = scratch_path("utf16");
    report_files() {
        vantoro::bench::report_shape shape;
        shape.rows = 1'000'000;
        vantoro::bench::write_report(utf8, shape);
        const std::string text = read_all(utf8);
        std::ofstream(windows_1252, std::ios::binary) << to_windows_1252(text);
        std::ofstream(utf16, std::ios::binary) << to_utf16le_with_mark(text);
    }
    ~report_files() {
        for (const auto* p : {&utf8, &windows_1252, &utf16}) std::filesystem::remove(*p);
    }
};

const report_files& files() {
    static const report_files written;
    return written;
}

double seconds_to_load(const std::string& path, std::size_t& rows) {
    const auto start = std::chrono::steady_clock::now();
    vantoro::result_bundle bundle = vantoro::process_file(path);
    const auto end = std::chrono::steady_clock::now();
    rows = bundle.df_cleaned.row_count();
    return std::chrono::duration<double>(end - start).count();
}

// range(0): 0 UTF-8, 1 Windows-1252, 2 UTF-16. Each iteration loads UTF-8 and the encoding in
// turn; the reported time is the encoding's.
void encoding_bench(benchmark::State& state) {
    const report_files& f = files();
    const std::string* paths[] = {&f.utf8, &f.windows_1252, &f.utf16};
    const std::string& path = *paths[state.range(0)];
    double ratio = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        std::size_t utf8_rows = 0;
        const double utf8_seconds = seconds_to_load(f.utf8, utf8_rows);
        const double seconds = seconds_to_load(path, rows);
        state.SetIterationTime(seconds);
        ratio = seconds / utf8_seconds;
    }
    state.counters["ratio_to_utf8"] = ratio;
    state.counters["kept_rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

BENCHMARK(encoding_bench)
    ->ArgName("encoding")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
