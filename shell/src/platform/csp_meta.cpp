/*
 * Finds the place for the policy's meta element in a page's HTML and inserts it there. One forward
 * scan over the tags notes the offsets after the first charset declaration, head tag and html tag,
 * and ends at the first script or body. The best of these offsets is chosen after the scan,
 * because a charset declaration comes later than the head tag it would replace. The page's own
 * text is left as it is; the element is added to a copy.
 */
#include "csp_meta.hpp"

#include <algorithm>
#include <optional>

namespace orvik {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Folds the case of s alone, so word must be given in lower case. The min keeps the unsigned
// subtraction from wrapping when at lies past the end.
bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - std::min(at, s.size()) < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != word[i]) return false;
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The '>' that ends the tag starting at `at`, skipping quoted attribute values.
std::optional<std::size_t> tag_end(std::string_view html, std::size_t at) {
    for (std::size_t i = at; i < html.size(); ++i) {
        // A '>' inside quotes, as in content="a>b", does not end the tag. A quote that is not
        // closed gives nothing, which makes csp_meta_place end its scan with what it has found so
        // far.
        if (html[i] == '"' || html[i] == '\'') {
            const auto close = html.find(html[i], i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            i = close;
        } else if (html[i] == '>') {
            return i;
        }
    }
    return std::nullopt;
}

// Whether a meta tag's attributes declare the character set: charset=…, or
// http-equiv="content-type".
bool declares_charset(std::string_view attributes) {
    std::size_t i = 0;
    // Each turn reads one attribute name and its value, if any, both lowered, so that
    // HTTP-EQUIV="Content-Type" matches as well.
    while (i < attributes.size()) {
        while (i < attributes.size() && (is_space(attributes[i]) || attributes[i] == '/')) ++i;
        const std::size_t name_start = i;
        while (i < attributes.size() && !is_space(attributes[i]) && attributes[i] != '=' &&
               attributes[i] != '/')
            ++i;
        std::string name;
        for (std::size_t k = name_start; k < i; ++k) name += lower(attributes[k]);
        while (i < attributes.size() && is_space(attributes[i])) ++i;
        std::string value;
        if (i < attributes.size() && attributes[i] == '=') {
            ++i;
            while (i < attributes.size() && is_space(attributes[i])) ++i;
            if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                const auto close = attributes.find(quote, i);
                // A missing closing quote lets the value run to the end of the attributes; i then
                // passes the end and the loop finishes.
                const auto end = close == std::string_view::npos ? attributes.size() : close;
                for (std::size_t k = i; k < end; ++k) value += lower(attributes[k]);
                i = end + 1;
            } else {
                while (i < attributes.size() && !is_space(attributes[i]))
                    value += lower(attributes[i++]);
            }
        }
        if (name == "charset") return true;
        if (name == "http-equiv" && value == "content-type") return true;
        if (name.empty() && i == name_start) ++i;  // a lone '=' or similar
    }
    return false;
}

}  // namespace

CspMetaPlace csp_meta_place(std::string_view html) {
    // The first three are offsets just after a tag, while stop is the offset of the '<' itself, so
    // that an insertion there comes before the script or body.
    std::optional<std::size_t> head, charset, html_tag, stop;
    for (std::size_t i = html.find('<'); i < html.size() && !stop; i = html.find('<', i)) {
        if (html.compare(i, 4, "<!--") == 0) {
            const auto close = html.find("-->", i + 4);
            if (close == std::string_view::npos) break;  // the rest is a comment
            i = close + 3;
            continue;
        }
        const std::size_t name_start = i + 1;
        std::size_t name_end = name_start;
        while (name_end < html.size() && is_name_char(html[name_end])) ++name_end;
        if (name_end == name_start) {
            const char next = name_start < html.size() ? html[name_start] : '\0';
            if (next != '/' && next != '!' && next != '?') {  // a '<' in text
                i = name_start;
                continue;
            }
            const auto end = tag_end(html, i);  // an end tag, a declaration
            if (!end) break;
            i = *end + 1;
            continue;
        }
        std::string name;
        for (std::size_t k = name_start; k < name_end; ++k) name += lower(html[k]);
        const auto end = tag_end(html, name_end);
        if (!end) break;
        // Nothing after this tag may be chosen: a policy placed behind a script would not yet
        // apply when that script runs.
        if (name == "script" || name == "body") {
            stop = i;
        } else if (name == "head") {
            if (!head) head = *end + 1;
        } else if (name == "html") {
            if (!html_tag) html_tag = *end + 1;
        } else if (name == "meta") {
            if (!charset && declares_charset(html.substr(name_end, *end - name_end)))
                charset = *end + 1;
        }
        i = *end + 1;
        // The text of these elements is no markup: skip to their end tag.
        for (const std::string_view raw : {"style", "title", "textarea", "noscript", "template"}) {
            // Without this skip a "<script>" written inside a title would end the scan, and a meta
            // inside a noscript or template would count as the page's own. When no end tag
            // follows, the rest of the page is taken as the element's text.
            if (name != raw || stop) continue;
            std::size_t close = i;
            while ((close = html.find("</", close)) != std::string_view::npos &&
                   !starts_with_nocase(html, close + 2, raw))
                close += 2;
            i = close == std::string_view::npos ? html.size() : close;
        }
    }
    // For <html><head><meta charset="utf-8"> the offsets are 6, 12 and 34, and 34 wins. Browsers
    // look for the charset in the first 1024 bytes, and a long policy ahead of it could push it
    // out of them.
    if (charset) return {*charset, false};
    if (head) return {*head, false};
    // <html><body> gives offset 6, and the inserted text carries its own head element.
    if (html_tag) return {*html_tag, true};
    return {stop.value_or(0), false};
}

std::string inject_csp_meta(std::string_view html, std::string_view csp) {
    std::string escaped;
    // The attribute is double-quoted, so the single quotes of 'self' can stay. One pass over the
    // characters keeps the '&' of an added &quot; from being escaped again.
    for (char c : csp) {
        if (c == '"')
            escaped += "&quot;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";
    const CspMetaPlace place = csp_meta_place(html);
    if (place.wrap_in_head) meta = "<head>" + meta + "</head>";
    std::string out(html);
    out.insert(place.offset, meta);
    return out;
}

}  // namespace orvik
