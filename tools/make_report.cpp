// make_report: writes the benchmarks' realistic royalty report, so that a whole run can be timed
// and its peak memory measured from the command line:
//   make_report 1000000 /tmp/report_1m.csv
//   make_report --messy 1000000 /tmp/messy_1m.csv   (bench/messy_report.h: as messy as users' reports)
//   /usr/bin/time -v report_dump --count /tmp/report_1m.csv
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "bench/messy_report.h"
#include "bench/report_generator.h"

int main(int argc, char** argv) {
    const bool messy = argc > 1 && std::string_view(argv[1]) == "--messy";
    if (messy) {
        --argc;
        ++argv;
    }
    vantoro::bench::report_shape shape;
    const std::string_view rows = argc == 3 ? argv[1] : "";
    const auto parsed = std::from_chars(rows.data(), rows.data() + rows.size(), shape.rows);
    if (argc != 3 || rows.empty() || parsed.ec != std::errc() || parsed.ptr != rows.data() + rows.size()) {
        std::fprintf(stderr, "usage: make_report [--messy] ROWS OUT_FILE\n");
        return 2;
    }
    try {
        const std::size_t bytes = messy ? vantoro::bench::write_messy_report(argv[2], shape.rows)
                                        : vantoro::bench::write_report(argv[2], shape);
        std::printf("%s: %zu rows, %zu bytes\n", argv[2], shape.rows, bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
