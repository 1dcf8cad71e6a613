#include "csp.hpp"

#include <algorithm>
#include <stdexcept>

namespace orvik::manifest {
namespace {

struct Origin {
    std::string scheme;
    std::string host;
    int port = -1;  // -1: the scheme's default
};

Origin parse_origin(const std::string& text) {
    const auto sep = text.find("://");
    if (sep == std::string::npos) throw std::runtime_error("not an origin: " + text);
    Origin o;
    o.scheme = text.substr(0, sep);
    std::string rest = text.substr(sep + 3);
    rest = rest.substr(0, rest.find('/'));
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        o.port = std::stoi(rest.substr(colon + 1));
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) throw std::runtime_error("origin without host: " + text);
    o.host = rest;
    return o;
}

std::string port_suffix(int port) {
    return (port < 0 || port == 443) ? std::string{} : ":" + std::to_string(port);
}

std::string wildcard(const std::string& scheme, const std::string& domain, int port) {
    return scheme + "://*." + domain + port_suffix(port);
}

bool host_within(const std::string& host, const std::string& domain) {
    return host.size() > domain.size() + 1 &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

void add_unique(std::vector<std::string>& list, std::string source) {
    if (std::find(list.begin(), list.end(), source) == list.end())
        list.push_back(std::move(source));
}

const std::string& required(const nlohmann::json& config, const char* key) {
    if (!config.contains(key) || !config[key].is_string())
        throw std::runtime_error(std::string("build configuration lacks ") + key);
    return config[key].get_ref<const std::string&>();
}

}  // namespace

std::vector<Directive> build_csp_directives(const nlohmann::json& config) {
    const std::string& domain = required(config, "serviceDomain");
    std::vector<int> ports;
    for (const auto& p : config.value("servicePorts", nlohmann::json::array()))
        ports.push_back(p.get<int>());
    if (ports.empty()) ports.push_back(443);

    std::vector<std::string> connect{"'self'", "ipc:"};
    for (int port : ports) {
        add_unique(connect, wildcard("https", domain, port));
        add_unique(connect, wildcard("wss", domain, port));
    }
    // Any configured service origin outside the wildcards is listed itself, so a
    // deployment can never configure an address its own policy refuses.
    for (const char* key : {"apiOrigin", "socketOrigin"}) {
        const Origin o = parse_origin(required(config, key));
        if (o.scheme != "https") throw std::runtime_error(std::string(key) + " must be https");
        const int port = o.port < 0 ? 443 : o.port;
        const bool covered = host_within(o.host, domain) &&
                             std::find(ports.begin(), ports.end(), port) != ports.end();
        if (!covered) {
            add_unique(connect, "https://" + o.host + port_suffix(o.port));
            add_unique(connect, "wss://" + o.host + port_suffix(o.port));
        }
    }
    const auto& tracking = config.at("errorTracking");
    add_unique(connect, wildcard("https", tracking.at("ingestDomain").get<std::string>(),
                                 tracking.value("ingestPort", 443)));
    const auto& storage = config.at("objectStorage");
    add_unique(connect, wildcard("https", storage.at("domain").get<std::string>(),
                                 storage.value("port", 443)));

    return {
        {"default-src", {"'self'"}},
        {"script-src", {"'self'"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"img-src", {"'self'", "data:", "blob:", "https:"}},
        {"media-src", {"'self'", "data:", "blob:", "https:"}},
        {"font-src", {"'self'", "data:"}},
        {"connect-src", connect},
        {"worker-src", {"'self'", "blob:"}},
        {"frame-src", {"'self'", "blob:"}},
        {"object-src", {"'none'"}},
        {"base-uri", {"'self'"}},
        {"form-action", {"'self'"}},
    };
}

std::string join_csp(const std::vector<Directive>& directives) {
    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) out += " " + s;
    }
    return out;
}

}  // namespace orvik::manifest
