#include "server/service.h"

#include <algorithm>
#include <cstdio>

#include "cli/daily_seed.h"
#include "cli/whole_number.h"
#include "protocol/limits.h"
#include "server/game_entry.h"
#include "server/game_story.h"
#include "server/named_player.h"
#include "server/player_name.h"
#include "server/sha256.h"
#include "server/text.h"
#include "server/verifier.h"

namespace server {
namespace {

Response html(std::string body) {
    Response r;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(body);
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

// A table's query from ?seed=N|?day=YYYY-MM-DD and &page=K, or why it is bad.
struct Table {
    TableQuery query;
    std::optional<std::string> day;
    int page = 1;
};
std::variant<Table, std::string> readTableQuery(const std::string& queryText) {
    const auto params = parseQuery(queryText);
    if (!params) return std::string("the query cannot be decoded");
    Table t;
    const auto seed = params->find("seed");
    const auto day = params->find("day");
    const auto page = params->find("page");
    if (seed != params->end() && day != params->end()) return std::string("give a seed or a day, not both");
    if (seed != params->end()) {
        const auto n = cli::parseWholeNumber(seed->second, 4294967295u);
        if (!n) return std::string("the seed is not a number from 0 to 4294967295");
        t.query.seed = static_cast<std::uint32_t>(*n);
    }
    if (day != params->end()) {
        const auto date = cli::parseDate(day->second);
        if (!date) return std::string("the day is not a date YYYY-MM-DD");
        const std::int64_t days = cli::daysSinceEpoch(*date);
        t.query.seed = cli::dailySeed(*date);
        t.query.firstDay = cli::dateText(*date);
        t.query.lastDay = cli::dateText(cli::dateOfDay(std::min<std::int64_t>(days + 1, 2932896)));
        t.day = t.query.firstDay;
    }
    if (page != params->end()) {
        const auto n = cli::parseWholeNumber(page->second, protocol::kMaxTablePage);
        if (!n || *n == 0) return "the page is not a number from 1 to " + std::to_string(protocol::kMaxTablePage);
        t.page = static_cast<int>(*n);
    }
    t.query.limit = protocol::kGamesPerPage;
    t.query.offset = static_cast<std::int64_t>(t.page - 1) * protocol::kGamesPerPage;
    return t;
}

constexpr const char* kPageHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"/tenlanes-page.css\">\n";

}  // namespace

Response jsonResponse(int status, std::string body) {
    Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = std::move(body);
    r.body += '\n';
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

Response errorResponse(int status, std::string_view message) {
    Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = "{\"status\":" + std::to_string(status) + ",\"error\":" + jsonString(message) + "}\n";
    r.reason = std::string(message);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Response retryLater(int status, std::string_view what, int seconds, std::string_view again) {
    seconds = std::max(seconds, 1);
    Response r = errorResponse(status, std::string(what) + "; " + std::string(again) + " in " + std::to_string(seconds) +
                                           (seconds == 1 ? " second" : " seconds"));
    r.headers.emplace_back("Retry-After", std::to_string(seconds));
    return r;
}

Service::Service(Store& store, std::unique_ptr<SiteFiles> site, int uploadsPerMinute, LiveGames& live,
                 ReplayBudget* budget)
    : store_(store), site_(std::move(site)), uploads_(uploadsPerMinute), live_(live), budget_(budget) {}

std::variant<Upload, Response> Service::admit(const Request& request) {
    return admitPlayer(request, uploads_, "too many uploads from your address", budget_);
}

Response Service::store(const Upload& upload, const std::string& recording, const Verdict& verdict) {
    if (budget_) budget_->charge(upload.address, upload.tokenHash, verdict.ticks);
    if (!upload.formerTokenHash.empty()) store_.moveToken(upload.formerTokenHash, upload.tokenHash);
    if (verdict.accepted)
        if (const auto live = live_.playedBy(verdict.played(), upload.tokenHash))
            return errorResponse(409, "this game begins as the game " + live->name + " is playing (/live/" + live->id +
                                          "): it is theirs");
    const GameEntry entry = enterGame(store_, upload.name, upload.tokenHash, recording, verdict, now(), std::nullopt,
                                      budgetsFor(storage, upload.tokenHash, upload.address));
    if (entry.status == 429) return retryLater(429, entry.reason, entry.retryAfter);
    if (!entry.stored()) return errorResponse(entry.status, entry.reason);
    return jsonResponse(entry.status, entry.json);
}

int Service::keyOldNames(int most) {
    return store_.keyNames(most, [](const std::string& name) { return nameKey(name); });
}

Response Service::answer(const Request& request, const Routed& routed) {
    if (!routed.route) return routed.refusal;
    if (!routed.route->handler) return errorResponse(500, "the server failed to answer; try again later");
    return (this->*routed.route->handler)(request, routed.match);
}

Response Service::answer(const Request& request) {
    return answer(request, routeOf(request.method, splitTarget(request.target).first));
}

Response Service::liveList(const Request&, const RouteMatch&) { return live_.list(); }

Response Service::game(const Request&, const RouteMatch& match) {
    const auto g = store_.game(match.game);
    if (!g) return errorResponse(404, "no such game");
    return jsonResponse(200, gameJson(*g));
}

Response Service::recording(const Request&, const RouteMatch& match) {
    auto text = store_.recording(match.game);
    if (!text) return errorResponse(404, "no such game");
    Response r;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(*text);
    r.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return r;
}

// The game with what its replay saw: "story" is null for a game stored
// before stories were kept.
Response Service::story(const Request&, const RouteMatch& match) {
    const auto g = store_.game(match.game);
    if (!g) return errorResponse(404, "no such game");
    const auto line = store_.story(match.game);
    const auto told = line ? parseStoryLine(*line) : std::nullopt;
    std::string json = gameJson(*g);
    json.pop_back();
    json += ",\"story\":" + (told ? storyJson(*told) : std::string("null")) + "}";
    return jsonResponse(200, std::move(json));
}

Response Service::noSuchAddress(const Request&, const RouteMatch&) { return errorResponse(404, "no such address"); }

Response Service::watchingPage(const Request& request) {
    if (site_)
        if (auto page = site_->serve("/index.html", request.ifNoneMatch)) return std::move(*page);
    return errorResponse(404, "this server has no page to watch games with");
}

Response Service::gamePage(const Request& request, const RouteMatch& match) {
    if (!store_.game(match.game)) return errorResponse(404, "no such game");
    return watchingPage(request);
}

Response Service::livePage(const Request& request, const RouteMatch& match) {
    if (!live_.exists(match.live)) return errorResponse(404, "no such live game");
    return watchingPage(request);
}

Response Service::siteFile(const Request& request, const RouteMatch&) {
    const std::string path(splitTarget(request.target).first);
    if (site_ && path.find('%') == std::string::npos) {
        if (auto file = site_->serve(path, request.ifNoneMatch)) return std::move(*file);
        // The page at /games/ID or /live/ID names its script, style and
        // program beside it, as it does at the site's top: they are the
        // same files.
        for (const std::string_view folder : {"/games/", "/live/"})
            if (path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos)
                if (auto file = site_->serve(path.substr(folder.size() - 1), request.ifNoneMatch))
                    return std::move(*file);
    }
    if (path == "/") {
        return html(std::string(kPageHead) +
                    "<title>Ten Lanes</title>\n</head>\n<body>\n<h1>Ten Lanes</h1>\n"
                    "<p><a href=\"/scores\">All games</a></p>\n</body>\n</html>\n");
    }
    return errorResponse(404, "no such address");
}

Response Service::scoresJson(const Request& request, const RouteMatch&) {
    const auto read = readTableQuery(std::string(splitTarget(request.target).second));
    if (const auto* problem = std::get_if<std::string>(&read)) return errorResponse(400, *problem);
    const Table& t = std::get<Table>(read);
    std::string body = "[";
    for (const GameRow& g : store_.table(t.query)) {
        if (body.size() > 1) body += ',';
        body += gameJson(g);
    }
    body += ']';
    return jsonResponse(200, std::move(body));
}

Response Service::scoresPage(const Request& request, const RouteMatch&) {
    const auto read = readTableQuery(std::string(splitTarget(request.target).second));
    if (const auto* problem = std::get_if<std::string>(&read)) return errorResponse(400, *problem);
    const Table& t = std::get<Table>(read);
    const std::string today = cli::dateText(cli::utcDate(now()));
    std::string title, here;
    if (t.day) {
        title = "The game of " + *t.day + " (seed " + std::to_string(*t.query.seed) + ")";
        here = "day=" + *t.day;
    } else if (t.query.seed) {
        title = "Games of seed " + std::to_string(*t.query.seed);
        here = "seed=" + std::to_string(*t.query.seed);
    } else {
        title = "All games";
    }
    std::string page = kPageHead;
    page += "<title>Ten Lanes: " + htmlEscape(title) + "</title>\n</head>\n<body>\n<main class=\"scores\">\n";
    page += "<h1>" + htmlEscape(title) + "</h1>\n";
    page += "<p><a href=\"/scores\">All games</a> · <a href=\"/scores?day=" + today + "\">Today's game</a> · "
            "<a href=\"/\">Play</a></p>\n";
    const std::vector<GameRow> rows = store_.table(t.query);
    if (rows.empty()) {
        page += "<p>No games scored yet</p>\n";
    } else {
        page += "<table>\n<thead><tr><th>#</th><th>Name</th><th>Waves</th><th>Seed</th><th>Submitted</th>"
                "<th></th></tr></thead>\n<tbody>\n";
        std::int64_t place = t.query.offset;
        for (const GameRow& g : rows) {
            const std::string id = std::to_string(g.id);
            page += "<tr><td>" + std::to_string(++place) + "</td><td>" + htmlEscape(g.name) + "</td><td>" +
                    std::to_string(g.waves) + "</td><td>" + std::to_string(g.seed) + "</td><td>" +
                    htmlEscape(g.submitted) + "</td><td><a href=\"/games/" + id + "\">Watch</a></td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    const std::string sep = here.empty() ? "" : here + "&amp;";
    page += "<p>";
    if (t.page > 1) page += "<a href=\"/scores?" + sep + "page=" + std::to_string(t.page - 1) + "\">Earlier page</a> ";
    if (rows.size() == static_cast<std::size_t>(protocol::kGamesPerPage))
        page += "<a href=\"/scores?" + sep + "page=" + std::to_string(t.page + 1) + "\">Next page</a>";
    page += "</p>\n</main>\n</body>\n</html>\n";
    return html(std::move(page));
}

Response Service::daily(const Request& request, const RouteMatch&) {
    const auto params = parseQuery(splitTarget(request.target).second);
    if (!params) return errorResponse(400, "the query cannot be decoded");
    cli::Date date = cli::utcDate(now());
    if (const auto day = params->find("day"); day != params->end()) {
        const auto given = cli::parseDate(day->second);
        if (!given) return errorResponse(400, "the day is not a date YYYY-MM-DD");
        date = *given;
    }
    return jsonResponse(200, "{\"day\":" + jsonString(cli::dateText(date)) + ",\"seed\":" +
                         std::to_string(cli::dailySeed(date)) + "}");
}

}  // namespace server
