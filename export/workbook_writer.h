// Writing a result bundle as a four-sheet XLSX workbook.
#pragma once

#include <stdexcept>
#include <string>

#include "processing/result_bundle.h"

namespace vantoro {

// A failed export; the message describes what went wrong, for standard error.
class export_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes "Store_Summary", "Detail_Extended", "Region_Summary" and "Raw_Cleaned" to `path`,
// replacing any file there only once the new workbook is complete. Throws export_error.
void write_workbook(const result_bundle& bundle, const std::string& path);

}  // namespace vantoro
