// The text encodings a report may come in, and turning its bytes into the UTF-8 that every later
// stage reads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "processing/text_store.h"
#include "processing/work_progress.h"

namespace vantoro {

enum class text_encoding {
    utf8,
    utf16,         // either byte order: the byte-order mark, or the position of NUL bytes, tells
    windows_1252,  // spreadsheets saved on Western Windows systems
    iso_8859_15,   // Latin-9: Latin-1 with the euro sign
};

/// The name a user sees: "UTF-8", "UTF-16", "Windows-1252", "ISO-8859-15".
std::string_view encoding_name(text_encoding encoding);

/// The encoding a name stands for, in any letter case, with or without hyphens and
/// underscores: the names above and the usual aliases ("utf8", "cp1252", "latin-9",
/// "utf-16le"...). nullopt for any other text.
std::optional<text_encoding> encoding_named(std::string_view name);

/// Whether `start` looks like UTF-16 text, with a byte-order mark or without one (NUL bytes at
/// most positions of one parity and almost none at the other, as letters of the Latin alphabet
/// give).
bool looks_like_utf16(std::string_view start);

/// The encoding of a file that starts with `start` when the user chose none: UTF-16 when it
/// carries a UTF-16 byte-order mark or looks like UTF-16 without one, otherwise UTF-8 when
/// `start` is valid UTF-8 (a sequence cut by the end of `start` counts as valid unless
/// `whole_file`), otherwise Windows-1252.
text_encoding detect_encoding(std::string_view start, bool whole_file);

/// `bytes` (a whole file) decoded from `encoding` into a new store of UTF-8 text. A byte-order
/// mark at the start is dropped; UTF-16 code units that do not form characters become U+FFFD;
/// bytes that Windows-1252 leaves undefined become the C1 control character of the same value,
/// as every decoder of that encoding does. UTF-8 text is not handled here: it is read in place.
/// Works in steps, reporting the bytes done to `progress` and honouring a stop between them.
std::shared_ptr<text_store> decode_to_utf8(std::string_view bytes, text_encoding encoding,
                                           work_progress* progress = nullptr);

}  // namespace vantoro
