// The temporary-space estimate of an export covers what the workbook library really writes.
#include <gtest/gtest.h>

#include <string>

#include "export/scratch_space.h"
#include "export/workbook_writer.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

// The estimate must not fall short of the real sheet XML (a full temporary folder would go
// unnoticed), nor overshoot it so far that an export with room enough is refused.
TEST(scratch_space, estimate_covers_the_real_sheet_xml_without_wild_excess) {
    result_bundle b = generated_bundle(3000);
    // Long numbers: the widest "%.16G" forms.
    numbers precise;
    for (int i = 0; i < 3000; ++i) precise.push_back(-1.0 / (i + 3) * 1e-100);
    b.region.add_column("Precise", column::numbers(precise));

    temp_folder folder;
    std::string path = folder.file("sizes.xlsx");
    write_workbook(b, path);
    read_workbook book = read_back(path);

    const report_table* tables[] = {&b.store_summary, &b.detail_ext, &b.region, &b.df_cleaned};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(book.sheets[i].name);
        auto real = book.part_sizes.at("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
        auto estimate = estimated_sheet_bytes(*tables[i]);
        EXPECT_GE(estimate, real);
        EXPECT_LE(estimate, real * 2);
    }
}

TEST(scratch_space, too_little_free_space_is_refused_with_the_figures) {
    temp_folder folder;
    EXPECT_NO_THROW(require_free_space(folder.path(), 1));
    try {
        require_free_space(folder.path(), std::uint64_t{1} << 62);
        ADD_FAILURE() << "no failure";
    } catch (const export_error& e) {
        EXPECT_NE(std::string(e.what()).find("not enough free space in the temporary folder '" +
                                             folder.path() + "': about 4398046511104 MB needed, "),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace vantoro::testing
