#include <gtest/gtest.h>

#include <fstream>

#include "csp.hpp"
#include "embedded_assets.hpp"
#include "generated.hpp"

namespace orvik {
namespace {

nlohmann::json config_with(const std::string& domain, nlohmann::json ports) {
    return {
        {"serviceDomain", domain},
        {"servicePorts", ports},
        {"apiOrigin", "https://api." + domain + (ports.empty() ? "" : ":" + ports[0].dump())},
        {"socketOrigin", "https://api." + domain + (ports.empty() ? "" : ":" + ports[0].dump())},
        {"errorTracking", {{"ingestDomain", "ingest.sentry.io"}}},
        {"objectStorage", {{"domain", "s3.amazonaws.com"}}}};
}

std::string directive(const std::vector<manifest::Directive>& ds, const std::string& name) {
    for (const auto& d : ds)
        if (d.name == name) return manifest::join_csp({d});
    return {};
}

TEST(Csp, LocalStackAddressesFallInsideThePolicy) {
    std::ifstream in(ORVIK_BUILD_CONFIG_PATH);
    const auto config = nlohmann::json::parse(in);
    const auto ds = manifest::build_csp_directives(config);
    ASSERT_EQ(ds.size(), 12u);
    const std::vector<std::string> names{"default-src", "script-src", "style-src",   "img-src",
                                         "media-src",   "font-src",   "connect-src", "worker-src",
                                         "frame-src",   "object-src", "base-uri",    "form-action"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ds[i].name, names[i]);
    EXPECT_EQ(
        directive(ds, "connect-src"),
        "connect-src 'self' ipc: https://*.korvanet.localhost:8443 wss://*.korvanet.localhost:8443 "
        "https://*.korvanet.localhost:8444 wss://*.korvanet.localhost:8444 "
        "https://*.ingest.sentry.localhost:8443 https://*.storage.localhost:8443");
    EXPECT_EQ(directive(ds, "style-src"), "style-src 'self' 'unsafe-inline'");
    // The compiled-in policy is the one generated from the same file.
    EXPECT_EQ(manifest::join_csp(ds), generated::kCsp);
}

TEST(Csp, DefaultPortsAreLeftOutAndStrayOriginsListed) {
    auto config = config_with("korvanet.com", nlohmann::json::array());
    config["socketOrigin"] = "https://rt.other.test";
    const auto ds = manifest::build_csp_directives(config);
    EXPECT_EQ(directive(ds, "connect-src"),
              "connect-src 'self' ipc: https://*.korvanet.com wss://*.korvanet.com "
              "https://rt.other.test wss://rt.other.test https://*.ingest.sentry.io "
              "https://*.s3.amazonaws.com");
    config["apiOrigin"] = "http://api.korvanet.com";
    EXPECT_THROW(manifest::build_csp_directives(config), std::runtime_error);
}

TEST(Csp, ServedPolicyCarriesEveryScriptHashAndReachesTheHead) {
    const auto assets = EmbeddedAssets::compiled_in();
    ASSERT_EQ(assets.script_hashes().size(), 2u);  // the fixture build has two scripts
    const std::string csp = page_csp(generated::kCsp, assets.script_hashes());
    EXPECT_NE(csp.find("script-src 'self' " + assets.script_hashes()[0] + " " +
                       assets.script_hashes()[1] + "; style-src 'self' 'unsafe-inline';"),
              std::string::npos);
    for (const auto& h : assets.script_hashes()) EXPECT_EQ(h.size(), 53u);

    const std::string html =
        inject_csp_meta("<html><HEAD lang=x><title>t</title></HEAD></html>", "a 'b' \"c\"");
    EXPECT_EQ(html,
              "<html><HEAD lang=x><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"a 'b' &quot;c&quot;\"><title>t</title></HEAD></html>");
    EXPECT_EQ(inject_csp_meta("<html><body></body></html>", "x"),
              "<html><head><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"x\"></head><body></body></html>");
    // "<header>" is not the head element.
    EXPECT_EQ(inject_csp_meta("<header></header><head></head>", "x").find("<header><meta"),
              std::string::npos);
}

}  // namespace
}  // namespace orvik
