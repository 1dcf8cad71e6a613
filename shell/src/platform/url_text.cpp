#include "url_text.hpp"

#include <QUrl>
#include <algorithm>
#include <array>

namespace orvik::url {
namespace {

constexpr std::array<std::string_view, 6> kSpecialSchemes{"ftp",   "file", "http",
                                                          "https", "ws",   "wss"};

bool is_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_scheme_char(unsigned char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

void percent_encode(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

std::optional<std::string> parse_and_serialize(std::string_view input) {
    // Leading and trailing C0 controls and spaces go; tabs and line breaks
    // anywhere are removed.
    auto is_c0_or_space = [](unsigned char c) { return c <= 0x20; };
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
    std::string text;
    text.reserve(input.size());
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\r') text += c;

    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
    std::string scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return is_scheme_char(c); }))
        return std::nullopt;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return is_alpha(c) ? char(c | 0x20) : char(c); });
    const std::string rest = text.substr(colon + 1);

    if (std::find(kSpecialSchemes.begin(), kSpecialSchemes.end(), scheme) !=
        kSpecialSchemes.end()) {
        // Special schemes need a host; Qt's strict parser serves for these.
        const QUrl u(QString::fromStdString(scheme + ":" + rest), QUrl::StrictMode);
        if (!u.isValid() || (scheme != "file" && u.host().isEmpty())) return std::nullopt;
        return u.toString(QUrl::FullyEncoded).toStdString();
    }

    // Other schemes: an opaque path (or an authority after "//"); controls and
    // bytes outside ASCII are percent-encoded, the rest is kept as written.
    std::string out = scheme + ":";
    for (unsigned char c : rest) {
        if (c < 0x20 || c > 0x7e)
            percent_encode(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string_view scheme_of(std::string_view serialized) {
    return serialized.substr(0, serialized.find(':'));
}

}  // namespace orvik::url
