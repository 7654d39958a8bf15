// tenlanes-server: the online tables of Ten Lanes, where every game counts
// only once the server has replayed it and seen it is what it says.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/backfill.h"
#include "server/http_server.h"
#include "server/measured_store.h"
#include "server/metrics.h"
#include "server/options.h"
#include "server/service.h"
#include "server/verifier.h"
#include "tenlanes_version.h"

namespace {

constexpr int kBadUsage = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "tenlanes-server: %s\n", message.c_str());
    return kBadUsage;
}

bool isPostgres(const std::string& database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

// $XDG_DATA_HOME/tenlanes-server/games.sqlite, the folders made as needed
// (readable by their owner alone); nothing when there is no home.
std::optional<std::string> defaultDatabase(std::string& error) {
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && data[0] == '/') {
        base = data;
    } else if (home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        error = "no home folder for the database: give --database FILE";
        return std::nullopt;
    }
    const std::string folder = base + "/tenlanes-server";
    std::string path;
    for (std::size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    return folder + "/games.sqlite";
}

int runServer(int argc, char** argv) {
    const server::OptionsResult parsed = server::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return fail(parsed.error + " (see tenlanes-server --help)");
    const server::Options& options = parsed.options;
    if (options.help) {
        std::fputs(server::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tenlanes-server %s\n", kTenLanesVersion);
        return 0;
    }
    // It takes uploads from anyone: with root's powers a fault would cost the
    // whole machine.
    if (::geteuid() == 0) return fail("refusing to run as root: run it as a user of its own (the systemd unit does)");
    // A replay or a client that goes away must not end the server.
    ::signal(SIGPIPE, SIG_IGN);
    // Every upload is replayed by it: a server without it says so now.
    server::replayProgram();

    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    server::ServerSettings settings;
    settings.host = options.listenHost;
    settings.port = options.listenPort;
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.verifiers = options.verifiers > 0 ? options.verifiers : processors;
    settings.queuedReplays = 4 * settings.verifiers;
    settings.workThreads = 4;
    settings.networkThreads = processors;
    settings.trustedProxies = options.trustedProxies;
    settings.spectators = options.spectators;
    settings.spectatorsPerAddress = options.spectatorsPerAddress;
    settings.relayMemoryMiB = options.relayMemoryMiB;
    // Ended games are watched too, for a while.
    settings.watchedGames = 2 * options.liveGames;

    std::unique_ptr<server::Store> store;
    std::unique_ptr<server::SiteFiles> site;
    try {
        if (options.database && isPostgres(*options.database)) {
            store = server::openPostgresStore(*options.database, settings.workThreads);
        } else {
            std::string error;
            const auto path = options.database ? options.database : defaultDatabase(error);
            if (!path) return fail(error);
            store = server::openSqliteStore(*path);
        }
        if (options.site) site = std::make_unique<server::SiteFiles>(*options.site);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    server::LiveSettings liveSettings;
    liveSettings.startsPerMinute = options.uploadsPerMinute;
    liveSettings.postsPerMinute = options.livePostsPerMinute;
    liveSettings.maxGames = options.liveGames;
    liveSettings.abandonSeconds = options.abandonSeconds;
    liveSettings.gamesPerPlayer = options.liveGamesPerPlayer;
    liveSettings.storage = {options.playerKibADay, options.addressKibADay};
    server::ReplayBudget budget(options.replayTicksPerMinute);
    // Every store call timed, for /metrics.
    server::Metrics metrics;
    const std::unique_ptr<server::Store> measured = server::measureStore(*store, metrics);
    server::LiveGames live(*measured, liveSettings, &budget);
    server::Service service(*measured, std::move(site), options.uploadsPerMinute, live, &budget);
    service.monitorWith(metrics);
    service.storage = liveSettings.storage;
    server::Backfill backfill(*measured);
    return server::serve(service, settings);
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing leaves the program as an exception: what could not be done is
    // said in one line, and the status says it failed.
    try {
        return runServer(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tenlanes-server: cannot go on: %s\n", e.what());
    } catch (...) {
        std::fputs("tenlanes-server: cannot go on\n", stderr);
    }
    return 1;
}
