/*
 * Turns the command line into an Options, or into one line saying what is wrong with it. The cli
 * reader matches the arguments against kOptionRules and gives back ids with their values;
 * parseOptions then sends whole numbers through kCountFields and handles the others in a switch.
 * It stops at the first error, and the caller must look at the error before using the options,
 * which may be partly filled in by then. The help text takes its defaults from the same protocol
 * constants that give the numbers their limits.
 */
#include "server/options.h"

#include "cli/command_line.h"
#include "cli/whole_number.h"
#include "protocol/server_defaults.h"

namespace server {
namespace {

// The ids start at 256, past any value a one-byte character can have. They tie a rule below to its
// row in kCountFields or its case in parseOptions.
enum Id {
    kListen = 256,
    kSite,
    kDatabase,
    kTimeout,
    kUploads,
    kVerifiers,
    kTrustForwarded,
    kTrustForwardedFrom,
    kLiveGames,
    kSpectators,
    kLivePosts,
    kAbandon,
    kReplayTicks,
    kLivePerPlayer,
    kSpectatorsPerAddress,
    kRelayMemory,
    kPlayerKib,
    kAddressKib,
    kHelp,
    kVersion
};

// A rule alone only makes an option known. Without a row in kCountFields or a case in the switch
// its value would be dropped without a word, as the switch has no default.
constexpr cli::OptionRule kOptionRules[] = {
    {"listen", cli::Value::Required, kListen},
    {"site", cli::Value::Required, kSite},
    {"database", cli::Value::Required, kDatabase},
    {"timeout", cli::Value::Required, kTimeout},
    {"uploads-per-minute", cli::Value::Required, kUploads},
    {"verifiers", cli::Value::Required, kVerifiers},
    {"trust-forwarded", cli::Value::None, kTrustForwarded},
    {"trust-forwarded-from", cli::Value::Required, kTrustForwardedFrom},
    {"live-games", cli::Value::Required, kLiveGames},
    {"spectators", cli::Value::Required, kSpectators},
    {"live-posts-per-minute", cli::Value::Required, kLivePosts},
    {"abandon-after", cli::Value::Required, kAbandon},
    {"replay-ticks-per-minute", cli::Value::Required, kReplayTicks},
    {"live-games-per-player", cli::Value::Required, kLivePerPlayer},
    {"spectators-per-address", cli::Value::Required, kSpectatorsPerAddress},
    {"relay-memory", cli::Value::Required, kRelayMemory},
    {"kib-a-day-per-player", cli::Value::Required, kPlayerKib},
    {"kib-a-day-per-address", cli::Value::Required, kAddressKib},
    {"help", cli::Value::None, kHelp, 'h'},
    {"version", cli::Value::None, kVersion},
};

// The options that take a whole number, and where each goes.
struct CountField {
    int id;
    const protocol::CountOption* option;
    // A pointer to member, so that one loop can fill different fields: readCount gets
    // options.*(count->field) as a plain int reference.
    int Options::*field;
};
// Each row must pair an id with its own limits and its own field. The fields are all ints, so a
// row that mixes two options would still compile.
constexpr CountField kCountFields[] = {
    {kTimeout, &protocol::kTimeoutOption, &Options::timeoutSeconds},
    {kUploads, &protocol::kUploadsOption, &Options::uploadsPerMinute},
    {kVerifiers, &protocol::kVerifiersOption, &Options::verifiers},
    {kLiveGames, &protocol::kLiveGamesOption, &Options::liveGames},
    {kSpectators, &protocol::kSpectatorsOption, &Options::spectators},
    {kLivePosts, &protocol::kLivePostsOption, &Options::livePostsPerMinute},
    {kAbandon, &protocol::kAbandonOption, &Options::abandonSeconds},
    {kReplayTicks, &protocol::kReplayTicksOption, &Options::replayTicksPerMinute},
    {kLivePerPlayer, &protocol::kLivePerPlayerOption, &Options::liveGamesPerPlayer},
    {kSpectatorsPerAddress, &protocol::kSpectatorsPerAddressOption, &Options::spectatorsPerAddress},
    {kRelayMemory, &protocol::kRelayMemoryOption, &Options::relayMemoryMiB},
    {kPlayerKib, &protocol::kPlayerKibOption, &Options::playerKibADay},
    {kAddressKib, &protocol::kAddressKibOption, &Options::addressKibADay},
};

const CountField* countField(int id) {
    for (const CountField& f : kCountFields)
        if (f.id == id) return &f;
    // Null is the normal answer for an option that is not a number, and sends parseOptions on to
    // its switch.
    return nullptr;
}

// "ADDR:PORT", "[v6addr]:PORT" or ":PORT" (all addresses).
bool parseListen(const std::string& text, Options& options) {
    // The last colon divides, because an IPv6 address has colons of its own: "[::1]:8080" gives
    // the host "[::1]" and the port 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    // The limit of 65535 is what lets the port fit the 16-bit field below without being cut.
    const auto port = cli::parseWholeNumber(std::string_view(text).substr(colon + 1), 65535);
    if (!port) return false;
    // The brackets only mark where an IPv6 address ends, so "[::1]" is kept as "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // ":8080" leaves no host and listens on all IPv4 addresses.
    if (host.empty()) host = "0.0.0.0";
    // Brackets still here were not a pair around the whole host, as in "[::1:80", where the host
    // is "[::1"; that and a space are refused.
    if (host.find_first_of("[] ") != std::string::npos) return false;
    // Both fields are set only after every check has passed, so a refused text leaves the options
    // as they were.
    options.listenHost = host;
    options.listenPort = static_cast<std::uint16_t>(*port);
    return true;
}

// A whole number the option takes into `field`; false with the reason.
bool readCount(const protocol::CountOption& option, const std::string& value, int& field, std::string& error) {
    const std::string name(option.name);
    // The upper limit goes in with the call, which gives its own reason in error; only the lower
    // limit is left to check here.
    const auto n = cli::wholeNumberValue(name.c_str(), value, static_cast<std::uint64_t>(option.most), error);
    if (!n) return false;
    // For an option that takes 1 to 100, a 0 gets through the call above and is refused here, with
    // both limits in the message.
    if (*n < static_cast<std::uint64_t>(option.least)) {
        error = "--" + name + " takes " + std::to_string(option.least) + " to " + std::to_string(option.most) +
                std::string(option.rangeWords);
        return false;
    }
    // Reached only by a number within the limits; on a failure the field keeps the value it had.
    field = static_cast<int>(*n);
    return true;
}

// "ADDRESS[,ADDRESS...]", each an address or a network, added to `ranges`.
bool readRanges(const std::string& text, std::vector<AddressRange>& ranges) {
    std::size_t at = 0;
    for (;;) {
        const auto comma = text.find(',', at);
        // With no comma left, comma is npos and the length comes out far too large; substr cuts it
        // at the end of the text, which gives the last piece.
        const auto range = parseAddressRange(std::string_view(text).substr(at, comma - at));
        if (!range) return false;
        // Added as it is read, so the pieces before a bad one stay in ranges. The caller then
        // reports an error, and the options are not used.
        ranges.push_back(*range);
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

}  // namespace

// Options are taken in the order given, so for one that holds a single value the last one wins,
// while --trust-forwarded-from adds to the list each time.
OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    const cli::CommandLine line = cli::readCommandLine(args, kOptionRules);
    // No option has been applied yet at this point, so the result carries the error and the
    // defaults.
    if (!line.error.empty()) {
        result.error = line.error;
        return result;
    }
    Options& options = result.options;
    for (const cli::GivenOption& given : line.options) {
        // Numbers are dealt with here and never reach the switch, so a new one needs no case
        // there.
        if (const CountField* count = countField(given.id)) {
            // readCount has already written its reason into result.error, so there is nothing to
            // add before returning.
            if (!readCount(*count->option, given.value, options.*(count->field), result.error)) return result;
            continue;
        }
        switch (given.id) {
            case kListen:
                if (!parseListen(given.value, options)) {
                    result.error = "--listen takes ADDR:PORT, such as " + std::string(protocol::kDefaultHost) + ":" +
                                   std::to_string(protocol::kDefaultPort);
                    return result;
                }
                break;
            // Only stored: whether the folder can be used shows when runServer opens it. The same
            // goes for the database.
            case kSite: options.site = given.value; break;
            case kDatabase: options.database = given.value; break;
            // It believed the header from any client, so that anyone could
            // be any address: the proxy must be named now.
            case kTrustForwarded:
                result.error = "--trust-forwarded believed X-Forwarded-For from anyone: name the proxy instead, "
                               "such as --trust-forwarded-from 127.0.0.1,::1";
                return result;
            case kTrustForwardedFrom:
                if (!readRanges(given.value, options.trustedProxies)) {
                    result.error = "--trust-forwarded-from takes addresses or networks, such as 127.0.0.1,::1 or "
                                   "10.0.0.0/8: \"" + given.value + "\"";
                    return result;
                }
                break;
            // Only noted, and the loop goes on: a bad option after --help is still an error, and
            // runServer looks at errors before help.
            case kHelp: options.help = true; break;
            case kVersion: options.version = true; break;
        }
    }
    return result;
}

std::string usageText() {
    using std::to_string;
    // Reads the default from the option's own constant, so a changed default shows up in the help
    // by itself. --verifiers says its default in words, because runServer puts in the number of
    // processors when the option is not above 0.
    const auto byDefault = [](const protocol::CountOption& option) { return to_string(option.byDefault); };
    // Neighbouring literals are joined before any + is applied, and two literals cannot be added
    // with +. The first + therefore needs a std::string beside it, which the conversion of
    // kDefaultHost provides; after that the left side is a string already.
    return "Usage: tenlanes-server [--listen ADDR:PORT] [--site DIR] [--database FILE|URL]\n"
           "Keeps the Ten Lanes tables online: every uploaded game is replayed and\n"
           "checked before it counts.\n"
           "\n"
           "  --listen ADDR:PORT        where to take connections; default " +
           std::string(protocol::kDefaultHost) + ":" + to_string(protocol::kDefaultPort) +
           "\n"
           "  --site DIR                the page's files (build/web), served as they are\n"
           "  --database FILE|URL       an SQLite file, or postgresql://... to share one\n"
           "                            store between servers; default\n"
           "                            $XDG_DATA_HOME/tenlanes-server/games.sqlite\n"
           "  --timeout SECONDS         to read a request or write an answer; default " +
           byDefault(protocol::kTimeoutOption) +
           "\n"
           "  --uploads-per-minute N    uploads one address may make; default " +
           byDefault(protocol::kUploadsOption) +
           ", 0: no limit\n"
           "  --verifiers N             replays at once; default one per processor\n"
           "  --trust-forwarded-from ADDRESS[,ADDRESS...]\n"
           "                            behind a proxy at ADDRESS (or a network, such as\n"
           "                            10.0.0.0/8; repeatable): its X-Forwarded-For says\n"
           "                            whose a request is; nobody's by default\n"
           "  --live-games N            games shared while they are played, at once;\n"
           "                            default " +
           byDefault(protocol::kLiveGamesOption) +
           " (they start as uploads do, within\n"
           "                            --uploads-per-minute)\n"
           "  --spectators N            their spectators at once; default " +
           byDefault(protocol::kSpectatorsOption) +
           "\n"
           "  --live-posts-per-minute N\n"
           "                            POSTs of live games' lines one address may make;\n"
           "                            default " +
           byDefault(protocol::kLivePostsOption) +
           ", 0: no limit\n"
           "  --abandon-after SECONDS   a live game not heard from for this long is\n"
           "                            abandoned; default " +
           byDefault(protocol::kAbandonOption) +
           "\n"
           "  --replay-ticks-per-minute N\n"
           "                            replay ticks one address, and one token, may\n"
           "                            spend a minute; default " +
           byDefault(protocol::kReplayTicksOption) +
           ", 0: no limit\n"
           "  --live-games-per-player N live games one token, and one address, may play\n"
           "                            at once; default " +
           byDefault(protocol::kLivePerPlayerOption) +
           "\n"
           "  --spectators-per-address N\n"
           "                            spectators' streams one address may hold open;\n"
           "                            default " +
           byDefault(protocol::kSpectatorsPerAddressOption) +
           "\n"
           "  --relay-memory MIB        the live games' lines held for their spectators,\n"
           "                            all together; default " +
           byDefault(protocol::kRelayMemoryOption) +
           "\n"
           "  --kib-a-day-per-player N  KiB of recordings (the lines their games need)\n"
           "                            stored a day for one player; default " +
           byDefault(protocol::kPlayerKibOption) +
           ", 0: no limit\n"
           "  --kib-a-day-per-address N\n"
           "                            the same for one address; default " +
           byDefault(protocol::kAddressKibOption) +
           ", 0: no limit\n"
           "  -h, --help                show this help and exit\n"
           "      --version             show the version and exit\n";
}

}  // namespace server
