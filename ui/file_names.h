// File names as the system gives them. A Linux file name is a string of bytes that need not be
// UTF-8; Qt's own conversions (QFile::encodeName, QString::toStdString) turn the bytes that are
// not into U+FFFD and the name no longer opens. Wherever a path passes between Qt and processing
// or export, it goes through these instead: inside the window a path is a QString in which each
// byte that is not part of UTF-8 stands as the lone surrogate U+DC80 + byte (as Python's
// "surrogateescape" does), so that it comes back byte for byte.
#pragma once

#include <QString>

#include <string>
#include <string_view>

class QUrl;

namespace vantoro {

// The path `bytes` as the window holds it (see above).
QString path_from_bytes(std::string_view bytes);

// The bytes of a path the window holds, for processing and export: UTF-8, with each lone
// surrogate U+DC80..U+DCFF back as its byte.
std::string path_bytes(const QString& path);

// The local path of a file URL (from a file dialog or a drop) as the window holds it. A URL
// keeps the name's bytes percent-encoded, whatever they are.
QString path_from_url(const QUrl& url);

// A path or file name for reading on screen: bytes that are not UTF-8 show as U+FFFD.
QString shown_path(const QString& path);
QString shown_file_name(std::string_view path_bytes);

}  // namespace vantoro
