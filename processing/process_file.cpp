// process_file: the whole processing of one report file, step by step.
#include "processing/result_bundle.h"

namespace vantoro {

result_bundle process_file(const std::string& file_path) {
    throw processing_error("Report processing is not available yet: " + file_path);
}

}  // namespace vantoro
