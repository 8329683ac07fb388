// Saving a file whole through a staged file beside it.
#include "export/safe_save.h"

#include "export/staged_file.h"

namespace vantoro {

void save_whole_file(const std::string& path, std::string_view bytes, const save_wording& words) {
    staged_file file(path, words);
    file.write(bytes);
    file.commit();
}

}  // namespace vantoro
