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

// Twelve directives in their fixed order. Throws std::runtime_error, naming the
// value and why, on a config that lacks a required value, holds an address that is
// not https, a host that is not a host name (a-z, 0-9, "." and "-") or a port that
// is not a whole number from 1 to 65535.
std::vector<Directive> build_csp_directives(const nlohmann::json& config);

std::string join_csp(const std::vector<Directive>& directives);

}  // namespace orvik::manifest
