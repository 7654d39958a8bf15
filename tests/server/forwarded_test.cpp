// Whose address a request is: X-Forwarded-For believed only from the
// proxies named, walked from the right past each of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/forwarded.h"
#include "server/options.h"

namespace {

std::vector<server::AddressRange> proxyRanges(std::initializer_list<const char*> texts) {
    std::vector<server::AddressRange> out;
    for (const char* t : texts) {
        const auto r = server::parseAddressRange(t);
        EXPECT_TRUE(r) << t;
        if (r) out.push_back(*r);
    }
    return out;
}

TEST(Forwarded, TheHeaderCountsOnlyFromANamedProxy) {
    const auto proxies = proxyRanges({"127.0.0.1", "::1", "10.0.0.0/8"});
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const Case cases[] = {
        // Anyone else's header says nothing: 25 spoofed addresses are one client.
        {"203.0.113.9", "198.51.100.1", "203.0.113.9"},
        {"203.0.113.9", "", "203.0.113.9"},
        {"::ffff:203.0.113.9", "198.51.100.1", "203.0.113.9"},
        // The proxy's last entry is the client it was reached from.
        {"127.0.0.1", "198.51.100.1", "198.51.100.1"},
        {"::1", " 2001:db8::5 ", "2001:db8::5"},
        {"::ffff:127.0.0.1", "198.51.100.1", "198.51.100.1"},
        // What the client wrote itself comes before what the proxy added.
        {"127.0.0.1", "6.6.6.6, 198.51.100.1", "198.51.100.1"},
        // A chain of named proxies is walked past, to the first one not named.
        {"127.0.0.1", "6.6.6.6, 198.51.100.1, 10.1.2.3", "198.51.100.1"},
        {"127.0.0.1", "10.0.0.1, 10.0.0.2", "10.0.0.1"},
        // An entry that is no address ends the walk at what was believed.
        {"127.0.0.1", "198.51.100.1, unknown", "127.0.0.1"},
        {"127.0.0.1", "x, 198.51.100.1", "198.51.100.1"},
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.2", "198.51.100.1", "127.0.0.2"},
        {"11.0.0.1", "198.51.100.1", "11.0.0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::clientAddress(c.peer, c.forwardedFor, proxies), c.client) << c.peer << " " << c.forwardedFor;
    // Nobody named: nobody's header.
    EXPECT_EQ(server::clientAddress("127.0.0.1", "198.51.100.1", {}), "127.0.0.1");
}

TEST(Forwarded, TheOptionNamesProxiesAndTheOldFlagIsRefused) {
    const auto given =
        server::parseOptions({"--trust-forwarded-from", "127.0.0.1,::1", "--trust-forwarded-from=fd00::/8"});
    ASSERT_EQ(given.error, "");
    EXPECT_EQ(given.options.trustedProxies.size(), 3u);
    EXPECT_TRUE(server::parseOptions({}).options.trustedProxies.empty());
    for (const char* bad : {"", "localhost", "127.0.0.1,", "10.0.0.0/33", "::/129", "1.2.3.4/x", "1.2.3"})
        EXPECT_EQ(server::parseOptions({"--trust-forwarded-from", bad}).error,
                  std::string("--trust-forwarded-from takes addresses or networks, such as 127.0.0.1,::1 or "
                              "10.0.0.0/8: \"") + bad + "\"");
    EXPECT_EQ(server::parseOptions({"--trust-forwarded"}).error,
              "--trust-forwarded believed X-Forwarded-For from anyone: name the proxy instead, such as "
              "--trust-forwarded-from 127.0.0.1,::1");
}

}  // namespace
