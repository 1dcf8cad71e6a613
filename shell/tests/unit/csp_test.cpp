/*
 * Tests how the content security policy is built and delivered. A JSON configuration goes through
 * build_csp_directives, which yields an ordered list of directives or throws on a host, port or
 * origin it does not accept; join_csp turns that list into text. The remaining tests take finished
 * policy text, placing it in a page as a meta element or adding the hashes of the embedded scripts
 * to it. Expected policies are compared literally, so a change in the order of sources fails too.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "csp.hpp"
#include "csp_meta.hpp"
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

// Renders a single directive as policy text. A name that is absent gives an empty string, so the
// comparison fails with a readable difference.
std::string directive(const std::vector<manifest::Directive>& ds, const std::string& name) {
    for (const auto& d : ds)
        if (d.name == name) return manifest::join_csp({d});
    return {};
}

TEST(Csp, LocalStackAddressesFallInsideThePolicy) {
    std::ifstream in(ORVIK_BUILD_CONFIG_PATH);
    const auto config = nlohmann::json::parse(in);
    const auto ds = manifest::build_csp_directives(config);
    // Stops here on a wrong count, because the loop below indexes the list by position.
    ASSERT_EQ(ds.size(), 12u);
    const std::vector<std::string> names{"default-src", "script-src", "style-src",   "img-src",
                                         "media-src",   "font-src",   "connect-src", "worker-src",
                                         "frame-src",   "object-src", "base-uri",    "form-action"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ds[i].name, names[i]);
    // Each service port gets its own https and wss wildcard: 8443 and 8444 make four sources,
    // before those for error tracking and storage.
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
    // This host lies outside *.korvanet.com, so it must be listed on its own, for https and wss.
    // The API origin stays under the wildcard and adds nothing.
    config["socketOrigin"] = "https://rt.other.test";
    const auto ds = manifest::build_csp_directives(config);
    EXPECT_EQ(directive(ds, "connect-src"),
              "connect-src 'self' ipc: https://*.korvanet.com wss://*.korvanet.com "
              "https://rt.other.test wss://rt.other.test https://*.ingest.sentry.io "
              "https://*.s3.amazonaws.com");
    // A plain http origin is refused outright, not written into the policy.
    config["apiOrigin"] = "http://api.korvanet.com";
    EXPECT_THROW(manifest::build_csp_directives(config), std::runtime_error);
}

// Every configured host and port becomes policy text: only host names and ports pass.
TEST(Csp, OnlyHostNamesAndPortsReachThePolicy) {
    const auto base = config_with("korvanet.com", nlohmann::json::array({8443}));
    // Each row replaces the value at one JSON pointer. The reason is a fragment of the expected
    // message, so a row may quote all of it or only the telling part.
    struct Case {
        const char* what;
        nlohmann::json::json_pointer key;
        nlohmann::json value;
        const char* why;  // nothing: accepted
    } cases[] = {
        {"a plain domain", "/serviceDomain"_json_pointer, "korvanet-2.example.com", nullptr},
        {"a directive smuggled in", "/serviceDomain"_json_pointer, "kor;.",
         "serviceDomain \"kor;.\" is not a host name: only a-z, 0-9, \".\" and \"-\" are "
         "allowed"},
        {"a wider source", "/serviceDomain"_json_pointer,
         "korvanet.com https:", "is not a host name: only a-z"},
        {"capitals", "/serviceDomain"_json_pointer, "Korvanet.com", "is not a host name"},
        {"an empty label", "/serviceDomain"_json_pointer, "korvanet..com",
         "serviceDomain \"korvanet..com\" is not a host name: it has an empty label"},
        {"a trailing dot", "/serviceDomain"_json_pointer, "korvanet.com.", "an empty label"},
        {"empty", "/serviceDomain"_json_pointer, "", "is not a host name: it is empty"},
        {"not a text", "/serviceDomain"_json_pointer, 5, "build configuration lacks serviceDomain"},
        {"the lowest port", "/servicePorts/0"_json_pointer, 1, nullptr},
        {"the highest port", "/servicePorts/0"_json_pointer, 65535, nullptr},
        {"port zero", "/servicePorts/0"_json_pointer, 0,
         "servicePorts: 0 is not a port, a whole number from 1 to 65535"},
        {"past the highest", "/servicePorts/0"_json_pointer, 65536, "is not a port"},
        {"negative", "/servicePorts/0"_json_pointer, -443, "is not a port"},
        {"far out of range", "/servicePorts/0"_json_pointer, 3.4e19, "is not a port"},
        {"a fraction", "/servicePorts/0"_json_pointer, 443.5, "is not a port"},
        {"a text", "/servicePorts/0"_json_pointer, "443", "is not a port"},
        {"ports not a list", "/servicePorts"_json_pointer, 443, "servicePorts is not a list"},
        {"an ingest domain with a quote", "/errorTracking/ingestDomain"_json_pointer,
         "ingest.sentry.io'", "errorTracking.ingestDomain"},
        {"an ingest port", "/errorTracking/ingestPort"_json_pointer, 99999,
         "errorTracking.ingestPort: 99999 is not a port"},
        {"a storage domain with a space", "/objectStorage/domain"_json_pointer, "s3 *",
         "objectStorage.domain"},
        {"a storage port", "/objectStorage/port"_json_pointer, true, "objectStorage.port"},
        {"an origin's host", "/apiOrigin"_json_pointer, "https://api;x.korvanet.com",
         "apiOrigin's host \"api;x.korvanet.com\" is not a host name"},
        {"an origin's port", "/socketOrigin"_json_pointer, "https://rt.korvanet.com:99999999999",
         "socketOrigin \"https://rt.korvanet.com:99999999999\" has no valid port"},
        {"an origin's port zero", "/socketOrigin"_json_pointer, "https://rt.korvanet.com:0",
         "socketOrigin's port: 0 is not a port"},
        {"an origin with a path", "/apiOrigin"_json_pointer, "https://api.korvanet.com:8443/v2",
         nullptr},
    };
    for (const auto& c : cases) {
        // A fresh copy for every row, so one row's bad value cannot cause the next row's refusal.
        auto config = base;
        // Indexing by pointer also creates a missing key: the base has no ingestPort or storage
        // port, and these rows add one. For /servicePorts/0 it overwrites the only element.
        config[c.key] = c.value;
        if (!c.why) {
            EXPECT_NO_THROW(manifest::build_csp_directives(config)) << c.what;
            continue;
        }
        try {
            manifest::build_csp_directives(config);
            // Reached only when nothing was thrown, which is the failure for a row that has a
            // reason.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            // The message must contain the fragment, so a refusal for some other reason does not
            // pass as the expected one.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

// A policy in a meta element does not cover what the parser met before it, so the element must
// come ahead of the first script, even one before the head. It follows the charset declaration
// only where no script stands earlier.
TEST(Csp, TheMetaElementFollowsTheCharsetAndPrecedesEveryScript) {
    // Matches the policy text "x" that the loop passes in for every page.
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"x\">";
    struct Case {
        const char* what;
        std::string html;
        std::string expected;  // "@" marks where the element goes
    } cases[] = {
        {"the exported page",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><title>t</title>"
         "</head><body><script src=a.js defer></script></body></html>",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\" />@<title>t</title></head><body>"
         "<script src=a.js defer></script></body></html>"},
        {"a charset by content type",
         "<head><META HTTP-EQUIV='Content-Type' content='text/html; charset=utf-8'><link></head>",
         "<head><META HTTP-EQUIV='Content-Type' content='text/html; charset=utf-8'>@<link></head>"},
        {"no charset", "<html><HEAD lang=x><title>t</title></HEAD></html>",
         "<html><HEAD lang=x>@<title>t</title></HEAD></html>"},
        {"a commented head and charset",
         "<!-- <head><meta charset=x> --><head><meta charset=utf-8></head>",
         "<!-- <head><meta charset=x> --><head><meta charset=utf-8>@</head>"},
        {"a charset after a script", "<head><script>1</script><meta charset=utf-8></head>",
         "<head>@<script>1</script><meta charset=utf-8></head>"},
        {"a script before the head", "<script src=a.js></script><head><meta charset=utf-8></head>",
         "@<script src=a.js></script><head><meta charset=utf-8></head>"},
        {"charset text inside a title",
         "<head><title><meta charset=x></title><meta charset=y></head>",
         "<head><title><meta charset=x></title><meta charset=y>@</head>"},
        {"a quoted '>'", "<head><meta name=\"a>b\" charset=utf-8><script></script>",
         "<head><meta name=\"a>b\" charset=utf-8>@<script></script>"},
        {"\"<header>\" is no head", "<header></header><head></head>",
         "<header></header><head>@</head>"},
        {"no head", "<html><body></body></html>",
         "<html><head>" + meta + "</head><body></body></html>"},
        {"a comment never closed", "<!-- <head>", "@<!-- <head>"},
    };
    for (const auto& c : cases) {
        std::string expected = c.expected;
        // The row without a marker already spells out the whole element, because there the head
        // around it is new as well.
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, meta);
        EXPECT_EQ(inject_csp_meta(c.html, "x"), expected) << c.what;
    }
    // The attribute is delimited by double quotes, so those and the ampersand are escaped, while
    // the single quotes that policy keywords need stay as they are.
    EXPECT_EQ(inject_csp_meta("<head>", "a 'b' \"c\" &"),
              "<head><meta http-equiv=\"Content-Security-Policy\" content=\"a 'b' &quot;c&quot; "
              "&amp;\">");
}

TEST(Csp, ServedPolicyCarriesEveryScriptHash) {
    const auto assets = EmbeddedAssets::compiled_in();
    // The lines below read hashes 0 and 1, so a different count has to end the test here.
    ASSERT_EQ(assets.script_hashes().size(), 2u);  // the fixture build has two scripts
    const std::string csp = page_csp(generated::kCsp, assets.script_hashes());
    // The searched text runs on into style-src, which proves that the hashes follow 'self' in
    // order and that nothing else comes after them in script-src.
    EXPECT_NE(csp.find("script-src 'self' " + assets.script_hashes()[0] + " " +
                       assets.script_hashes()[1] + "; style-src 'self' 'unsafe-inline';"),
              std::string::npos);
    for (const auto& h : assets.script_hashes()) EXPECT_EQ(h.size(), 53u);
}

}  // namespace
}  // namespace orvik
