#include "processing/reading/xml_scan.h"

#include <cstdint>
#include <cstring>

namespace vantoro {

namespace {

bool is_name_end(char c) { return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r' || c == '='; }

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of the escape "_xHHHH_" at the start of `text`, or -1.
long escape_code(std::string_view text) {
    if (text.size() < 7 || text[0] != '_' || text[1] != 'x' || text[6] != '_') return -1;
    long code = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

// The character of the reference "&...;" at the start of `text` and its length; 0 length when it
// does not read.
std::pair<std::uint32_t, std::size_t> reference(std::string_view text) {
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || semicolon > 12) return {0, 0};
    const std::string_view name = text.substr(1, semicolon - 1);
    if (name == "amp") return {'&', semicolon + 1};
    if (name == "lt") return {'<', semicolon + 1};
    if (name == "gt") return {'>', semicolon + 1};
    if (name == "quot") return {'"', semicolon + 1};
    if (name == "apos") return {'\'', semicolon + 1};
    if (name.size() < 2 || name[0] != '#') return {0, 0};
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return {0, 0};
    std::uint32_t code = 0;
    for (char c : digits) {
        const int digit = hex ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0 || code > 0x10FFFF) return {0, 0};
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, semicolon + 1};
}

}  // namespace

const char* xml_tag_end(const char* tag, const char* end) {
    for (const char* p = tag + 1; p < end; ++p) {
        const char c = *p;
        if (c == '>') return p;
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(p + 1, c, static_cast<std::size_t>(end - p - 1));
            if (close == nullptr) return nullptr;
            p = static_cast<const char*>(close);
        }
    }
    return nullptr;
}

std::string_view xml_local_name(const char* tag, const char* tag_end) {
    const char* p = tag + 1;
    if (p < tag_end && *p == '/') ++p;
    const char* start = p;
    for (; p < tag_end && !is_name_end(*p); ++p)
        if (*p == ':') start = p + 1;
    return {start, static_cast<std::size_t>(p - start)};
}

std::optional<std::string_view> xml_attribute(const char* tag, const char* tag_end, std::string_view name) {
    const char* p = tag + 1;
    while (p < tag_end && !is_name_end(*p)) ++p;  // the element's name
    while (p < tag_end) {
        while (p < tag_end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '/')) ++p;
        const char* name_start = p;
        while (p < tag_end && !is_name_end(*p)) ++p;
        std::string_view attribute(name_start, static_cast<std::size_t>(p - name_start));
        if (const std::size_t colon = attribute.rfind(':'); colon != std::string_view::npos)
            attribute.remove_prefix(colon + 1);
        while (p < tag_end && *p != '=' && *p != '"' && *p != '\'') ++p;
        if (p < tag_end && *p == '=') ++p;
        while (p < tag_end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
        if (p >= tag_end || (*p != '"' && *p != '\'')) return std::nullopt;
        const char quote = *p++;
        const char* value = p;
        while (p < tag_end && *p != quote) ++p;
        if (attribute == name && !attribute.empty())
            return std::string_view(value, static_cast<std::size_t>(p - value));
        ++p;
    }
    return std::nullopt;
}

void append_xml_text(std::string& out, std::string_view raw) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            const auto [code, length] = reference(raw.substr(i));
            if (length == 0) continue;
            out.append(raw.substr(done, i - done));
            append_utf8(out, code);
            i += length - 1;
            done = i + 1;
        } else if (c == '_') {
            long code = escape_code(raw.substr(i));
            if (code < 0) continue;
            std::size_t length = 7;
            // A character beyond the first 65,536 is written as two escapes (a surrogate pair).
            if (code >= 0xD800 && code <= 0xDBFF) {
                const long low = escape_code(raw.substr(i + 7));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    length = 14;
                }
            }
            if (code >= 0xD800 && code <= 0xDFFF) continue;
            out.append(raw.substr(done, i - done));
            append_utf8(out, static_cast<std::uint32_t>(code));
            i += length - 1;
            done = i + 1;
        }
    }
    out.append(raw.substr(done));
}

}  // namespace vantoro
