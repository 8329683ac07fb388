#include "ui/file_names.h"

#include <QFile>
#include <QUrl>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

constexpr char16_t escaped_byte = 0xDC00;

// The length of the valid UTF-8 sequence at `pos`, or 0 when the byte there starts none.
std::size_t utf8_sequence_at(std::string_view bytes, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > bytes.size()) return 0;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms, surrogates and codes past U+10FFFF are not UTF-8.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

QString path_from_bytes(std::string_view bytes) {
    QString path;
    path.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = utf8_sequence_at(bytes, pos);
        if (length == 0) {
            path.append(QChar(static_cast<char16_t>(escaped_byte + static_cast<unsigned char>(bytes[pos]))));
            ++pos;
            continue;
        }
        path.append(QString::fromUtf8(bytes.data() + pos, static_cast<qsizetype>(length)));
        pos += length;
    }
    return path;
}

std::string path_bytes(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            append_utf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (unit >= escaped_byte + 0x80 && unit <= escaped_byte + 0xFF) {
            bytes.push_back(static_cast<char>(unit - escaped_byte));
        } else {
            // Any other lone surrogate stands for nothing that a name can hold.
            append_utf8(bytes, QChar::isSurrogate(unit) ? char32_t{0xFFFD} : char32_t{unit});
        }
    }
    return bytes;
}

QString path_from_url(const QUrl& url) {
    if (!url.isLocalFile()) return url.toLocalFile();
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A file URL with a host names a share, as QUrl::toLocalFile() writes it.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
        bytes.prepend(("//" + host).toUtf8());
    return path_from_bytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString shown_path(const QString& path) {
    return QFile::decodeName(QByteArray::fromStdString(path_bytes(path)));
}

QString shown_file_name(std::string_view path_bytes) {
    const std::size_t slash = path_bytes.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path_bytes : path_bytes.substr(slash + 1);
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace vantoro
