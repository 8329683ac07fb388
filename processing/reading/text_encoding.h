// The text encodings a report may come in, and turning its bytes into the UTF-8 that every later
// stage reads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// What reading `bytes` as UTF-8 finds: its valid sequences of two bytes or more, its bytes that
/// belong to no valid sequence ("stray" bytes), and how many bytes longer the text grows when
/// each stray byte is read as a Windows-1252 character.
struct utf8_census {
    std::size_t multi_byte = 0;
    std::size_t stray = 0;
    std::size_t growth = 0;
    /// UTF-8 apart from a few stray bytes: it holds valid multi-byte sequences, and at least as
    /// many of them as stray bytes (a Windows-1252 file holds at most a chance pair that reads
    /// as UTF-8, and many bytes that do not).
    bool mostly_utf8() const { return multi_byte > 0 && stray > 0 && stray <= multi_byte; }
};
utf8_census count_utf8(std::string_view bytes, const work_progress* progress = nullptr);

/// `bytes`, UTF-8 apart from stray bytes (see utf8_census), in a new store of UTF-8 text: every
/// valid sequence as it is, every stray byte read as the Windows-1252 character it stands for
/// (a Windows-1252 "é" pasted into UTF-8 text, or the bytes of a character cut off at the end of
/// a file). The offsets of the first `kept` stray bytes go to `first_stray`.
std::shared_ptr<text_store> mend_stray_bytes(std::string_view bytes, std::size_t kept,
                                             std::vector<std::size_t>& first_stray,
                                             work_progress* progress = nullptr);

/// The size of `bytes` decoded from a single-byte `encoding` (Windows-1252, ISO-8859-15), found
/// without decoding: a byte above 0x7F takes two or three bytes in UTF-8.
std::size_t single_byte_decoded_size(std::string_view bytes, text_encoding encoding);

/// `bytes` (a whole file) decoded from `encoding` into a new store of UTF-8 text. A byte-order
/// mark at the start is dropped (a UTF-8 mark before single-byte text too); UTF-16 code units that do not form characters become U+FFFD;
/// bytes that Windows-1252 leaves undefined become the C1 control character of the same value,
/// as every decoder of that encoding does. UTF-8 text is not handled here: it is read in place.
/// Works in steps, reporting the bytes done to `progress` and honouring a stop between them.
std::shared_ptr<text_store> decode_to_utf8(std::string_view bytes, text_encoding encoding,
                                           work_progress* progress = nullptr);

}  // namespace vantoro
