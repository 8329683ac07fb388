// Saving a file whole, in place of what is at its path, with the export's rules for that path.
#pragma once

#include <string>
#include <string_view>

#include "export/save_wording.h"

namespace vantoro {

// Makes `bytes` the content of the file at `path`: they go into a new file beside it, which then
// takes the name in one rename and must then be there (export/staged_file.h). So a file already
// there is replaced only by a complete one, keeps its permissions and owner, and only a regular
// file is replaced: a folder, named pipe, device or socket at the path is refused, naming what is
// there. The user's own link is followed, another user's link in a folder open to others is not,
// anywhere on the path. Throws export_error (export/workbook_writer.h) whose message is the
// reason alone, worded with `words`; nothing at the path has changed then.
void save_whole_file(const std::string& path, std::string_view bytes, const save_wording& words);

}  // namespace vantoro
