#include <gtest/gtest.h>

#include <vector>

#include "navigation_guard.hpp"

namespace orvik {
namespace {

using V = NavigationVerdict;
using Where = NavigationRequest::Where;

NavigationRequest frame(const char* url, Where where = Where::MainFrame) {
    return {QUrl(QString::fromUtf8(url)), where, false};
}

NavigationRequest window(const char* url, bool user_initiated) {
    return {QUrl(QString::fromUtf8(url)), Where::NewWindow, user_initiated};
}

// Every web address, the local ones included: the shell serves nothing over http(s).
const std::vector<const char*> kWebAddresses = {
    "http://orvik.localhost/anything?q=1#f",
    "https://orvik.localhost:9999/",
    "http://localhost:8081/",
    "https://www.korvanet.localhost:8443/support",
    "HTTPS://WWW.EXAMPLE.TEST/",
    "http://orvik.localhost.evil.test/",
    "https://sub.orvik.localhost/",
};

const std::vector<const char*> kOtherAddresses = {
    "mailto:help@example.test", "tel:+15550100",
    "sip:1001@acme.test",       "file:///etc/passwd",
    "data:text/html,hi",        "blob:orvik://localhost/1234",
    "javascript:alert(1)",      "ftp://files.example.test/",
};

const std::vector<const char*> kOwnAddresses = {
    "orvik://localhost/index.html",
    "orvik://localhost/calls/dialpad",
    "ipc://localhost/x",
    "about:blank",
};

TEST(NavigationPolicy, TheWindowShowsOnlyTheAppsOwnPages) {
    for (const char* url : kOwnAddresses) {
        EXPECT_EQ(navigation_verdict(frame(url)), V::Allow) << url;
        EXPECT_EQ(navigation_verdict(frame(url, Where::SubFrame)), V::Allow) << url;
    }
    // In a frame nothing else shows or leaves: the engine cannot tell a person's click from a
    // script's navigation there, so a clicked outside link reaches the policy as a new window.
    for (const auto* list : {&kWebAddresses, &kOtherAddresses})
        for (const char* url : *list) {
            EXPECT_EQ(navigation_verdict(frame(url)), V::Refuse) << url;
            EXPECT_EQ(navigation_verdict(frame(url, Where::SubFrame)), V::Refuse) << url;
        }
}

TEST(NavigationPolicy, OnlyAWebAddressAPersonAskedForGoesToTheBrowser) {
    for (const char* url : kWebAddresses) {
        EXPECT_EQ(navigation_verdict(window(url, true)), V::OpenInBrowser) << url;
        // A script's window opens nothing.
        EXPECT_EQ(navigation_verdict(window(url, false)), V::Refuse) << url;
    }
    // Never a second web view, not even of the app's own pages, and no other kind of address
    // leaves, however it was asked for.
    for (const auto* list : {&kOwnAddresses, &kOtherAddresses})
        for (const char* url : *list)
            for (const bool user : {true, false})
                EXPECT_EQ(navigation_verdict(window(url, user)), V::Refuse) << url << user;
}

TEST(NavigationPolicy, GuardRefusesOutsideAddressesWithoutAnAppHandle) {
    // Before setup no handle exists: the address is only refused, nothing opens.
    EXPECT_FALSE(navigation_guard(window("https://www.example.test/", true)));
    EXPECT_FALSE(navigation_guard(frame("https://www.example.test/")));
    EXPECT_TRUE(navigation_guard(frame("orvik://localhost/")));
}

}  // namespace
}  // namespace orvik
