// Reading a report file into a table whose cells are all text or missing.
#pragma once

#include <string>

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

}  // namespace vantoro
