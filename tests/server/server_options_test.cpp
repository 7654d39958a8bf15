// tenlanes-server's command line: each whole-number option read within the
// values it takes, and the one line that refuses one outside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/options.h"

namespace {

// parseOptions gives back both the options and an error, so good arguments are judged by the first
// and refused ones by the second. The defaults stand here as plain numbers, so a changed default
// fails until it is changed here too.
TEST(ServerOptions, EachCountIsReadWithinItsValuesOrRefusedInOneLine) {
    const server::Options defaults = server::parseOptions({}).options;
    EXPECT_EQ(defaults.listenHost, "127.0.0.1");
    EXPECT_EQ(defaults.listenPort, 8080);
    EXPECT_EQ(defaults.timeoutSeconds, 30);
    EXPECT_EQ(defaults.uploadsPerMinute, 20);
    EXPECT_EQ(defaults.verifiers, 0);
    EXPECT_EQ(defaults.liveGames, 100);
    EXPECT_EQ(defaults.spectators, 10000);
    EXPECT_EQ(defaults.livePostsPerMinute, 1200);
    EXPECT_EQ(defaults.abandonSeconds, 1800);

    // Each value sits at an end of what its option takes: 3600, 256, 1000000 and 86400 are the
    // highest, 0 and 1 the lowest.
    const server::Options given =
        server::parseOptions({"--timeout", "3600", "--uploads-per-minute", "0", "--verifiers", "256", "--live-games",
                              "1", "--spectators", "1000000", "--live-posts-per-minute", "0", "--abandon-after", "86400"})
            .options;
    EXPECT_EQ(given.timeoutSeconds, 3600);
    EXPECT_EQ(given.uploadsPerMinute, 0);
    EXPECT_EQ(given.verifiers, 256);
    EXPECT_EQ(given.liveGames, 1);
    EXPECT_EQ(given.spectators, 1000000);
    EXPECT_EQ(given.livePostsPerMinute, 0);
    EXPECT_EQ(given.abandonSeconds, 86400);

    struct Refused {
        std::vector<std::string> args;
        const char* error;
    };
    // There are two kinds of refusal. "3601" fails as the number is read, and the error quotes it;
    // "0" is read as a number and then refused by options that need at least 1, with the range
    // alone.
    const Refused cases[] = {
        {{"--timeout", "0"}, "--timeout takes 1 to 3600 seconds"},
        {{"--timeout", "3601"}, "--timeout: not a whole number from 0 to 3600: \"3601\""},
        {{"--live-games", "0"}, "--live-games takes 1 to 100000"},
        {{"--spectators", "0"}, "--spectators takes 1 to 1000000"},
        {{"--abandon-after", "0"}, "--abandon-after takes 1 to 86400"},
        {{"--verifiers", "257"}, "--verifiers: not a whole number from 0 to 256: \"257\""},
        {{"--uploads-per-minute", "-1"}, "--uploads-per-minute: not a whole number from 0 to 100000: \"-1\""},
        {{"--live-posts-per-minute", "x"}, "--live-posts-per-minute: not a whole number from 0 to 1000000: \"x\""},
        {{"--listen", "nowhere"}, "--listen takes ADDR:PORT, such as 127.0.0.1:8080"},
    };
    // The whole message is compared, so a change of wording in the parser has to be made here as
    // well.
    for (const Refused& c : cases) EXPECT_EQ(server::parseOptions(c.args).error, c.error) << c.args[0];
}

}  // namespace
