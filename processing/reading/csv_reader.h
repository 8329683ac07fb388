// Reading a report file into a table whose cells are all text or missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "processing/mapped_array.h"
#include "processing/reading/text_encoding.h"
#include "processing/reading/workbook_grid.h"
#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

/// Reads the report at `file_path`, split into fields at `delimiter` (a code point; one that
/// takes several bytes in UTF-8, such as '§', is matched as that whole sequence).
///
/// The file must be UTF-8 (a leading byte-order mark is skipped, and so is a first line
/// "sep=X" that declares the delimiter, as spreadsheet programs write it). A field may be enclosed in
/// double quotes; inside one the delimiter and line breaks are text and "" stands for one quote.
/// Records end at LF, CR or CRLF. The first non-blank record names the columns, exactly as
/// written; every further non-blank record is one row, in file order. Every cell is the field's
/// text, or missing when the field is empty. All cells are slices of one text store that holds
/// the whole file.
///
/// `progress`, when given, sees the stages "Reading" (bytes read of the file's size) and
/// "Splitting" (bytes split into records of the file's size); a stop it asks for ends the read
/// within a few milliseconds with work_cancelled.
///
/// Throws processing_error, naming the file, when it cannot be opened or read, is larger than
/// 4 GB, does not start like text (check_report_start, before the rest is read), is not
/// valid UTF-8 (the message gives the line and byte offset of the first bad byte),
/// has no header record, has a record with more non-empty fields than the header (the message
/// names its line), or ends inside a quoted field (the message names the line where it opened).
report_table read_report(const std::string& file_path, char32_t delimiter, work_progress* progress = nullptr);

/// How read_report() below reads a file; every setting left empty is detected.
struct read_settings {
    std::optional<char32_t> delimiter;
    std::optional<text_encoding> encoding;
    /// The file line of the header (1 is the first line, a "sep=X" line included).
    std::optional<std::size_t> header_line;
    /// With no header line given: look for the header below title lines (detect_header_line),
    /// or take the first non-blank record.
    bool detect_header = true;
    /// Read only this many bytes from the start of the file (for a preview: the records up to
    /// the last line end within them) and split at most `max_rows` rows.
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
    std::size_t max_rows = std::numeric_limits<std::size_t>::max();
    /// Whether report_read::record_hashes is filled.
    bool record_hashes = false;
    /// The threads that read and split a large file (0: one per processor core). The table is
    /// the same whatever the number.
    std::size_t threads = 0;
    /// The workbook sheet to read: its name, or failing that its place (1 is the first);
    /// nullopt: the first sheet that holds a statement. Ignored for a text report.
    std::optional<std::string> sheet;
};

/// A table with what the reading found out about its file.
struct report_read {
    report_table table;
    text_encoding encoding = text_encoding::utf8;
    char32_t delimiter = U',';
    /// The file line of the header record, and whether records stand above it.
    std::size_t header_line = 1;
    bool header_below_title = false;
    /// Bytes of a UTF-8 file that belong to no UTF-8 character and were read as Windows-1252
    /// characters: how many, and the file lines of the first of them.
    std::size_t stray_bytes = 0;
    std::vector<std::size_t> stray_byte_lines;
    /// The file line (the header is line 1) on which each row starts.
    std::vector<std::uint32_t> row_lines;
    /// When asked for (read_settings::record_hashes): a hash of each row's cells as read (equal
    /// cells give equal hashes however the records were quoted or ended), so that rows repeated
    /// exactly can be found without comparing every cell of every row.
    mapped_array<std::uint32_t> record_hashes;
    /// What the file is (none: a text report), and for a workbook its sheets in workbook order
    /// and the place of the one read. A sheet is read as a comma-separated text of its rows, so
    /// its "lines" are the sheet's row numbers.
    workbook_kind kind = workbook_kind::none;
    std::vector<std::string> sheets;
    std::size_t sheet = 0;
};

/// Reads the report at `file_path` as the function above does, with the encoding, delimiter and
/// header line of `settings` or, where it names none, the detected ones: UTF-16 by its byte-order
/// mark or its NUL bytes, UTF-8 when the file is valid UTF-8 or UTF-8 apart from a few stray
/// bytes (utf8_census::mostly_utf8; those bytes are read as Windows-1252 characters and counted
/// in report_read::stray_bytes), otherwise Windows-1252; the
/// delimiter from the decoded start of the text; the header by detect_header_line(). A chosen
/// encoding is kept: UTF-8 chosen for a file that is not valid UTF-8 fails as above.
/// A workbook (XLSX, ODS or XLS, told by its content: workbook_kind_of) is read as the text of
/// one of its sheets (read_workbook_report), which then goes through the same splitting.
report_read read_report(const std::string& file_path, const read_settings& settings,
                        work_progress* progress = nullptr);

/// The second half of read_report(): the UTF-8 text `store` of the report at `file_path` (all of
/// it when `whole`, else its start) split with the delimiter and header line of `settings`, or
/// the detected ones, into `out`'s table, row lines and hashes. `separator_line_allowed`: a
/// first line "sep=X" declares the delimiter (never in a workbook's text, where it would be a
/// cell).
void split_report_text(const std::string& file_path, std::shared_ptr<text_store> store, bool whole,
                       bool separator_line_allowed, const read_settings& settings, report_read& out,
                       work_progress* progress);

}  // namespace vantoro
