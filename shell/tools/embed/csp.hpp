// The page's content security policy, derived from the deployment configuration.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvik::manifest {

struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

// Twelve directives in their fixed order. Throws std::runtime_error on a config
// that lacks a required value or holds an address that is not https.
std::vector<Directive> build_csp_directives(const nlohmann::json& config);

std::string join_csp(const std::vector<Directive>& directives);

}  // namespace orvik::manifest
