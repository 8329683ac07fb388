// Telling a workbook from a text report by the file's content (never its name), and refusing
// the workbooks that cannot be read safely before a spreadsheet library sees them.
#pragma once

#include <cstdint>
#include <string>

#include "processing/reading/workbook_grid.h"

namespace vantoro {

/// The most a workbook's archive may inflate to: 64 MB plus 100 times the file's size. Real
/// workbooks inflate 5 to 20 times; a part that claims more is a zip bomb, and liborcus (which
/// reads ODS workbooks) would take memory of its inflated size at once.
std::uint64_t workbook_inflate_limit(std::uint64_t file_size);

/// What the file at `path` is: an XLSX workbook (a zip archive with "[Content_Types].xml" and
/// "xl/workbook.xml"), an ODS one (a zip archive whose "mimetype" names an OpenDocument
/// spreadsheet), an XLS one (an OLE2 compound file holding a "Workbook" or "Book" stream), or
/// none of them (any other file, read as text). Throws processing_error naming the file for a
/// workbook that cannot be read: an OLE2 file holding an "EncryptionInfo" stream (an XLSX file
/// protected by a password), an archive that starts like a workbook but whose directory cannot
/// be read (damaged or cut short), and an archive whose parts inflate beyond
/// workbook_inflate_limit().
workbook_kind workbook_kind_of(const std::string& path);

/// The inflated size of the largest part of the zip archive at `path` (0 when it cannot be read).
std::uint64_t largest_part_size(const std::string& path);

}  // namespace vantoro
