// The policy built from the deployment file, and its place in the served page.
#include <stdexcept>

#include "csp.hpp"
#include "csp_meta.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = orvik::fuzz::text_of(data, size);
    const auto config = nlohmann::json::parse(text, nullptr, false);
    if (!config.is_discarded()) {
        try {
            const auto policy =
                orvik::manifest::join_csp(orvik::manifest::build_csp_directives(config));
            // Whatever the configuration, the policy keeps its twelve directives.
            std::size_t separators = 0;
            for (std::size_t at = 0; (at = policy.find(';', at)) != std::string::npos; ++at)
                ++separators;
            FUZZ_CHECK(separators == 11);
        } catch (const std::exception&) {
            // refused with its reason
        }
    }
    const auto place = orvik::csp_meta_place(text);
    FUZZ_CHECK(place.offset <= text.size());
    (void)orvik::inject_csp_meta(text, "default-src 'self'");
    return 0;
}
