#include <gtest/gtest.h>

#include "navigation_guard.hpp"

namespace orvik {
namespace {

TEST(NavigationPolicy, DecidesEveryKindOfAddress) {
    using V = NavigationVerdict;
    const std::vector<std::pair<const char*, V>> cases = {
        {"orvik://localhost/index.html", V::Allow},
        {"orvik://localhost/calls/dialpad", V::Allow},
        {"ipc://localhost/x", V::Allow},
        {"about:blank", V::Allow},
        // The shell serves nothing over http(s): a local server is no page of its own.
        {"http://orvik.localhost/anything?q=1#f", V::OpenInBrowser},
        {"https://orvik.localhost:9999/", V::OpenInBrowser},
        {"http://localhost:8081/", V::OpenInBrowser},
        {"https://www.korvanet.localhost:8443/support", V::OpenInBrowser},
        {"HTTPS://WWW.EXAMPLE.TEST/", V::OpenInBrowser},
        {"http://orvik.localhost.evil.test/", V::OpenInBrowser},
        {"https://sub.orvik.localhost/", V::OpenInBrowser},
        {"mailto:help@example.test", V::Refuse},
        {"tel:+15550100", V::Refuse},
        {"sip:1001@acme.test", V::Refuse},
        {"file:///etc/passwd", V::Refuse},
        {"data:text/html,hi", V::Refuse},
        {"blob:orvik://localhost/1234", V::Refuse},
        {"javascript:alert(1)", V::Refuse},
    };
    for (const auto& [url, verdict] : cases)
        EXPECT_EQ(navigation_verdict(QUrl(QString::fromUtf8(url))), verdict) << url;
}

TEST(NavigationPolicy, GuardRefusesOutsideAddressesWithoutAnAppHandle) {
    // Before setup no handle exists: the address is only refused, nothing opens.
    EXPECT_FALSE(navigation_guard(QUrl("https://www.example.test/")));
    EXPECT_TRUE(navigation_guard(QUrl("orvik://localhost/")));
}

}  // namespace
}  // namespace orvik
