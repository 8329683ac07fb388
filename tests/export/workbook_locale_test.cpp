// Numbers in the workbook do not depend on the locale of the process that writes it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

// Switches LC_NUMERIC to a locale whose decimal separator is a comma, as a desktop session in
// German would, and back at the end. When the system has no such locale compiled, one is
// compiled into a scratch folder (glibc finds it through LOCPATH).
class comma_decimal_locale {
public:
    comma_decimal_locale() {
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        if (try_locales()) return;
        std::string command = "localedef -i de_DE -f UTF-8 '" + compiled_.path() +
                              "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        ::setenv("LOCPATH", compiled_.path().c_str(), 1);
        try_locales();
    }
    ~comma_decimal_locale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        ::unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    bool try_locales() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "id_ID.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point == std::string(",")) {
                active_ = true;
                return true;
            }
        }
        return false;
    }

    std::string previous_;
    temp_folder compiled_;
    bool active_ = false;
};

TEST(workbook_locale, numbers_are_written_with_a_decimal_point_under_a_comma_locale) {
    comma_decimal_locale locale;
    if (!locale.active())
        GTEST_SKIP() << "no comma-decimal locale (de_DE.UTF-8) is available and localedef could "
                        "not compile one; install the 'locales' package to run this test";
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "%.1f", 2.5);
    ASSERT_STREQ(formatted, "2,5") << "the C library does not follow the comma locale";

    result_bundle b;
    b.store_summary = table_of({{"Avg_Royalty_Per_Play", column::numbers({2.5, -1234.0625, 1e-7})}});
    temp_folder folder;
    std::string path = folder.file("locale.xlsx");
    write_workbook(b, path);

    // The export leaves the process's locale as it found it.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
    read_workbook book = read_back(path);
    EXPECT_EQ(book.sheets[0].rows, (std::vector<std::vector<std::string>>{
                                       {"s:Avg_Royalty_Per_Play"},
                                       {"n:2.5"},
                                       {"n:-1234.0625"},
                                       {"n:1e-07"}}));
}

}  // namespace
}  // namespace vantoro::testing
