/*
 * Measures the nesting of incoming text in one flat scan and gives the text to the JSON parser
 * only if it is shallow enough; values going out are serialised with bad bytes replaced.
 */
#include "json_text.hpp"

namespace orvik {
namespace {

bool nests_deeper_than(std::string_view text, int limit) {
    // Brackets inside strings don't count: with a limit of 1, ["[["] passes, while [[]] is refused
    // at its second bracket.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parse_json_text(std::string_view text) {
    if (nests_deeper_than(text, kMaxJsonDepth)) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

std::string json_text(const Json& value, int indent) {
    return value.dump(indent, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace orvik
