/*
 * Turns outside text into a dial link of the form scheme:rest and remembers what was accepted.
 * normalize_dial_link checks the encoding first, because the later steps read the bytes as UTF-8.
 * DialIntake then keeps two values, each under its own mutex: the last accepted link with its
 * time, for the repeat check, and the pending link, for the page.
 */
#include "dial_link.hpp"

#include <nlohmann/json.hpp>

#include "platform/url_text.hpp"

namespace orvik {
namespace {

// Decodes the code point that starts at i (or ends at j for the backward form).
// Invalid UTF-8 counts as one byte with value 0xFFFD, which is not white space.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    len = 1;
    if (c < 0x80) return c;
    // The count includes the lead byte; 0 marks a stray continuation byte.
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (need == 0 || i + need > s.size()) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For E3 80 80, need is 3 and the mask 0x0F, which
    // leaves 3; two shifts by six then give U+3000.
    char32_t cp = c & (0xFF >> (need + 1));
    for (std::size_t k = 1; k < need; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    len = need;
    return cp;
}

bool is_unicode_space(char32_t c) {
    // These are the code points with Unicode's White_Space property; the zero-width space U+200B
    // is not one, so it is not trimmed.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The result is a view into s, so the caller's text must outlive it.
std::string_view trim_unicode(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len;
        if (!is_unicode_space(decode_at(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Takes "tel:1" followed by C2 A0: end is 7, start moves from 6 back to 5, U+00A0 decodes
        // with length 2, and end becomes 5.
        std::size_t start = end - 1;  // find the lead byte of the last code point
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
               end - start < 4)
            --start;
        std::size_t len;
        const char32_t cp = decode_at(s, start, len);
        // The decoded code point must finish exactly at end; otherwise the tail is not one whole
        // character and trimming stops.
        if (start + len != end || !is_unicode_space(cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool has_control(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080..U+009F are encoded as C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < s.size()) {
            // In valid UTF-8, C2 occurs only as a lead byte, so this pair cannot straddle two
            // characters.
            const auto n = static_cast<unsigned char>(s[i + 1]);
            if (n >= 0x80 && n <= 0x9F) return true;
        }
    }
    return false;
}

// A link is shown and serialised as text: bytes that are not UTF-8 refuse it.
bool is_well_formed_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Here the count leaves out the lead byte, unlike in decode_at.
        std::size_t need;
        char32_t cp, min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            need = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            need = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            need = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + need >= s.size()) return false;
        for (std::size_t k = 1; k <= need; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        // The minimum refuses overlong forms: C0 AF decodes to 0x2F, below 0x80. Surrogates and
        // values past U+10FFFF are refused too.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += need + 1;
    }
    return true;
}

}  // namespace

std::optional<DialLink> normalize_dial_link(std::string_view text) {
    if (!is_well_formed_utf8(text)) return std::nullopt;
    const std::string_view trimmed = trim_unicode(text);
    // The limit is in bytes, counted after trimming, and includes the scheme and colon.
    if (trimmed.empty() || trimmed.size() > 256) return std::nullopt;
    const auto colon = trimmed.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme(trimmed.substr(0, colon));
    // Only the scheme is lower-cased; the rest keeps its case and inner spaces, so " TEL:+1 23 "
    // becomes "tel:+1 23".
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (scheme != "tel" && scheme != "sip" && scheme != "sips") return std::nullopt;
    const std::string_view rest = trimmed.substr(colon + 1);
    if (rest.empty() || has_control(rest)) return std::nullopt;
    return scheme + ":" + std::string(rest);
}

std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload) {
    const auto json = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<std::string> urls;
    // One bad element discards the whole delivery, while an empty array gives an empty list and
    // not a failure.
    for (const auto& element : json) {
        if (!element.is_string()) return std::nullopt;
        auto serialized = url::parse_and_serialize(element.get_ref<const std::string&>());
        if (!serialized) return std::nullopt;
        urls.push_back(std::move(*serialized));
    }
    return urls;
}

DialIntake::DialIntake(Clock clock) : clock_(std::move(clock)) {}

bool DialIntake::accept(const DialLink& link) {
    const auto now = clock_();
    {
        std::lock_guard lock(last_mutex_);
        if (last_dial_link_ && last_dial_link_->first == link) {
            // The clock is read before the lock, so another thread may have stored a later time;
            // the negative difference is raised to zero and counts as a repeat.
            const auto elapsed =
                std::max(now - last_dial_link_->second, std::chrono::nanoseconds{0});
            // A refused repeat does not refresh the stored time: a link accepted at 0 ms is
            // refused at 1000 ms and accepted again at 1500 ms. Only the last link is compared, so
            // A, B, A in quick succession are all accepted.
            if (elapsed < kRepeatWindow) return false;
        }
        last_dial_link_.emplace(link, now);
    }
    // The first lock is already released, so the two mutexes are never held together and cannot
    // deadlock.
    std::lock_guard lock(pending_mutex_);
    // A newer link replaces one that nobody has taken yet.
    pending_dial_link_ = link;
    return true;
}

std::optional<DialLink> DialIntake::take_pending() {
    std::lock_guard lock(pending_mutex_);
    // Reading and clearing happen under one lock, so two callers cannot both receive the same
    // link.
    return std::exchange(pending_dial_link_, std::nullopt);
}

DialIntake& dial_intake() {
    static DialIntake intake([] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    });
    return intake;
}

}  // namespace orvik
