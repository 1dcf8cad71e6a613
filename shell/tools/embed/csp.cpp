/*
 * Turns the build configuration into a Content Security Policy. build_csp_directives reads the
 * service domain, ports and origins, checks each value before it becomes policy text, and collects
 * the sources for connect-src; the other directives are fixed. join_csp then writes the list as
 * one line. A missing or invalid value throws std::runtime_error naming the setting, so no partial
 * policy is returned.
 */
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

// Values that become policy text: only a host name's characters, or a directive
// could be added ("kor;.") and a source widened.
std::string checked_host(const std::string& host, const std::string& what) {
    // Only builds the exception; the throw stands at each check, so every refusal names the
    // setting and the value.
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error(what + " \"" + host + "\" is not a host name: " + why);
    };
    if (host.empty()) throw refuse("it is empty");
    if (host.size() > 253) throw refuse("it is longer than 253 characters");
    if (host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") != std::string::npos)
        throw refuse("only a-z, 0-9, \".\" and \"-\" are allowed");
    if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string::npos)
        throw refuse("it has an empty label");
    return host;
}

// Refuses 0, 65536, the text "443" and 443.0, which JSON holds as a float. The range check comes
// before the conversion to int, so that conversion cannot lose anything.
int checked_port(const nlohmann::json& value, const std::string& what) {
    if (!value.is_number_integer() || value.get<long long>() < 1 ||
        value.get<long long>() > 65535 ||
        (value.is_number_unsigned() && value.get<unsigned long long>() > 65535))
        throw std::runtime_error(what + ": " + value.dump() +
                                 " is not a port, a whole number from 1 to 65535");
    return value.get<int>();
}

Origin parse_origin(const std::string& text, const std::string& what) {
    const auto sep = text.find("://");
    if (sep == std::string::npos) throw std::runtime_error(what + " is not an origin: " + text);
    Origin o;
    o.scheme = text.substr(0, sep);
    std::string rest = text.substr(sep + 3);
    rest = rest.substr(0, rest.find('/'));
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        const std::string digits = rest.substr(colon + 1);
        // At most five digits reach std::stoi, so it cannot overflow; 99999 passes here and is
        // refused by checked_port.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error(what + " \"" + text + "\" has no valid port");
        o.port = checked_port(std::stoi(digits), what + "'s port");
        rest = rest.substr(0, colon);
    }
    o.host = checked_host(rest, what + "'s host");
    return o;
}

// Leaves out 443 because it is the default of both https and wss, the schemes used here. Another
// scheme would need its own default.
std::string port_suffix(int port) {
    return (port < 0 || port == 443) ? std::string{} : ":" + std::to_string(port);
}

std::string wildcard(const std::string& scheme, const std::string& domain, int port) {
    return scheme + "://*." + domain + port_suffix(port);
}

// True for hosts that the wildcard source matches, so the bare domain itself is not within. For
// example.test, api.example.test has a dot just before the domain, while badexample.test has a "d"
// there and fails. The size test comes first and keeps the subtractions from wrapping.
bool host_within(const std::string& host, const std::string& domain) {
    return host.size() > domain.size() + 1 &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

void add_unique(std::vector<std::string>& list, std::string source) {
    if (std::find(list.begin(), list.end(), source) == list.end())
        list.push_back(std::move(source));
}

// The key is looked up first because reading a missing key of a const object is undefined. The
// result refers into config, which has to outlive it.
const std::string& required(const nlohmann::json& config, const char* key) {
    if (!config.contains(key) || !config[key].is_string())
        throw std::runtime_error(std::string("build configuration lacks ") + key);
    return config[key].get_ref<const std::string&>();
}

const nlohmann::json& section(const nlohmann::json& config, const char* key) {
    if (!config.contains(key) || !config[key].is_object())
        throw std::runtime_error(std::string("build configuration lacks ") + key);
    return config[key];
}

int port_or_default(const nlohmann::json& object, const char* key, const std::string& what) {
    return object.contains(key) ? checked_port(object[key], what) : 443;
}

}  // namespace

std::vector<Directive> build_csp_directives(const nlohmann::json& config) {
    const std::string domain = checked_host(required(config, "serviceDomain"), "serviceDomain");
    std::vector<int> ports;
    const auto listed =
        config.contains("servicePorts") ? config["servicePorts"] : nlohmann::json::array();
    if (!listed.is_array()) throw std::runtime_error("servicePorts is not a list of ports");
    for (const auto& p : listed) ports.push_back(checked_port(p, "servicePorts"));
    // A missing list and an empty one both mean 443, so the wildcards below always have a port.
    if (ports.empty()) ports.push_back(443);

    std::vector<std::string> connect{"'self'", "ipc:"};
    for (int port : ports) {
        add_unique(connect, wildcard("https", domain, port));
        add_unique(connect, wildcard("wss", domain, port));
    }
    // Any configured service origin outside the wildcards is listed itself, so a
    // deployment can never configure an address its own policy refuses.
    for (const char* key : {"apiOrigin", "socketOrigin"}) {
        const Origin o = parse_origin(required(config, key), key);
        if (o.scheme != "https") throw std::runtime_error(std::string(key) + " must be https");
        const int port = o.port < 0 ? 443 : o.port;
        const bool covered = host_within(o.host, domain) &&
                             std::find(ports.begin(), ports.end(), port) != ports.end();
        if (!covered) {
            add_unique(connect, "https://" + o.host + port_suffix(o.port));
            add_unique(connect, "wss://" + o.host + port_suffix(o.port));
        }
    }
    const auto& tracking = section(config, "errorTracking");
    add_unique(
        connect,
        wildcard("https",
                 checked_host(required(tracking, "ingestDomain"), "errorTracking.ingestDomain"),
                 port_or_default(tracking, "ingestPort", "errorTracking.ingestPort")));
    const auto& storage = section(config, "objectStorage");
    add_unique(connect,
               wildcard("https", checked_host(required(storage, "domain"), "objectStorage.domain"),
                        port_or_default(storage, "port", "objectStorage.port")));

    // The fixed directives name base-uri and form-action because these do not fall back to
    // default-src; left out, they would be unrestricted.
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

// Gives "default-src 'self'; script-src 'self'" and so on, and an empty text for an empty list.
// Nothing is escaped here, so names and sources have to be checked before.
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
