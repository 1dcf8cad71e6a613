// The configuration record compiled into the executable.
#pragma once

#include <string>
#include <vector>

#include "embedded_assets.hpp"

namespace orvik {

struct PackageInfo {
    std::string name;
    std::string version;
    std::string authors;
    std::string description;
    std::string crate_name;
};

struct Context {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string csp;
    std::vector<std::string> deep_link_schemes;
    std::vector<std::string> updater_endpoints;
    std::string updater_pubkey;
    std::vector<std::string> bundle_icons;
    std::string minimum_system_version;
    PackageInfo package_info;
    std::string default_window_icon;  // resource path of the 32x32 icon
    std::string public_web_origin;
    EmbeddedAssets assets;
};

}  // namespace orvik
