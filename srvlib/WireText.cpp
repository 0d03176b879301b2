#include "WireText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The prefix that strtod would accept, with "," read as ".".
std::string numberPrefix(const char* text)
{
    std::string s;
    if (text == nullptr)
        return s;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (*text == '+')
        ++text;
    for (; *text != '\0'; ++text)
        s += *text == ',' ? '.' : *text;
    return s;
}

} // namespace

bool readWireDecimal(const char* text, double* value)
{
    std::string s = numberPrefix(text);
    double parsed = 0.0;
    auto result = std::from_chars(s.data(), s.data() + s.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

double parseWireDecimal(const char* text)
{
    // Out-of-range, non-finite and malformed texts read as 0, like a missing member.
    double value = 0.0;
    return readWireDecimal(text, &value) ? value : 0.0;
}

int parseWireInt(const char* text)
{
    std::string s = numberPrefix(text);
    long long value = 0;
    auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = !s.empty() && s[0] == '-' ? std::numeric_limits<long long>::min()
                                          : std::numeric_limits<long long>::max();
    else if (result.ec != std::errc())
        return 0;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

int64_t mhzToHz(double mhz)
{
    double hz = std::nearbyint(mhz * 1e6);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(hz) || std::fabs(hz) >= 9223372036854775808.0)
        return 0;
    return int64_t(hz);
}

std::string formatFixed(double value, int decimals)
{
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return std::string();
    return std::string(text, result.ptr);
}

std::string encodePathText(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '*';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 character at text[0..available), its code
// point in *codePoint; 0 when the bytes there are no such character.
size_t utf8Character(const unsigned char* text, size_t available, uint32_t* codePoint)
{
    const unsigned char lead = text[0];
    size_t length;
    uint32_t value;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (length > available || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    *codePoint = value;
    return length;
}

// Characters that end or rework a line on a terminal or in a log viewer: the C1
// controls (NEL among them) and the Unicode line and paragraph separators.
bool breaksLine(uint32_t codePoint)
{
    return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029;
}

void appendEscaped(std::string& out, const unsigned char* bytes, size_t count)
{
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        out += "\\x";
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
}

} // namespace

std::string printableText(const char* text, size_t length, size_t maxBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t shown = length < maxBytes ? length : maxBytes;
    std::string out;
    out.reserve(shown);
    size_t i = 0;
    while (i < shown) {
        size_t characterLength = 1;
        bool plain;
        if (bytes[i] < 0x80) {
            plain = bytes[i] >= 0x20 && bytes[i] != 0x7f; // not a C0 control nor DEL
        } else {
            uint32_t codePoint = 0;
            characterLength = utf8Character(bytes + i, length - i, &codePoint);
            if (characterLength == 0) { // a byte of no character: a terminal may take it for a C1 control
                characterLength = 1;
                plain = false;
            } else if (i + characterLength > shown) {
                break; // never cut inside a character
            } else {
                plain = !breaksLine(codePoint);
            }
        }
        if (plain)
            out.append(text + i, characterLength);
        else
            appendEscaped(out, bytes + i, characterLength);
        i += characterLength;
    }
    if (i < length)
        out += "...";
    return out;
}
