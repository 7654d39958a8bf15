// The parts of tenlanes --submit that need no server: the settings file,
// the player's token, the names a server takes, and what is made of a
// server's answers, hostile ones included.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "online_client/http_post.h"
#include "online_client/server_answer.h"
#include "online_client/server_settings.h"
#include "online_client/submit.h"
#include "player_files/config_file.h"
#include "player_files/player_token.h"
#include "temp_folder.h"

namespace {

using ServerKind = online_client::ServerAnswer::Kind;

// parseConfig is given whole texts here, so no file is involved. A text that reads is judged by
// its server and name, a refused one by the start of its error, which opens with the number of the
// line at fault.
TEST(SubmitSettings, LinesOfTheFile) {
    struct Case {
        const char* text;
        std::optional<std::string> server, name;
        const char* error;  // the start of the error, or "" when the text reads
    };
    const Case cases[] = {
        {"", std::nullopt, std::nullopt, ""},
        {"server = https://t.example.org\nname = Ann\n", "https://t.example.org", "Ann", ""},
        {"# mine\n\n  server=http://127.0.0.1:8080  \r\n\tname =  Ann Lee\t\n", "http://127.0.0.1:8080", "Ann Lee", ""},
        {"name = a\nname = b", std::nullopt, "b", ""},
        {"name = x = y\n", std::nullopt, "x = y", ""},
        {"server\n", std::nullopt, std::nullopt, "1: expected NAME = VALUE: \"server\""},
        {"\nname =\n", std::nullopt, std::nullopt, "2: the value is empty"},
        {"colour = red\n", std::nullopt, std::nullopt, "1: unknown setting (server, name or plain-http)"},
        {"name = a\x01z\n", std::nullopt, std::nullopt, "1: the value holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const player_files::ConfigRead read = player_files::parseConfig(c.text);
        // With 0 as its start, rfind can match at the very beginning and nowhere else, so this
        // compares the start of the message and leaves its tail free.
        EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
        // After an error the settings read so far are not part of what is promised, so they are
        // not compared.
        if (c.error[0] != '\0') continue;
        EXPECT_EQ(read.config.server, c.server);
        EXPECT_EQ(read.config.name, c.name);
    }
}

TEST(SubmitSettings, TheFileIsReadWithoutFollowingLinks) {
    apptest::TempFolder folder;
    EXPECT_EQ(player_files::readConfig(folder.file("none")).error, "");  // no file: no settings
    std::ofstream(folder.file("config")) << "name = Ann\n";
    EXPECT_EQ(player_files::readConfig(folder.file("config")).config.name, "Ann");
    // The link leads to the file that has just been read without trouble, so being a link is the
    // one thing left to refuse it for.
    ASSERT_EQ(symlink(folder.file("config").c_str(), folder.file("link").c_str()), 0);
    EXPECT_NE(player_files::readConfig(folder.file("link")).error.find("it is a link"), std::string::npos);
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait for ever: a
    // reader that lost its guard would show up as a test that hangs.
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    EXPECT_NE(player_files::readConfig(folder.file("fifo")).error.find("not a regular file"), std::string::npos);
    // One byte past the limit. The text is a single comment line, which the parser would pass by,
    // so the size alone is the reason for the error.
    std::ofstream(folder.file("huge")) << std::string(player_files::kMaxConfigBytes + 1, '#');
    EXPECT_NE(player_files::readConfig(folder.file("huge")).error.find("larger than"), std::string::npos);
}

// Made once, kept 0600, the same for every later call and for calls at once.
TEST(PlayerToken, MadeOnceAndKept) {
    apptest::TempFolder home;
    // Neither state nor tenlanes exists yet, so playerToken has to make both levels, here with
    // four threads asking for them at once.
    const std::string folder = home.file("state/tenlanes");
    // The vector has its full size before a thread starts and does not grow afterwards, so each
    // thread writes its own element and needs no lock.
    std::vector<std::string> tokens(4);
    std::vector<std::thread> askers;
    for (std::string& t : tokens)
        askers.emplace_back([&] {
            std::string error;
            // A failure is stored in the token's place, so that the checks after the join print
            // the reason instead of an empty string. The reference t names an element of the
            // vector, which outlives the pass of the loop that started the thread.
            t = player_files::playerToken(folder, error).value_or("error: " + error);
        });
    // The tokens may be read only after every thread has been joined; before that a thread could
    // still be writing its element.
    for (std::thread& a : askers) a.join();
    EXPECT_TRUE(player_files::isPlayerToken(tokens[0])) << tokens[0];
    for (const std::string& t : tokens) EXPECT_EQ(t, tokens[0]);
    // The file holds the token and one newline, while the token handed back has no newline.
    EXPECT_EQ(apptest::readFile(folder + "/player-token"), tokens[0] + "\n");
    struct stat st;
    ASSERT_EQ(stat((folder + "/player-token").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second folder stands for a second player: its token has to be drawn anew, not worked out
    // from something both folders share.
    apptest::TempFolder other;
    std::string error;
    const auto second = player_files::playerToken(other.path, error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(*second, tokens[0]);  // 128 random bits each
}

// Each server's token comes from the player's secret and the server's origin,
// as the page derives it: the vector both are held to.
TEST(PlayerToken, EachServersTokenIsDerivedFromTheSecretAsThePagesIs) {
    // The macro holds the path of another file; its last part is replaced, so server_tokens.json
    // has to lie in the same folder as that one.
    std::string path = TENLANES_PROTOCOL_EXCHANGES;
    path = path.substr(0, path.rfind('/')) + "/server_tokens.json";
    const std::string text = apptest::readFile(path);
    // The pattern needs secret, origin and token in this order, with lower-case hex digits; \s*
    // lets the three stand on separate lines. The iterators below point into text and item, so
    // both have to stay alive, as named variables, through the loop.
    const std::regex item("\"secret\": \"([0-9a-f]+)\",\\s*\"origin\": \"([^\"]+)\",\\s*\"token\": \"([0-9a-f]+)\"");
    int cases = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it, ++cases)
        EXPECT_EQ(player_files::serverToken((*it)[1].str(), (*it)[2].str()), (*it)[3].str()) << (*it)[2].str();
    // Without this count a file that is missing or laid out differently would match nothing, and
    // the loop would pass without a single comparison. A vector added to the file needs the number
    // raised here.
    EXPECT_EQ(cases, 3);

    // The secret is made once and kept 0600; the servers' tokens differ.
    apptest::TempFolder home;
    std::string error;
    const auto secret = player_files::playerSecret(home.path, error);
    ASSERT_TRUE(secret) << error;
    EXPECT_EQ(secret->size(), 64u);
    // The second call has to find the secret the first one stored; a new one would change the
    // token at each server.
    EXPECT_EQ(player_files::playerSecret(home.path, error), secret);
    struct stat st;
    ASSERT_EQ(stat((home.path + "/player-secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(player_files::serverToken(*secret, "https://a.example.org"),
              player_files::serverToken(*secret, "https://b.example.org"));

    // The former token goes once to each server.
    EXPECT_FALSE(player_files::formerTokenFor(home.path, "https://a.example.org"));
    // Until this call the folder holds a secret but no player-token file, which is why no former
    // token was on offer just above. Making the token creates one to hand over.
    const auto former = player_files::playerToken(home.path, error);
    ASSERT_TRUE(former) << error;
    EXPECT_EQ(player_files::formerTokenFor(home.path, "https://a.example.org"), former);
    // The note that the token was sent is kept for each origin: a.example.org is not offered it
    // again, while b.example.org still is.
    player_files::formerTokenSent(home.path, "https://a.example.org");
    EXPECT_FALSE(player_files::formerTokenFor(home.path, "https://a.example.org"));
    EXPECT_EQ(player_files::formerTokenFor(home.path, "https://b.example.org"), former);
}

TEST(PlayerToken, AFileThatIsNotOneIsRefused) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing. They return
        // void, which the ASSERT macros need; a failed ASSERT leaves the lambda, not the test
        // around it.
        void (*plant)(const std::string& path);
        const char* error;
    };
    // Each file is wrong in one way. The "not hex" text has the 32 digits of a token but in
    // capitals, so the letters' case is what refuses it; the long one is made of valid hex digits,
    // so its size is.
    const Case cases[] = {
        {"a link", [](const std::string& p) { ASSERT_EQ(symlink("/etc/passwd", p.c_str()), 0); }, "it is a link"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"not hex", [](const std::string& p) { std::ofstream(p) << "0123456789ABCDEF0123456789ABCDEF\n"; },
         "does not hold a player token"},
        {"too long", [](const std::string& p) { std::ofstream(p) << std::string(1000, 'a'); }, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::TempFolder folder;
        // The folder is closed to others, so a refusal here comes from the planted file and not
        // from the rule on shared folders tested below.
        chmod(folder.path.c_str(), 0700);
        c.plant(folder.file("player-token"));
        std::string error;
        EXPECT_EQ(player_files::playerToken(folder.path, error), std::nullopt);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Nor is one in a folder others may write to.
    apptest::TempFolder shared;
    // No token file exists in this folder: its permissions alone are enough for a refusal, before
    // a token is made there.
    chmod(shared.path.c_str(), 0777);
    std::string error;
    EXPECT_EQ(player_files::playerToken(shared.path, error), std::nullopt);
    EXPECT_NE(error.find("others may write"), std::string::npos) << error;
}

TEST(SubmitNames, OneTo24PrintableCharacters) {
    // An empty problem means the name is taken. Length is counted in characters: the é and 23 x
    // are 25 bytes but 24 characters, while 25 x are one too many. Markup such as <b> is allowed,
    // so whoever puts a name into an address or a page has to encode it. Broken UTF-8 covers a
    // stray byte, a sequence cut short, an overlong form and a surrogate.
    const std::pair<std::string, const char*> cases[] = {
        {"Ann", ""},
        {"Zoë & <b>Bo</b>", ""},
        {std::string(24, 'x'), ""},
        {"\xc3\xa9" + std::string(23, 'x'), ""},  // characters, not bytes
        {"", "the name is empty"},
        {" Ann", "the name begins or ends with a space"},
        {"Ann ", "the name begins or ends with a space"},
        {std::string(25, 'x'), "the name is longer than 24 characters"},
        {"a\nb", "the name holds a control character"},
        {"a\x7f", "the name holds a control character"},
        {"a\xc2\x85", "the name holds a control character"},  // NEL, a C1 control
        {"\xff", "the name is not UTF-8 text"},
        {"a\xc3", "the name is not UTF-8 text"},
        {"\xc0\xaf", "the name is not UTF-8 text"},  // an overlong "/"
        {"\xed\xa0\x80", "the name is not UTF-8 text"},  // a surrogate
    };
    for (const auto& [name, problem] : cases) EXPECT_EQ(online_client::nameProblem(name), problem) << name;
}

TEST(SubmitAnswers, WhatIsMadeOfEachAnswer) {
    const char kGame[] = R"({"game":7,"name":"Ann","waves":12,"seed":5,"day":"2026-12-17",)"
                         R"("submitted":"2026-12-17T01:00:00Z","place":3,"url":"/games/7"})";
    // The last field is compared with gamePath when the answer is Accepted and with reason for the
    // other kinds.
    struct Case {
        long status;
        std::string body;
        std::optional<long> retryAfter;
        ServerKind kind;
        std::string reasonOrPath;
    };
    // 400, 403 and 422 are the server's judgement on the upload and count as Refused; 404, 429,
    // 502 and 503 count as Unreachable. So does a 201 whose body is no proper game: an address
    // that is not a path, a negative place, or JSON without its closing brace. The javascript:
    // body is written with the delimiter j because its )" would end a plain raw string early.
    const Case cases[] = {
        {201, kGame, std::nullopt, ServerKind::Accepted, "/games/7"},
        {200, kGame, std::nullopt, ServerKind::Accepted, "/games/7"},
        {422, R"({"status":422,"error":"out of step at tick 1000"})", std::nullopt, ServerKind::Refused,
         "out of step at tick 1000"},
        {403, R"({"status":403,"error":"the name \"Ann\" is another player's"})", std::nullopt, ServerKind::Refused,
         "the name \"Ann\" is another player's"},
        // A hostile server's words never reach the terminal as they are.
        {400, "{\"status\":400,\"error\":\"\\u001b[2Jgone\\nnext\"}", std::nullopt, ServerKind::Refused,
         "\\x1b[2Jgone\\x0anext"},
        {429, R"({"status":429,"error":"too many uploads"})", 30, ServerKind::Unreachable,
         "the server answered 429: too many uploads (try again in 30 s)"},
        {503, R"({"status":503,"error":"busy"})", std::nullopt, ServerKind::Unreachable, "the server answered 503: busy"},
        {404, "<html>not here</html>", std::nullopt, ServerKind::Unreachable, "the server answered 404"},
        {502, "", std::nullopt, ServerKind::Unreachable, "the server answered 502"},
        {201, R"j({"place":3,"url":"javascript:alert(1)"})j", std::nullopt, ServerKind::Unreachable,
         "the server's answer is not a game's place and address"},
        {201, R"({"place":-3,"url":"/games/7"})", std::nullopt, ServerKind::Unreachable,
         "the server's answer is not a game's place and address"},
        {201, R"({"place":3,"url":"/games/7")", std::nullopt, ServerKind::Unreachable,
         "the server's answer is not a game's place and address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const online_client::ServerAnswer a = online_client::readServerAnswer(c.status, c.body, c.retryAfter);
        EXPECT_EQ(a.kind, c.kind);
        if (c.kind == ServerKind::Accepted) {
            EXPECT_EQ(a.gamePath, c.reasonOrPath);
            EXPECT_EQ(a.place, 3);
            // 201 is a game newly taken in, and 200 one the server had already; the body is the
            // same for both.
            EXPECT_EQ(a.alreadyThere, c.status == 200);
        } else {
            EXPECT_EQ(a.reason, c.reasonOrPath);
        }
    }
}

TEST(SubmitAddresses, ServersAndNamesInTheAddress) {
    // The base loses a slash at its end but keeps a path before it, so paths can be appended to it
    // without doubling the slash.
    const std::pair<const char*, const char*> good[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://t.example.org/", "https://t.example.org"},
        {"https://example.org/tenlanes/", "https://example.org/tenlanes"},
    };
    for (const auto& [given, base] : good) {
        const online_client::ServerAddress a = online_client::serverAddress(given);
        EXPECT_EQ(a.error, "") << given;
        EXPECT_EQ(a.base, base);
    }
    for (const char* bad : {"", "example.org", "ftp://example.org", "file:///etc/passwd", "http://u:p@example.org",
                            "http://example.org/?a=b", "http://exa mple.org"})
        EXPECT_NE(online_client::serverAddress(bad).error, "") << bad;
    // Encoding goes byte by byte, so ë, two bytes in UTF-8, becomes %C3%AB. The slash, ? and # are
    // encoded too; left as they are, they would split the name or end the path.
    EXPECT_EQ(online_client::percentEncoded("Zoë & <b>/?#"), "Zo%C3%AB%20%26%20%3Cb%3E%2F%3F%23");

    // The origin a token is derived from, and whether it is this machine.
    struct Origin {
        const char* given;
        const char* origin;
        bool plainHttp, loopback;
    };
    // The origin has its host in lower case and drops the path and the scheme's default port, 443
    // or 80, so that different spellings of one server lead to the same token. Loopback covers all
    // of 127.x.x.x, localhost and ::1, but not a host name that merely begins with 127, as
    // 127.example.org does.
    const Origin origins[] = {
        {"https://T.Example.org:443/tenlanes/", "https://t.example.org", false, false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true, true},
        {"http://127.0.0.2", "http://127.0.0.2", true, true},
        {"http://localhost:80/", "http://localhost", true, true},
        {"https://[::1]:8443", "https://[::1]:8443", false, true},
        {"http://127.example.org", "http://127.example.org", true, false},
        {"http://games.lan:8080", "http://games.lan:8080", true, false},
    };
    for (const Origin& o : origins) {
        const online_client::ServerAddress a = online_client::serverAddress(o.given);
        EXPECT_EQ(a.origin, o.origin) << o.given;
        EXPECT_EQ(a.plainHttp, o.plainHttp) << o.given;
        EXPECT_EQ(a.loopback, o.loopback) << o.given;
    }
}

// A token never crosses the network in the clear without the player's say-so.
TEST(SubmitAddresses, PlainHttpToAnotherMachineNeedsThePlayersSaySo) {
    apptest::TempFolder home;
    const char* was = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv runs, since the pointer from getenv may no longer hold
    // once the environment changes. Afterwards was serves only to tell whether the variable had
    // been set.
    const std::string saved = was ? was : "";
    ::setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
    ::mkdir((home.path + "/tenlanes").c_str(), 0700);
    // Server and name are both given as choices, so the file matters here only for its plain-http
    // line. Each call overwrites the file, and the unnamed stream is closed at the end of its
    // statement, so the text is on disk before serverSettings reads it.
    const auto settingsWith = [&](const std::string& lines, const char* server) {
        std::ofstream(home.path + "/tenlanes/config") << lines;
        return online_client::serverSettings(online_client::ServerChoice{std::string(server), std::string("Ann")},
                                             "--submit");
    };
    // The line the message suggests names the host without its port: games.lan, not
    // games.lan:8080.
    EXPECT_NE(settingsWith("", "http://games.lan:8080").error.find(
                  "is plain http:// to another machine: the player token would cross the network in the clear; use "
                  "https://, or say so with a line plain-http = games.lan in"),
              std::string::npos);
    EXPECT_EQ(settingsWith("plain-http = games.lan\n", "http://games.lan:8080").error, "");
    // The permission holds for the host it names and for no other.
    EXPECT_NE(settingsWith("plain-http = other.lan\n", "http://games.lan:8080").error, "");
    EXPECT_EQ(settingsWith("", "http://127.0.0.1:8080").error, "");
    EXPECT_EQ(settingsWith("", "http://[::1]:8080").error, "");
    const online_client::ServerSettings secure = settingsWith("", "https://games.lan");
    EXPECT_EQ(secure.error, "");
    EXPECT_EQ(secure.origin, "https://games.lan");
    // The tests share one process, so the variable is put back for those that follow; unset and
    // empty are different states, hence the two branches.
    if (was) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

// The newest recording of a run that ended, not one that crashed or is still
// being written.
TEST(SubmitRecordings, TheNewestFinishedGame) {
    apptest::TempFolder folder;
    chmod(folder.path.c_str(), 0700);
    EXPECT_EQ(online_client::newestFinishedGame(folder.path), std::nullopt);
    // The last two are the newest but do not count: one ended in a crash and the other has no end
    // line. That leaves the 02:00 game, whose defeat-and-quit is as good an ending as quit.
    const std::pair<const char*, const char*> files[] = {
        {"2026-12-16T010000Z.keys", "seed 1\nend 5 quit\n"},
        {"2026-12-16T020000Z.keys", "seed 2\nend 5 defeat-and-quit\n"},
        {"2026-12-16T030000Z.keys", "seed 3\nend 5 crash SIGSEGV\n"},
        {"2026-12-16T040000Z.keys", "seed 4\n3 6\n"},
    };
    long when = 1'000'000'000;
    for (const auto& [name, text] : files) {
        std::ofstream(folder.file(name)) << text;
        // Both the access and the modification time are set, a minute apart from file to file;
        // written in one quick loop, the files could otherwise carry equal times. The stream above
        // is already closed, so no late write can move the time again.
        const timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, folder.file(name).c_str(), times, 0);
        when += 60;
    }
    EXPECT_EQ(online_client::newestFinishedGame(folder.path), folder.file("2026-12-16T020000Z.keys"));
}

// --submit alone sends the newest game the server can score: a game opened
// and quit at once (the note before its end line) is passed by, unless a game
// was lost just before the quit, which is that game's score.
TEST(SubmitRecordings, TheNewestGameWithAScore) {
    const std::string notBegun = "# the game left in play had not begun its first wave\n";
    const std::string lost = "# a game of this run was lost: the last one lost is its score\n";
    struct Case {
        std::string older, newer;  // the texts of two recordings
        const char* finished;      // the newest finished: "older", "newer" or ""
        const char* scored;        // the newest with a score
    };
    // In the first case the newer run ended properly but its note says no wave had begun, so it is
    // the newest finished while the older one has the score. With the note in both, nothing is
    // left to score. An ending of defeat-and-quit counts as a score in spite of the note, and a
    // crash rules the newer run out of both answers.
    const Case cases[] = {
        {"seed 1\n3 13\nend 9 quit\n", "seed 2\n" + notBegun + "end 1 quit\n", "newer", "older"},
        {"seed 1\n" + notBegun + "end 1 quit\n", "seed 2\n" + notBegun + "end 1 hangup\n", "newer", ""},
        {"seed 1\nend 9 quit\n", "seed 2\n" + notBegun + "end 90 defeat-and-quit\n", "newer", "newer"},
        // The note is a whole line of its own: the same words in another
        // comment say nothing.
        {"seed 1\nend 9 quit\n", "seed 2\n#" + notBegun + "end 9 signal SIGTERM\n", "newer", "newer"},
        {"seed 1\nend 9 quit\n", "seed 2\n" + notBegun + "end 1 crash SIGSEGV\n", "older", "older"},
        // A game lost, then the terminal gone or a signal at its message or
        // in the next game's countdown: the lost game is the score.
        {"seed 1\nend 9 quit\n", "seed 2\n" + lost + notBegun + "end 3096 hangup\n", "newer", "newer"},
        {"seed 1\nend 9 quit\n", "seed 2\n" + lost + notBegun + "end 3200 signal SIGTERM\n", "newer", "newer"},
    };
    for (const Case& c : cases) {
        apptest::TempFolder folder;
        chmod(folder.path.c_str(), 0700);
        const std::string older = folder.file("2026-12-16T010000Z.keys"), newer = folder.file("2026-12-16T020000Z.keys");
        long when = 1'000'000'000;
        // The pairs hold copies of the path and the text, older first, so the second file gets the
        // later time.
        for (const auto& [path, text] : {std::pair{older, c.older}, std::pair{newer, c.newer}}) {
            std::ofstream(path) << text;
            const timespec times[2] = {{when, 0}, {when, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
            when += 60;
        }
        // Turns the table's words into paths of this pass's folder; an empty word stands for no
        // game at all.
        const auto pathOf = [&](std::string_view which) -> std::optional<std::string> {
            if (which.empty()) return std::nullopt;
            return which == "older" ? older : newer;
        };
        // One call gives both answers, so the two are checked against the same look at the folder.
        const online_client::NewestGames got = online_client::newestGames(folder.path);
        EXPECT_EQ(got.finished, pathOf(c.finished)) << c.newer;
        EXPECT_EQ(got.scored, pathOf(c.scored)) << c.newer;
    }
}

}  // namespace
