// The page's policy as a meta element in the HTML the shell serves (the engine's
// request job cannot set response headers).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik {

// Where the element goes: just after the page's character-set declaration, else at
// the top of <head>; always before the first script, never inside a comment or the
// text of an element. `wrap_in_head` when the page has no <head> of its own but an
// <html> tag, after which a head is opened for it.
struct CspMetaPlace {
    std::size_t offset;
    bool wrap_in_head;
};
CspMetaPlace csp_meta_place(std::string_view html);

// The page with the policy's meta element put in its place.
std::string inject_csp_meta(std::string_view html, std::string_view csp);

}  // namespace orvik
