// Statements sent as workbooks: every kind of cell keeps its meaning, a sheet goes through the
// same reading as a CSV file (title lines, total line, sheet rows as line numbers), the sheet that
// holds the statement is found, and bad workbooks are refused with a message that says why.
// The workbooks are written here: with libxlsxwriter, or part by part into a zip archive where a
// workbook must hold what no writer library writes (a formula without a result, a zip bomb).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <unzip.h>
#include <zip.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "processing/reading/csv_reader.h"
#include "processing/reading/isolated_workbook_read.h"
#include "processing/reading/workbook_grid.h"
#include "processing/reading/zip_part_reader.h"
#include "processing/result_bundle.h"
#include "tests/processing/peak_memory.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A scratch workbook path, removed when it goes away.
class temp_workbook {
public:
    explicit temp_workbook(const std::string& extension = ".xlsx") {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("vantoro_workbook_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + extension))
                    .string();
    }
    ~temp_workbook() { std::filesystem::remove(path_); }
    temp_workbook(const temp_workbook&) = delete;
    temp_workbook& operator=(const temp_workbook&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const char* const statement_header[] = {"Store Name", "Sales Region", "Sales Type", "Sales Period", "Units of Sold",
                                        "Final Royalty"};

// Writes an XLSX workbook with libxlsxwriter; `fill` writes its sheets.
void write_xlsx(const std::string& path, const std::function<void(lxw_workbook*)>& fill) {
    lxw_workbook* book = workbook_new(path.c_str());
    ASSERT_NE(book, nullptr);
    fill(book);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

void write_header(lxw_worksheet* sheet, lxw_row_t row) {
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(sheet, row, c, statement_header[c], nullptr);
}

void write_sale(lxw_worksheet* sheet, lxw_row_t row, const char* store, double units, double royalty) {
    worksheet_write_string(sheet, row, 0, store, nullptr);
    worksheet_write_string(sheet, row, 1, "US", nullptr);
    worksheet_write_string(sheet, row, 2, "Stream", nullptr);
    worksheet_write_string(sheet, row, 3, "2024-03", nullptr);
    worksheet_write_number(sheet, row, 4, units, nullptr);
    worksheet_write_number(sheet, row, 5, royalty, nullptr);
}

// Writes a zip archive of `parts` (name, bytes), deflated.
void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                                        bytes.size() >= 0xFFFFFFFFu),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// The smallest XLSX workbook, part by part: one sheet "Sheet1" and its shared strings.
class raw_xlsx {
public:
    // Adds sheet row `row` (from 1): `texts` as shared strings from column A, then `cells` as raw
    // cell bodies (attributes and content after the address: "><v>4</v>").
    void add_row(int row, const std::vector<std::string>& texts, const std::vector<std::string>& cells = {}) {
        rows_ += "<row r=\"" + std::to_string(row) + "\">";
        char column = 'A';
        for (const std::string& text : texts) {
            rows_ += std::string("<c r=\"") + column++ + std::to_string(row) + "\" t=\"s\"><v>" +
                     std::to_string(strings_.size()) + "</v></c>";
            strings_.push_back(text);
        }
        for (const std::string& cell : cells)
            rows_ += std::string("<c r=\"") + column++ + std::to_string(row) + "\"" + cell + "</c>";
        rows_ += "</row>";
    }
    void add_header() {
        add_row(1, {"Store Name", "Sales Region", "Sales Type", "Sales Period", "Units of Sold", "Final Royalty"});
    }
    // Raw XML after the last row, inside <sheetData>.
    void add_raw(const std::string& xml) { rows_ += xml; }
    // The workbook's properties (its date system) and its styles part (the inside of <styleSheet>).
    void set_workbook_properties(const std::string& xml) { workbook_properties_ = xml; }
    void set_styles(const std::string& xml) { styles_ = xml; }

    std::vector<std::pair<std::string, std::string>> parts() const {
        const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const std::string package = "http://schemas.openxmlformats.org/package/2006/";
        const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const std::string office = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
        std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + main + "\">";
        for (const std::string& text : strings_) sst += "<si><t>" + text + "</t></si>";
        sst += "</sst>";
        return {
            {"[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"" + package + "content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + office + "sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + office + "worksheet+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + office + "sharedStrings+xml\"/></Types>"},
            {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + package +
                                "relationships\"><Relationship Id=\"rId1\" Type=\"" + relationships +
                                "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
            {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + main +
                                    "\" xmlns:r=\"" + relationships +
                                    "\">" + workbook_properties_ +
                                    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + package +
                 "relationships\"><Relationship Id=\"rId1\" Type=\"" + relationships +
                 "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + relationships +
                 "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + relationships +
                 "/styles\" Target=\"styles.xml\"/></Relationships>"},
            {"xl/sharedStrings.xml", sst},
            {"xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + main + "\">" + styles_ +
                                  "</styleSheet>"},
            {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main +
                                             "\"><sheetData>" + rows_ + "</sheetData></worksheet>"},
        };
    }

private:
    std::vector<std::string> strings_;
    std::string rows_;
    std::string workbook_properties_;
    std::string styles_;
};

std::vector<std::optional<std::string>> row_texts(const report_table& table, std::size_t row) {
    std::vector<std::optional<std::string>> out;
    for (const column& c : table.columns) {
        if (c.is_missing(row))
            out.emplace_back(std::nullopt);
        else
            out.emplace_back(std::string(c.text(row)));
    }
    return out;
}

// The workbook test goes by content, never by name: a CSV file named like a workbook, and one
// whose first store's name starts with the letters of a zip signature ("PK"), read as text with
// every row and every name as from a ".csv" name.
TEST(workbook_reading, text_named_like_a_workbook_reads_as_text_unchanged) {
    const std::string text =
        "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
        "PK Music,ID,Stream,100,5,2024-01\n"
        "Store B,MY,Download,50,20,2024-02\n";
    temp_workbook as_csv(".csv");
    std::ofstream(as_csv.path(), std::ios::binary) << text;
    const result_bundle want = process_file(as_csv.path());
    for (const char* ending : {".xlsx", ".xls", ".ods"}) {
        SCOPED_TRACE(ending);
        temp_workbook named(ending);
        std::ofstream(named.path(), std::ios::binary) << text;
        const result_bundle got = process_file(named.path());
        EXPECT_EQ(got.source.kind, report_source::file_kind::text);
        ASSERT_EQ(got.df_cleaned.row_count(), want.df_cleaned.row_count());
        for (std::size_t row = 0; row < want.df_cleaned.row_count(); ++row) {
            EXPECT_EQ(got.df_cleaned["Store Name"].text(row), want.df_cleaned["Store Name"].text(row));
            EXPECT_EQ(got.df_cleaned["Final Royalty"].number(row), want.df_cleaned["Final Royalty"].number(row));
        }
    }
}

TEST(workbook_reading, every_cell_kind_reads_as_its_text_or_number) {
    temp_workbook file;
    write_xlsx(file.path(), [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Cells");
        lxw_format* day = workbook_add_format(book);
        format_set_num_format(day, "yyyy-mm-dd");
        lxw_format* month = workbook_add_format(book);
        format_set_num_format(month, "mmm yyyy");
        lxw_format* money = workbook_add_format(book);
        format_set_num_format(money, "#,##0.00 \"USD\"");
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        write_header(sheet, 0);
        worksheet_write_string(sheet, 0, 6, "Note", nullptr);

        worksheet_write_string(sheet, 1, 0, "Spotify", nullptr);
        lxw_rich_string_tuple first = {bold, const_cast<char*>("U")};
        lxw_rich_string_tuple second = {nullptr, const_cast<char*>("S")};
        lxw_rich_string_tuple* rich[] = {&first, &second, nullptr};
        worksheet_write_rich_string(sheet, 1, 1, rich, nullptr);
        worksheet_write_string(sheet, 1, 2, "Stream", nullptr);
        lxw_datetime march_15 = {2024, 3, 15, 0, 0, 0};
        worksheet_write_datetime(sheet, 1, 3, &march_15, day);
        worksheet_write_number(sheet, 1, 4, 3, nullptr);
        worksheet_write_number(sheet, 1, 5, 0.25, money);
        worksheet_write_boolean(sheet, 1, 6, 1, nullptr);

        // A hidden row, a formula's saved number and text.
        lxw_row_col_options hidden = {1, 0, 0};
        worksheet_set_row_opt(sheet, 2, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        worksheet_write_string(sheet, 2, 0, "Apple", nullptr);
        worksheet_write_string(sheet, 2, 1, "GB", nullptr);
        worksheet_write_string(sheet, 2, 2, "Stream", nullptr);
        lxw_datetime march_1 = {2024, 3, 1, 0, 0, 0};
        worksheet_write_datetime(sheet, 2, 3, &march_1, month);
        worksheet_write_formula_num(sheet, 2, 4, "=E2*2", nullptr, 6);
        worksheet_write_number(sheet, 2, 5, 12345678.125, nullptr);
        worksheet_write_formula_str(sheet, 2, 6, "=A3", nullptr, "Apple");

        // Merged cells keep their text in the first cell; a hidden column reads like the others.
        worksheet_merge_range(sheet, 3, 0, 3, 1, "Merged", nullptr);
        worksheet_write_string(sheet, 3, 2, "Download", nullptr);
        worksheet_write_string(sheet, 3, 3, "2024-04", nullptr);
        worksheet_write_number(sheet, 3, 4, 1e21, nullptr);
        worksheet_write_number(sheet, 3, 5, -0.000123, nullptr);
        worksheet_write_string(sheet, 3, 6, "in a hidden column", nullptr);
        worksheet_set_column_opt(sheet, 6, 6, LXW_DEF_COL_WIDTH, nullptr, &hidden);
    });
    read_settings settings;
    const report_read read = read_report(file.path(), settings);
    EXPECT_EQ(read.kind, workbook_kind::xlsx);
    EXPECT_THAT(read.sheets, ElementsAre("Cells"));
    ASSERT_EQ(read.table.row_count(), 3u);
    using o = std::optional<std::string>;
    EXPECT_THAT(row_texts(read.table, 0), ElementsAre(o("Spotify"), o("US"), o("Stream"), o("2024-03-15"), o("3"),
                                                      o("0.25"), o("TRUE")));
    EXPECT_THAT(row_texts(read.table, 1), ElementsAre(o("Apple"), o("GB"), o("Stream"), o("2024-03"), o("6"),
                                                      o("12345678.125"), o("Apple")));
    EXPECT_THAT(row_texts(read.table, 2), ElementsAre(o("Merged"), std::nullopt, o("Download"), o("2024-04"),
                                                      o("1e+21"), o("-0.000123"), o("in a hidden column")));
}

// A number is the very double the file holds: all 17 digits where it takes them, the shortest
// text that reads back as it, a whole number without a fraction.
TEST(workbook_reading, numbers_read_back_as_the_same_doubles) {
    const std::vector<std::pair<std::string, double>> numbers = {
        {"0.30000000000000004", 0.1 + 0.2}, {"12345678.123456789", 12345678.123456789},
        {"3.0000000000000004", 3.0000000000000004}, {"2", 2.0}, {"1E+21", 1e21},
        {"-1.23E-4", -0.000123}, {"4.9406564584124654E-324", 4.9406564584124654e-324},
    };
    raw_xlsx book;
    book.add_header();
    int row = 2;
    for (const auto& [written, value] : numbers)
        book.add_row(row++, {"Spotify", "US", "Stream", "2024-03"}, {"><v>1</v>", "><v>" + written + "</v>"});
    temp_workbook file;
    write_zip(file.path(), book.parts());
    const result_bundle bundle = process_file(file.path(), load_options{});
    const column& royalty = bundle.df_cleaned["Final Royalty"];
    ASSERT_EQ(royalty.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(royalty.number(i), numbers[i].second) << numbers[i].first;
}

TEST(workbook_reading, number_formats_tell_dates_from_numbers) {
    const std::pair<const char*, number_shown> cases[] = {
        {"yyyy-mm-dd", number_shown::day},       {"dd/mm/yy", number_shown::day},
        {"mmm yyyy", number_shown::month},       {"yyyy-mm", number_shown::month},
        {"d mmm yyyy h:mm", number_shown::day_and_time},
        {"h:mm:ss", number_shown::number},       {"#,##0.00", number_shown::number},
        {"0.0%", number_shown::number},          {"[Red]#,##0;[Blue]-#,##0", number_shown::number},
        {"\"day\" 0", number_shown::number},     {"General", number_shown::number},
    };
    for (const auto& [code, shown] : cases) EXPECT_EQ(number_format_shows(code), shown) << code;
    EXPECT_EQ(builtin_number_format_shows(14), number_shown::day);
    EXPECT_EQ(builtin_number_format_shows(17), number_shown::month);
    EXPECT_EQ(builtin_number_format_shows(2), number_shown::number);
}

// Title lines above the header, a line break inside a cell, a closing total line: the same road
// as a CSV file, with the sheet's row numbers as the lines.
TEST(workbook_reading, title_lines_total_line_and_sheet_rows) {
    temp_workbook file;
    write_xlsx(file.path(), [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Statement");
        worksheet_write_string(sheet, 0, 0, "Royalty statement, first quarter", nullptr);
        worksheet_write_string(sheet, 1, 0, "Account 1042", nullptr);
        write_header(sheet, 3);
        write_sale(sheet, 4, "Shop\nNorth", 10, 2.5);
        write_sale(sheet, 5, "Spotify", 20, 4.25);
        write_sale(sheet, 6, "Deezer", 30, 1.25);
        worksheet_write_string(sheet, 7, 0, "Total", nullptr);
        worksheet_write_number(sheet, 7, 4, 60, nullptr);
        worksheet_write_number(sheet, 7, 5, 8, nullptr);
    });
    const result_bundle bundle = process_file(file.path(), load_options{});
    EXPECT_EQ(bundle.source.kind, report_source::file_kind::xlsx);
    EXPECT_EQ(bundle.source.header_line, 4u);
    EXPECT_TRUE(bundle.source.header_below_title);
    EXPECT_EQ(bundle.source.total_line, std::optional<std::size_t>(8));
    EXPECT_THAT(bundle.row_lines, ElementsAre(5u, 6u, 7u));
    EXPECT_EQ(bundle.df_cleaned["Store Name"].text(0), "Shop\nNorth");
    EXPECT_EQ(bundle.dropped_rows, 0);
}

TEST(workbook_reading, the_sheet_that_holds_the_statement_is_read) {
    temp_workbook file;
    write_xlsx(file.path(), [](lxw_workbook* book) {
        lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
        worksheet_write_string(notes, 0, 0, "Read the second sheet", nullptr);
        worksheet_write_string(notes, 0, 1, "Quarter 1", nullptr);
        worksheet_write_string(notes, 1, 0, "Rates", nullptr);
        worksheet_write_number(notes, 1, 1, 1.08, nullptr);
        lxw_worksheet* data = workbook_add_worksheet(book, "Data");
        write_header(data, 0);
        write_sale(data, 1, "Spotify", 5, 1.5);
        write_sale(data, 2, "Deezer", 7, 2.5);
        lxw_worksheet* empty = workbook_add_worksheet(book, "3");
        (void)empty;
    });
    const result_bundle chosen = process_file(file.path(), load_options{});
    EXPECT_THAT(chosen.source.sheets, ElementsAre("Notes", "Data", "3"));
    EXPECT_EQ(chosen.source.sheet, 1u);
    EXPECT_EQ(chosen.df_cleaned.row_count(), 2u);

    load_options by_place;
    by_place.sheet = "2";
    EXPECT_EQ(process_file(file.path(), by_place).source.sheet, 1u);
    load_options by_name;
    by_name.sheet = "Notes";
    try {
        process_file(file.path(), by_name);
        ADD_FAILURE() << "the notes sheet has no statement";
    } catch (const processing_error& e) {
        EXPECT_TRUE(e.columns_not_found) << e.what();
        EXPECT_FALSE(e.split_delimiter.has_value());
    }
    // A sheet's name wins over a place: the sheet named "3" is the third, and empty.
    load_options named_like_a_place;
    named_like_a_place.sheet = "3";
    EXPECT_THROW(process_file(file.path(), named_like_a_place), processing_error);
    load_options missing;
    missing.sheet = "Sales";
    try {
        process_file(file.path(), missing);
        ADD_FAILURE() << "there is no such sheet";
    } catch (const processing_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("has no sheet 'Sales'"));
        EXPECT_THAT(e.what(), HasSubstr("'Notes', 'Data', '3'"));
    }
}

// Date cells are numbers with a date format: the workbook's own formats and the built-in ones
// tell a day, a month, a day with its time; the named styles' formats (cellStyleXfs) are not the
// cells'; day 0 follows the workbook's date system (1899-12-30, or 1904-01-01).
TEST(workbook_reading, date_cells_read_in_the_workbooks_date_system) {
    const std::string styles =
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"mmm\\ yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"&quot;Paid &quot;#,##0.00\"/></numFmts>"
        "<cellStyleXfs count=\"2\"><xf numFmtId=\"14\"/><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"22\"/><xf numFmtId=\"165\"/></cellXfs>";
    using o = std::optional<std::string>;
    const struct {
        const char* system;  // the <workbookPr> element
        const char* serial;  // 2024-03-15 in that system
        const char* evening; // 2024-03-15 18:30 in that system
    } systems[] = {{"", "45366", "45366.770833333336"}, {"<workbookPr date1904=\"1\"/>", "43904", "43904.770833333336"}};
    for (const auto& system : systems) {
        SCOPED_TRACE(system.system);
        raw_xlsx book;
        book.set_workbook_properties(system.system);
        book.set_styles(styles);
        book.add_header();
        const std::string serial = system.serial;
        book.add_raw("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Spotify</t></is></c>"
                     "<c r=\"B2\" s=\"1\"><v>" + serial + "</v></c><c r=\"C2\" s=\"2\"><v>" + serial + "</v></c>"
                     "<c r=\"D2\" s=\"3\"><v>" + system.evening + "</v></c><c r=\"E2\" s=\"4\"><v>" + serial +
                     "</v></c><c r=\"F2\" s=\"0\"><v>" + serial + "</v></c></row>");
        temp_workbook file;
        write_zip(file.path(), book.parts());
        const report_read read = read_report(file.path(), read_settings{});
        ASSERT_EQ(read.table.row_count(), 1u);
        EXPECT_THAT(row_texts(read.table, 0), ElementsAre(o("Spotify"), o("2024-03-15"), o("2024-03"),
                                                          o("2024-03-15 18:30:00"), o(serial), o(serial)));
    }
}

// A formula on another workbook reads as the result saved with it.
TEST(workbook_reading, external_formulas_read_their_saved_results) {
    raw_xlsx book;
    book.add_header();
    book.add_row(2, {"Spotify", "US", "Stream", "2024-03"}, {"><v>4</v>", "><f>[1]Rates!A1*E2</f><v>2.5</v>"});
    temp_workbook file;
    write_zip(file.path(), book.parts());
    const result_bundle bundle = process_file(file.path(), load_options{});
    ASSERT_EQ(bundle.df_cleaned.row_count(), 1u);
    EXPECT_EQ(bundle.df_cleaned["Store Name"].text(0), "Spotify");
    EXPECT_EQ(bundle.df_cleaned["Final Royalty"].number(0), 2.5);
}

// An ODS date cell shows what its cell style's data style shows: a month style reads as the month
// (the style named by the cell's style, or by a style it inherits from, with or without cell
// properties), a day style as the day; a number cell keeps its number whatever its style's words,
// and a date without a style is its day.
TEST(workbook_reading, ods_dates_read_as_their_data_style_shows_them) {
    const std::string ns =
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" office:version=\"1.2\"";
    const std::string month_style =
        "<number:year number:style=\"long\"/><number:text>-</number:text><number:month number:style=\"long\"/>";
    const std::string styles_xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles" + ns + "><office:styles>"
        "<number:date-style style:name=\"NCommonMonth\">" + month_style + "</number:date-style>"
        "<style:style style:name=\"Month &amp; year\" style:family=\"table-cell\" style:data-style-name=\"NCommonMonth\"/>"
        "</office:styles></office:document-styles>";
    const std::string content_xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + ns + "><office:automatic-styles>"
        "<number:date-style style:name=\"NMonth\">" + month_style + "</number:date-style>"
        "<number:date-style style:name=\"NDay\">" + month_style +
        "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
        "<number:number-style style:name=\"NSold\"><number:number number:decimal-places=\"2\"/>"
        "<number:text> days sold</number:text></number:number-style>"
        "<style:style style:name=\"ceMonth\" style:family=\"table-cell\" style:data-style-name=\"NMonth\"/>"
        "<style:style style:name=\"ceDay\" style:family=\"table-cell\" style:data-style-name=\"NDay\"/>"
        "<style:style style:name=\"ceInherits\" style:family=\"table-cell\" style:parent-style-name=\"Month &amp; year\"/>"
        "<style:style style:name=\"ceSold\" style:family=\"table-cell\" style:data-style-name=\"NSold\"/>"
        // As a spreadsheet program writes it: a parent and cell properties.
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\""
        " style:data-style-name=\"NMonth\"><style:table-cell-properties style:vertical-align=\"bottom\"/>"
        "</style:style>"
        "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"Sales\">"
        "<table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>Store Name</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Month</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Day</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Inherited</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Sold</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Plain</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Written</text:p></table:table-cell>"
        "</table:table-row><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>Spotify</text:p></table:table-cell>"
        "<table:table-cell table:style-name=\"ceMonth\" office:value-type=\"date\" office:date-value=\"2024-03-01\"/>"
        "<table:table-cell table:style-name=\"ceDay\" office:value-type=\"date\" office:date-value=\"2024-03-15\"/>"
        "<table:table-cell table:style-name=\"ceInherits\" office:value-type=\"date\" office:date-value=\"2024-04-01\"/>"
        "<table:table-cell table:style-name=\"ceSold\" office:value-type=\"float\" office:value=\"12.5\"/>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-05-01\"/>"
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" office:date-value=\"2024-06-01\"/>"
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    temp_workbook file(".ods");
    write_zip(file.path(), {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                            {"content.xml", content_xml},
                            {"styles.xml", styles_xml}});
    const report_read read = read_report(file.path(), read_settings{});
    using o = std::optional<std::string>;
    ASSERT_EQ(read.table.row_count(), 1u);
    EXPECT_THAT(row_texts(read.table, 0),
                ElementsAre(o("Spotify"), o("2024-03"), o("2024-03-15"), o("2024-04"), o("12.5"), o("2024-05-01"),
                            o("2024-06")));
}

// A sheet's XML in the shapes writers use, read as the same rows whatever the inflating step,
// down to one byte (so that every element is cut at every place a step can end).
TEST(workbook_reading, sheet_xml_shapes_read_at_every_step_border) {
    const std::string header_b =
        "<row r=\"1\">"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>Store Name</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Sales Region</t></is></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>Sales Type</t></is></c><c r=\"E1\" t=\"inlineStr\"><is><t>Sales Period</t></is></c>"
        "<c r=\"F1\" t=\"inlineStr\"><is><t>Units of Sold</t></is></c><c r=\"G1\" t=\"inlineStr\"><is><t>Final Royalty</t></is></c></row>";
    const std::string row_b =
        "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>Tidal</t></is></c><c r=\"C2\" t=\"inlineStr\"><is><t>NO</t></is></c>"
        "<c r=\"D2\" t=\"inlineStr\"><is><t>Stream</t></is></c><c r=\"E2\" t=\"inlineStr\"><is><t>2024-05</t></is></c>"
        "<c r=\"F2\"><v>4</v></c><c r=\"G2\"><v>0.5</v></c></row>";
    using o = std::optional<std::string>;
    using row = std::vector<o>;
    struct sheet_case {
        const char* name;
        bool shared_header;  // the header as shared strings in A1:F1, else part of `xml`
        std::string xml;
        std::vector<row> rows;
    };
    const std::vector<sheet_case> cases = {
        {"inline strings: plain, rich runs, a phonetic guide left out", true,
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Spotify</t></is></c>"
         "<c r=\"B2\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"11\"/></rPr><t>U</t></r><r><t xml:space=\"preserve\">S</t></r></is></c>"
         "<c r=\"C2\" t=\"inlineStr\"><is><t>Stream</t><rPh sb=\"0\" eb=\"1\"><t>SUTORIIMU</t></rPh></is></c>"
         "<c r=\"D2\" t=\"inlineStr\"><is><t>2024-03</t></is></c><c r=\"E2\"><v>3</v></c><c r=\"F2\" s=\"0\"><v>1.5</v></c></row>",
         {row{o("Spotify"), o("US"), o("Stream"), o("2024-03"), o("3"), o("1.5")}}},
        {"character references, _xHHHH_ escapes, formula texts, numbers in any notation", true,
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Tom &amp; Jerry &lt;3&gt; &#233;&#x1F600;</t></is></c>"
         "<c r=\"B2\" t=\"inlineStr\"><is><t>_x0041_B &quot;C&apos;</t></is></c>"
         "<c r=\"C2\" t=\"inlineStr\"><is><t>a_x005F_x0041_ &bogus; _xZZZZ_</t></is></c>"
         "<c r=\"D2\" t=\"str\"><f>A2&amp;\"x\"</f><v>R&amp;B</v></c>"
         "<c r=\"E2\"><v>1E+21</v></c><c r=\"F2\"><v>0.30000000000000004</v></c></row>"
         "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Deezer</t></is></c><c r=\"E3\"><v>+7.50</v></c>"
         "<c r=\"F3\"><v>-0.000123</v></c></row>",
         {row{o("Tom & Jerry <3> \xC3\xA9\xF0\x9F\x98\x80"), o("AB \"C'"), o("a_x0041_ &bogus; _xZZZZ_"), o("R&B"),
              o("1e+21"), o("0.30000000000000004")},
          row{o("Deezer"), std::nullopt, std::nullopt, std::nullopt, o("7.5"), o("-0.000123")}}},
        {"bytes that are not UTF-8 read as U+FFFD", true,
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Caf\xE9</t></is></c><c r=\"E2\"><v>1</v></c></row>",
         {row{o("Caf\xEF\xBF\xBD"), std::nullopt, std::nullopt, std::nullopt, o("1"), std::nullopt}}},
        {"rows and cells without r= follow in order", true,
         "<row><c t=\"inlineStr\"><is><t>Deezer</t></is></c><c t=\"inlineStr\"><is><t>FR</t></is></c><c/>"
         "<c t=\"inlineStr\"><is><t>2024-04</t></is></c><c><v>7</v></c><c><v>2</v></c></row>"
         "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>GB</t></is></c><c><v>Stream</v></c><c/><c><v>8</v></c></row>",
         {row{o("Deezer"), o("FR"), std::nullopt, o("2024-04"), o("7"), o("2")},
          row{std::nullopt, o("GB"), o("Stream"), std::nullopt, o("8"), std::nullopt}}},
        {"empty and formatted cells, booleans, errors, ISO dates, empty formula results", true,
         "<row r=\"2\" spans=\"1:6\"><c r=\"A2\" t=\"inlineStr\"><is><t>Tidal</t></is></c><c r=\"B2\" s=\"0\"/>"
         "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"d\"><v>2024-03-15T00:00:00</v></c>"
         "<c r=\"E2\" t=\"e\"><v>#N/A</v></c><c r=\"F2\" t=\"str\"><f>\"\"</f><v></v></c></row>",
         {row{o("Tidal"), std::nullopt, o("TRUE"), o("2024-03-15"), o("#N/A"), std::nullopt}}},
        {"ISO date cells that are not dates keep their text", true,
         "<row r=\"2\"><c r=\"A2\" t=\"d\"><v>99999999999-03-15</v></c><c r=\"B2\" t=\"d\"><v>2024-03-15T25:00:00</v></c>"
         "<c r=\"C2\" t=\"d\"><v>2024-03-15T10:30:00</v></c><c r=\"D2\" t=\"d\"><v>2024-13-01</v></c></row>",
         {row{o("99999999999-03-15"), o("2024-03-15T25:00:00"), o("2024-03-15 10:30:00"), o("2024-13-01"), std::nullopt,
              std::nullopt}}},
        {"rows and cells out of order are put in order", true,
         "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Second</t></is></c><c r=\"E3\"><v>2</v></c></row>"
         "<row r=\"2\"><c r=\"E2\"><v>1</v></c><c r=\"A2\" t=\"inlineStr\"><is><t>First</t></is></c></row>",
         {row{o("First"), std::nullopt, std::nullopt, std::nullopt, o("1"), std::nullopt},
          row{o("Second"), std::nullopt, std::nullopt, std::nullopt, o("2"), std::nullopt}}},
        {"namespace prefixes and comments", true,
         "<x:row r=\"2\" xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><!-- a <c> note -->"
         "<x:c r=\"A2\" t=\"inlineStr\"><x:is><x:t>Napster</x:t></x:is></x:c><x:c r=\"E2\"><x:v>9</x:v></x:c>"
         "<!----></x:row>",
         {row{o("Napster"), std::nullopt, std::nullopt, std::nullopt, o("9"), std::nullopt}}},
        {"a sheet that starts in column B", false, header_b + row_b,
         {row{o("Tidal"), o("NO"), o("Stream"), o("2024-05"), o("4"), o("0.5")}}},
        {"a sheet whose used range says column C while its cells start in B", false,
         "<dimension ref=\"C1:G2\"/>" + header_b + row_b,
         {row{o("Tidal"), o("NO"), o("Stream"), o("2024-05"), o("4"), o("0.5")}}},
        {"a sheet whose used range says column B", false, "<dimension ref=\"B1:G2\"/>" + header_b + row_b,
         {row{o("Tidal"), o("NO"), o("Stream"), o("2024-05"), o("4"), o("0.5")}}},
    };
    struct restore_step {
        ~restore_step() { set_zip_inflate_step_for_tests(0); }
    } restore;
    for (const sheet_case& c : cases) {
        raw_xlsx book;
        if (c.shared_header) book.add_header();
        book.add_raw(c.xml);
        temp_workbook file;
        write_zip(file.path(), book.parts());
        for (const std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
            set_zip_inflate_step_for_tests(step);
            const report_read read = read_report(file.path(), read_settings{});
            ASSERT_EQ(read.table.names.size(), 6u);
            EXPECT_EQ(read.table.names[0], "Store Name");
            ASSERT_EQ(read.table.row_count(), c.rows.size());
            for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_texts(read.table, r), c.rows[r]) << "row " << r;
        }
    }
}

// A streaming writer (libxlsxwriter's constant-memory mode) stores every text inside its cell,
// rich text as runs: the workbook reads as the same rows as the one it writes with shared strings.
TEST(workbook_reading, inline_strings_read_like_shared_strings) {
    const auto fill = [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Statement");
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format* month = workbook_add_format(book);
        format_set_num_format(month, "mmm yyyy");
        write_header(sheet, 0);
        const char* stores[] = {"Spotify", "Tom & Jerry <Records>", "Caf\xC3\xA9 \xF0\x9F\x8E\xB5", "A, B and \"C\"",
                                "Line\nbreak"};
        for (lxw_row_t r = 1; r <= 5; ++r) {
            worksheet_write_string(sheet, r, 0, stores[r - 1], nullptr);
            if (r == 2) {
                lxw_rich_string_tuple first = {bold, const_cast<char*>("U")};
                lxw_rich_string_tuple second = {nullptr, const_cast<char*>("S")};
                lxw_rich_string_tuple* rich[] = {&first, &second, nullptr};
                worksheet_write_rich_string(sheet, r, 1, rich, nullptr);
            } else {
                worksheet_write_string(sheet, r, 1, "GB", nullptr);
            }
            worksheet_write_string(sheet, r, 2, "Stream", nullptr);
            lxw_datetime march = {2024, 3, 1, 0, 0, 0};
            worksheet_write_datetime(sheet, r, 3, &march, month);
            worksheet_write_number(sheet, r, 4, r * 10.0, nullptr);
            worksheet_write_number(sheet, r, 5, r * 0.1, nullptr);
        }
    };
    temp_workbook shared, streamed;
    write_xlsx(shared.path(), fill);
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(streamed.path().c_str(), &options);
        ASSERT_NE(book, nullptr);
        fill(book);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    // The streamed workbook holds its texts in its cells, rich text included.
    {
        unzFile zip = unzOpen64(streamed.path().c_str());
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(unzLocateFile(zip, "xl/worksheets/sheet1.xml", 1), UNZ_OK);
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        std::string xml(1 << 16, '\0');
        xml.resize(static_cast<std::size_t>(unzReadCurrentFile(zip, xml.data(), static_cast<unsigned>(xml.size()))));
        unzCloseCurrentFile(zip);
        unzClose(zip);
        EXPECT_THAT(xml, HasSubstr("t=\"inlineStr\"><is><r>"));
        EXPECT_EQ(xml.find("t=\"s\""), std::string::npos);
    }
    const report_read want = read_report(shared.path(), read_settings{});
    const report_read got = read_report(streamed.path(), read_settings{});
    ASSERT_EQ(want.table.row_count(), 5u);
    ASSERT_EQ(got.table.row_count(), 5u);
    EXPECT_EQ(got.table.names, want.table.names);
    for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(row_texts(got.table, r), row_texts(want.table, r)) << "row " << r;
    using o = std::optional<std::string>;
    EXPECT_THAT(row_texts(got.table, 1), ElementsAre(o("Tom & Jerry <Records>"), o("US"), o("Stream"), o("2024-03"),
                                                     o("20"), o("0.2")));
    EXPECT_EQ(row_texts(got.table, 4)[0], o("Line\nbreak"));
}

std::string error_of(const std::string& path) {
    try {
        process_file(path, load_options{});
    } catch (const processing_error& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(workbook_reading, bad_workbooks_are_refused_with_what_to_do) {
    // A formula whose result was never saved.
    raw_xlsx unsaved_book;
    unsaved_book.add_header();
    unsaved_book.add_row(2, {"Spotify", "US", "Stream", "2024-03"}, {"><v>4</v>", "><f>E2*2</f>"});
    temp_workbook unsaved;
    write_zip(unsaved.path(), unsaved_book.parts());
    EXPECT_THAT(error_of(unsaved.path()), HasSubstr("formula without a saved result in cell F2"));

    // A damaged archive: a workbook cut in half.
    temp_workbook whole, cut;
    write_xlsx(whole.path(), [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        write_header(sheet, 0);
        for (lxw_row_t r = 1; r < 200; ++r) write_sale(sheet, r, "Spotify", r, r * 0.5);
    });
    {
        std::ifstream in(whole.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut.path(), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    EXPECT_THAT(error_of(cut.path()), HasSubstr("is damaged: its archive cannot be read"));

    // A zip bomb: a sheet of 200 MB that deflates to a few hundred kilobytes.
    raw_xlsx bomb_book;
    bomb_book.add_header();
    bomb_book.add_raw("<!--" + std::string(200u << 20, ' ') + "-->");
    temp_workbook bomb;
    write_zip(bomb.path(), bomb_book.parts());
    double growth = 0;
    std::string bomb_error;
    growth = testing_support::peak_growth_mb([&] { bomb_error = error_of(bomb.path()); });
    EXPECT_THAT(bomb_error, HasSubstr("zip bomb"));
    EXPECT_LT(growth, 50.0) << "the sheet must not be inflated";

    // A formula without a result far into the sheet (past any look at its start).
    raw_xlsx late_book;
    late_book.add_header();
    std::string rows;
    for (int r = 2; r < 12000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"E" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c><c r=\"F" + std::to_string(r) + "\"><v>0.25</v></c></row>";
    late_book.add_raw(rows + "<row r=\"12000\"><c r=\"F12000\"><f>SUM(F2:F11999)</f></c></row>");
    temp_workbook late;
    write_zip(late.path(), late_book.parts());
    EXPECT_THAT(error_of(late.path()), HasSubstr("formula without a saved result in cell F12000"));

    // A sheet whose compressed data is damaged midway: the archive's directory reads, the
    // inflating fails (or the checksum does not match) partway through the sheet.
    temp_workbook damaged;
    write_zip(damaged.path(), late_book.parts());
    {
        std::fstream file(damaged.path(), std::ios::binary | std::ios::in | std::ios::out);
        const auto size = std::filesystem::file_size(damaged.path());
        file.seekp(static_cast<std::streamoff>(size / 2));
        file.write("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
    }
    EXPECT_THAT(error_of(damaged.path()), HasSubstr("is damaged: its part 'xl/worksheets/sheet1.xml' cannot be inflated"));

    // A password-protected XLSX file: a compound file holding the encrypted package.
    temp_workbook encrypted;
    {
        std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        bytes.resize(1024, '\0');
        for (char c : std::string("EncryptionInfo")) bytes += {c, '\0'};
        bytes.resize(4096, '\0');
        std::ofstream(encrypted.path(), std::ios::binary) << bytes;
    }
    EXPECT_THAT(error_of(encrypted.path()), HasSubstr("is protected by a password"));

    // An XLS file that is damaged past its signature.
    temp_workbook broken_xls(".xls");
    {
        std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        bytes.resize(1024, '\x07');
        for (char c : std::string("Workbook")) bytes += {c, '\0'};
        bytes.resize(4096, '\x07');
        std::ofstream(broken_xls.path(), std::ios::binary) << bytes;
    }
    EXPECT_THAT(error_of(broken_xls.path()), HasSubstr("cannot be read"));
}

// ODS and XLS workbooks are parsed in a child process: a library that crashes on a damaged file
// fails that load with a message, and the program (here, the test) goes on; the workbooks it
// can read come back whole through the child.
TEST(workbook_reading, a_library_crashing_on_a_workbook_fails_only_that_load) {
    const std::string workbooks = std::string(VANTORO_TEST_DATA) + "/workbooks/";
    const report_read csv = read_report(workbooks + "statement.csv", read_settings{});
    for (const char* name : {"statement.ods", "statement.xls"}) {
        SCOPED_TRACE(name);
        const report_read read = read_report(workbooks + name, read_settings{});
        EXPECT_EQ(read.table.row_count(), csv.table.row_count());
        EXPECT_EQ(read.table.names, csv.table.names);

        struct restore {
            ~restore() { set_workbook_child_for_tests(workbook_child_for_tests::reads); }
        } restore_reading;
        set_workbook_child_for_tests(workbook_child_for_tests::crashes);
        EXPECT_THAT(error_of(workbooks + name), HasSubstr("is damaged and cannot be read: the library that reads it "
                                                          "stopped on it"));

        // A library that never ends: Cancel stops it.
        set_workbook_child_for_tests(workbook_child_for_tests::hangs);
        work_progress progress;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            progress.request_cancel();
        });
        EXPECT_THROW(process_file(workbooks + name, load_options{}, &progress), work_cancelled);
        stopper.join();
    }
    // An XLS whose string lengths were damaged (found by fuzzing): FreeXL reads past a buffer on
    // it. Whatever that reading gives, this process goes on and the table it gives is whole.
    try {
        const report_read read = read_report(workbooks + "damaged_string_length.xls", read_settings{});
        for (const column& col : read.table.columns) EXPECT_EQ(col.size(), read.table.row_count());
    } catch (const processing_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("damaged_string_length.xls"));
    }
}

// A preview (the "Choose columns" dialog's) reads the start of the sheet and inflates no more of
// it: a sheet damaged near its end previews, and refuses to load whole.
TEST(workbook_reading, a_preview_reads_only_the_start_of_the_sheet) {
    raw_xlsx book;
    book.add_header();
    std::string rows;
    for (int r = 2; r < 20000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"inlineStr\"><is><t>Store " + std::to_string(r % 97) + "</t></is></c><c r=\"E" +
                std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    book.add_raw(rows);
    temp_workbook file;
    write_zip(file.path(), book.parts());
    {
        std::fstream bytes(file.path(), std::ios::binary | std::ios::in | std::ios::out);
        const auto size = std::filesystem::file_size(file.path());
        bytes.seekp(static_cast<std::streamoff>(size - size / 8));
        bytes.write("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
    }
    struct restore_step {
        ~restore_step() { set_zip_inflate_step_for_tests(0); }
    } restore;
    set_zip_inflate_step_for_tests(16 << 10);
    read_settings preview;
    preview.max_rows = 50;
    const report_read start = read_report(file.path(), preview);
    EXPECT_EQ(start.table.row_count(), 50u);
    EXPECT_EQ(start.table["Store Name"].text(0), "Store 2");
    EXPECT_THAT(error_of(file.path()), HasSubstr("is damaged"));
}

// A stop asked for while a workbook is read is honoured inside the spreadsheet library's reading,
// not only once it has read everything.
TEST(workbook_reading, a_stop_is_honoured_while_the_workbook_is_read) {
    temp_workbook file;
    write_xlsx(file.path(), [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        write_header(sheet, 0);
        for (lxw_row_t r = 1; r <= 40000; ++r) write_sale(sheet, r, "Spotify", r, r * 0.25);
    });
    class stop_when_reading : public work_progress {
    public:
        void begin_stage(std::string name, std::uint64_t total) override {
            work_progress::begin_stage(name, total);
            if (name == "Reading") request_cancel();
        }
    } progress;
    EXPECT_THROW(process_file(file.path(), load_options{}, &progress), work_cancelled);
    const work_progress::snapshot at_stop = progress.read();
    EXPECT_EQ(at_stop.stage, "Reading");
    EXPECT_LT(at_stop.done, at_stop.total);
}

// The largest sheets the formats allow cost what their filled cells cost: a header of 16,384
// columns, and a note in the very last of 1,048,576 rows.
TEST(workbook_reading, the_largest_sheets_take_no_dense_memory) {
    temp_workbook wide;
    write_xlsx(wide.path(), [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        write_header(sheet, 0);
        for (lxw_col_t c = 6; c < 16384; ++c)
            worksheet_write_string(sheet, 0, c, ("Extra " + std::to_string(c)).c_str(), nullptr);
        write_sale(sheet, 1, "Spotify", 5, 1.5);
        write_sale(sheet, 2, "Deezer", 7, 2.5);
    });
    const result_bundle wide_bundle = process_file(wide.path(), load_options{});
    EXPECT_EQ(wide_bundle.df_cleaned.row_count(), 2u);
    EXPECT_EQ(wide_bundle.df_cleaned.column_count(), 16384u);

    temp_workbook tall;
    write_xlsx(tall.path(), [](lxw_workbook* book) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        write_header(sheet, 0);
        write_sale(sheet, 1, "Spotify", 5, 1.5);
        write_sale(sheet, 2, "Deezer", 7, 2.5);
        worksheet_write_string(sheet, 1048575, 0, "End of statement", nullptr);
        lxw_format* shaded = workbook_add_format(book);
        format_set_bg_color(shaded, LXW_COLOR_YELLOW);
        worksheet_write_blank(sheet, 1048575, 16383, shaded);
    });
    double growth = 0;
    result_bundle tall_bundle;
    growth = testing_support::peak_growth_mb([&] { tall_bundle = process_file(tall.path(), load_options{}); });
    EXPECT_EQ(tall_bundle.df_cleaned.row_count(), 2u);
    EXPECT_EQ(tall_bundle.dropped_rows, 1);
    EXPECT_LT(growth, 64.0);
}

}  // namespace
}  // namespace vantoro
