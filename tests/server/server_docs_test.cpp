// tenlanes-server --help, its manual page, the README and the reference it
// links (docs/server.md for the options, docs/online.md for the API) say the
// defaults and bounds protocol/ holds, as the key tables are held to the
// bindings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "protocol/limits.h"
#include "protocol/server_defaults.h"
#include "server/options.h"

namespace {

// A document with each line end as a space, so that a phrase may wrap.
std::string sourceText(const std::string& path) {
    std::ifstream in(std::string(TENLANES_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

// 10000 as prose writes it: 10,000.
std::string withCommas(int n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The manual page's paragraph of an option: from its .BI line to the next .TP.
std::string manParagraph(const std::string& man, std::string_view name) {
    std::string escaped;
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    const auto at = man.find(".BI \\-\\-" + escaped + " ");
    if (at == std::string::npos) return {};
    return man.substr(at, man.find(" .TP", at) - at);
}

TEST(ServerDocs, HelpManualAndReadmeGiveEachOptionsDefault) {
    const std::string help = server::usageText();
    const std::string man = sourceText("man/tenlanes-server.8.in");
    const std::string readme = sourceText("README.md");
    const std::string guide = sourceText("docs/server.md");
    const std::string listen = std::string(protocol::kDefaultHost) + ":" + std::to_string(protocol::kDefaultPort);
    EXPECT_NE(help.find("default " + listen + "\n"), std::string::npos);
    EXPECT_NE(manParagraph(man, "listen").find("the default is " + listen + "."), std::string::npos);
    EXPECT_NE(readme.find("default `" + listen + "`"), std::string::npos);
    EXPECT_NE(guide.find("default `" + listen + "`"), std::string::npos);

    for (const protocol::CountOption& option : protocol::kCountOptions) {
        const std::string name(option.name);
        const std::string paragraph = manParagraph(man, name);
        ASSERT_FALSE(paragraph.empty()) << "the manual page has no --" << name;
        EXPECT_NE(help.find("--" + name), std::string::npos) << name;
        if (option.byDefault == 0) {
            // --verifiers: one per processor.
            EXPECT_NE(paragraph.find("default: one per processor"), std::string::npos) << name;
            EXPECT_NE(guide.find("(`--" + name + "`, one per processor"), std::string::npos) << name;
            continue;
        }
        const std::string n = std::to_string(option.byDefault);
        // In --help the default follows its option, perhaps on the lines after it.
        const auto at = help.find("--" + name + " ");
        EXPECT_NE(help.find("default " + n, at), std::string::npos) << name;
        EXPECT_TRUE(paragraph.find("default " + n) != std::string::npos ||
                    paragraph.find("default is " + n + ".") != std::string::npos)
            << name << ": " << paragraph;
        EXPECT_NE(guide.find("(`--" + name + "`, " + withCommas(option.byDefault)), std::string::npos) << name;
    }
}

TEST(ServerDocs, TheManualAndReadmeGiveTheBoundsOfGamesAndLines) {
    const std::string man = sourceText("man/tenlanes-server.8.in");
    const std::string online = sourceText("docs/online.md");
    const std::string game(protocol::kMaxGame.words), post(protocol::kMaxLivePost.words),
        line(protocol::kMaxLiveLine.words);
    EXPECT_NE(man.find("at most " + game + "; the header"), std::string::npos);
    EXPECT_NE(man.find("each at most " + line + ", at most " + post + " in a POST and " + game), std::string::npos);
    EXPECT_NE(online.find("the recording as the body (at most " + game + ")"), std::string::npos);
    EXPECT_NE(online.find("A line is at most " + line + " of UTF-8"), std::string::npos);
    EXPECT_NE(online.find("a POST at most " + post + ", a game at most " + game), std::string::npos);
    EXPECT_NE(online.find("At most " + game + " of lines are kept"), std::string::npos);
}

}  // namespace
