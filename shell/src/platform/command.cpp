/*
 * Reads named arguments from a call's JSON object. A failed read has already rejected the call
 * through its one-shot responder, so whoever gets nothing back just returns; a later answer would
 * be dropped.
 */
#include "command.hpp"

#include "json_text.hpp"

namespace orvik {
namespace {

std::string type_phrase(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + v.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + v.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + v.dump() + "`";
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "string " + json_text(v);
    }
}

std::string invalid_args(const Invocation& call, const std::string& key, const std::string& why) {
    return "invalid args `" + key + "` for command `" + call.command + "`: " + why;
}

}  // namespace

std::optional<std::string> string_arg(const Invocation& call, const std::string& key) {
    const auto it = call.args.find(key);
    if (it == call.args.end()) {
        call.responder.reject(
            invalid_args(call, key, "command " + call.command + " missing required key " + key));
        return std::nullopt;
    }
    // A key that is present but null lands here, not in the missing case: the reason then reads
    // "invalid type: null, expected a string".
    if (!it->is_string()) {
        call.responder.reject(
            invalid_args(call, key, "invalid type: " + type_phrase(*it) + ", expected a string"));
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<Json> value_arg(const Invocation& call, const std::string& key) {
    const auto it = call.args.find(key);
    // Unlike string_arg, this treats an explicit null as a missing key, so a Json that is returned
    // is never null and callers need not test for it.
    if (it == call.args.end() || it->is_null()) {
        call.responder.reject(
            invalid_args(call, key, "command " + call.command + " missing required key " + key));
        return std::nullopt;
    }
    return *it;
}

}  // namespace orvik
