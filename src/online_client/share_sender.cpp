#include "online_client/share_sender.h"

#include <algorithm>
#include <climits>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/message_text.h"
#include "online_client/curl_transfer.h"
#include "online_client/http_post.h"
#include "online_client/live_address.h"
#include "online_client/server_answer.h"

namespace online_client {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxSaidBytes = 200;

// The server's words, on one line and short.
std::string said(const nlohmann::json& json) {
    if (!json.is_object()) return {};
    const auto error = json.find("error");
    if (error == json.end() || !error->is_string()) return {};
    return serverWords(error->get<std::string>(), kMaxSaidBytes);
}

std::optional<long> count(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > LONG_MAX) return std::nullopt;
    return static_cast<long>(it->get<std::uint64_t>());
}

Clock::rep ticksOf(Clock::time_point t) { return t.time_since_epoch().count(); }

}  // namespace

struct LiveSender::Request {
    bool start = false;
    std::string url;
    std::string body;
    long first = 0, last = 0;  // the lines in the body
    long reads = 0;            // the reads it says were made; 0: none
    std::optional<protocol::LiveStatus> status;  // what it says the player does
    long wave = 0;                               // the wave it says the game is on; 0: none
};

LiveSender::LiveSender(LiveTarget target, std::function<long()> readsSoFar, LiveSenderSettings settings)
    : LiveSender(std::move(target), std::move(readsSoFar), {}, settings) {}

LiveSender::LiveSender(LiveTarget target, std::function<long()> readsSoFar,
                       std::function<protocol::LiveStatus()> statusSoFar, LiveSenderSettings settings)
    : LiveSender(std::move(target), std::move(readsSoFar), std::move(statusSoFar), {}, settings) {}

LiveSender::LiveSender(LiveTarget target, std::function<long()> readsSoFar,
                       std::function<protocol::LiveStatus()> statusSoFar, std::function<long()> waveSoFar,
                       LiveSenderSettings settings)
    : target_(std::move(target)),
      startUrl_(target_.server + "/api/live?name=" + percentEncoded(target_.name)),
      readsSoFar_(std::move(readsSoFar)),
      statusSoFar_(std::move(statusSoFar)),
      waveSoFar_(std::move(waveSoFar)),
      settings_(settings),
      curl_(std::make_unique<CurlTransfer>()),
      pause_(settings.firstPause) {
    thread_ = networkThread([this] { run(); });
}

LiveSender::~LiveSender() {
    quit_.store(true);
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
    curl_->wakeUp();
    if (thread_.joinable()) thread_.join();
}

void LiveSender::add(std::string_view lines) {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || !report_.stopped.empty()) return;
        while (!lines.empty()) {
            const std::size_t end = lines.find('\n');
            if (end == std::string_view::npos) {
                partial_ += lines;
                break;
            }
            const std::size_t length = partial_.size() + end + 1;
            if (text_.size() + length > settings_.maxKeptBytes) {
                stopFor("the game grew past " + boundText(settings_.maxKeptBytes) + ", the most a live game may hold");
                return;
            }
            const std::size_t start = text_.size();
            text_ += partial_;
            text_.append(lines.data(), end + 1);
            partial_.clear();
            ends_.push_back(static_cast<std::uint32_t>(text_.size()));
            given_ = static_cast<long>(ends_.size());
            if (seedLine_ == 0 && std::string_view(text_).substr(start).starts_with("seed "))
                seedLine_ = static_cast<long>(ends_.size());
            lines.remove_prefix(end + 1);
        }
    }
    changed_.notify_one();
}

LiveReport LiveSender::finish(std::chrono::milliseconds within) {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        const Clock::time_point now = Clock::now();
        deadline_.store(ticksOf(now + within));
        finishing_.store(true);
        // One more try at once, whatever pause it was in.
        retryAt_ = std::min(retryAt_, now);
        changed_.notify_all();
    }
    curl_->wakeUp();
    if (thread_.joinable()) thread_.join();
    return report();
}

LiveReport LiveSender::report() const {
    std::lock_guard lock(mutex_);
    LiveReport r = report_;
    r.lines = given_;
    r.confirmed = confirmed_;
    // What the heap holds for them: a short string's bytes are its own.
    const auto heap = [](const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() : 0; };
    r.heldBytes = heap(text_) + ends_.capacity() * sizeof(std::uint32_t) + heap(partial_);
    return r;
}

bool LiveSender::givingUp() const {
    return quit_.load() || (finishing_.load() && ticksOf(Clock::now()) >= deadline_.load());
}

void LiveSender::run() {
    std::vector<std::string> headers{"Content-Type: text/plain; charset=utf-8", "Authorization: Bearer " + target_.token,
                                     "Expect:"};
    if (target_.formerToken) headers.push_back("X-Former-Token: " + *target_.formerToken);
    if (!curl_->ok() || !curl_->setHeaders(headers)) {
        std::lock_guard lock(mutex_);
        stopFor("cannot start libcurl");
        return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        if (givingUp() || !report_.stopped.empty() || report_.ended) break;
        const long given = static_cast<long>(ends_.size());
        if (closed_ && confirmed_ == given && (!game_.empty() || given == 0)) break;
        const Clock::time_point now = Clock::now();
        Clock::time_point wakeAt = Clock::time_point::max();
        if (!due(now, wakeAt)) {
            if (finishing_.load()) wakeAt = std::min(wakeAt, Clock::time_point(Clock::duration(deadline_.load())));
            if (wakeAt == Clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, wakeAt);
            continue;
        }
        const Request request = nextRequest();
        lock.unlock();
        const HttpReply answer = postThrough(*curl_, request.url, request.body, settings_.connectSeconds,
                                             settings_.exchangeSeconds, [this] { return givingUp(); });
        lock.lock();
        take(request, answer);
    }
    // Nothing more goes: what was kept for it goes too.
    std::string().swap(text_);
    std::string().swap(partial_);
    std::vector<std::uint32_t>().swap(ends_);
}

// Whether a request is due now; if not, when to look again (wakeAt stays
// at its maximum for "when something changes").
bool LiveSender::due(Clock::time_point now, Clock::time_point& wakeAt) {
    if (now < retryAt_) {
        wakeAt = retryAt_;
        return false;
    }
    if (game_.empty()) return seedLine_ > 0;
    if (confirmed_ < static_cast<long>(ends_.size())) return true;
    if (closed_) return false;
    // The clock: the key reads advance without telling anyone, so they are
    // looked at every so often.
    const long reads = readsSoFar_ ? readsSoFar_() : 0;
    const Clock::time_point clockDue = lastSent_ + settings_.clockEvery;
    const Clock::time_point stillHereDue = lastSent_ + settings_.stillHereEvery;
    if ((reads > readsSent_ && now >= clockDue) || now >= stillHereDue) return true;
    // What the player does, as soon as it changes (once the game's first
    // answer has come: before it, the server has nothing to tell).
    if (statusSoFar_ && statusSent_ != statusSoFar_()) return true;
    if (waveToSay() != 0) return true;
    // Reads that stand still (a game paused, a message waiting for its key)
    // are looked at again an interval from now, not at a time gone by.
    wakeAt = std::min(reads > readsSent_ ? clockDue : std::max(clockDue, now + settings_.clockEvery), stillHereDue);
    return false;
}

// The wave to tell the server, when it has changed since it was last
// confirmed; 0 when there is none to tell (a wave counts from 1, and one
// past what a server takes is not said).
long LiveSender::waveToSay() const {
    const long wave = waveSoFar_ ? waveSoFar_() : 0;
    if (wave <= 0 || wave == waveSent_ || static_cast<std::uint64_t>(wave) > protocol::kMaxLiveWave) return 0;
    return wave;
}

std::string_view LiveSender::lines(long first, long last) const {
    if (first > last) return {};
    const std::size_t from = first == 1 ? 0 : ends_[static_cast<std::size_t>(first - 2)];
    return std::string_view(text_).substr(from, ends_[static_cast<std::size_t>(last - 1)] - from);
}

LiveSender::Request LiveSender::nextRequest() {
    Request r;
    // The reads first, then the lines: every read counted has its key line
    // among those taken here.
    if (readsSoFar_ && !game_.empty()) r.reads = std::max(0L, readsSoFar_());
    if (statusSoFar_ && !game_.empty())
        if (const protocol::LiveStatus now = statusSoFar_(); now != statusSent_) r.status = now;
    if (!game_.empty()) r.wave = waveToSay();
    r.first = confirmed_ + 1;
    const long given = static_cast<long>(ends_.size());
    if (game_.empty()) {
        // The start holds the header up to the seed line, no more: the end
        // of a short game comes in the next request, whose answer tells
        // what became of it.
        r.start = true;
        r.first = 1;
        r.last = seedLine_;
        r.url = startUrl_;
    } else {
        r.last = r.first;
        const std::size_t from = r.first == 1 ? 0 : ends_[static_cast<std::size_t>(r.first - 2)];
        while (r.last < given && ends_[static_cast<std::size_t>(r.last)] - from <= settings_.maxBodyBytes) ++r.last;
        if (r.first > given) r.last = given;  // nothing but the clock
        r.url = target_.server + "/api/live/" + game_ + "?from=" + std::to_string(r.first);
        if (r.reads > 0) r.url += "&reads=" + std::to_string(r.reads);
        if (r.wave > 0) r.url += "&wave=" + std::to_string(r.wave);
        if (r.status) r.url += "&status=" + std::string(protocol::liveStatusWord(*r.status));
    }
    r.body = std::string(lines(r.first, r.last));
    lastSent_ = Clock::now();
    return r;
}

void LiveSender::take(const Request& request, const HttpReply& answer) {
    if (!answer.answered) {
        pauseAfter("cannot reach " + cli::escapeForMessage(target_.server) + ": " + answer.error, 0);
        return;
    }
    const long status = answer.status;
    const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
    const std::optional<long> confirmed = count(json, "confirmed");
    const long given = static_cast<long>(ends_.size());
    const std::string notOurs = "the server's answer (" + std::to_string(status) + ") is not a Ten Lanes server's";
    if (request.start && (status == 201 || status == 200)) {
        const auto game = json.is_object() ? json.find("game") : json.end();
        if (game == json.end() || !game->is_string() || !isLiveGameId(game->get<std::string>()) || !confirmed ||
            *confirmed > request.last) {
            pauseAfter(notOurs, 0);
            return;
        }
        game_ = game->get<std::string>();
        report_.address = target_.server + "/live/" + game_;
        started_.store(true, std::memory_order_release);
        confirmed_ = *confirmed;
    } else if (!request.start && status == 200) {
        if (!confirmed || *confirmed > request.last) {
            pauseAfter(notOurs, 0);
            return;
        }
        confirmed_ = *confirmed;
        readsSent_ = std::max(readsSent_, request.reads);
        if (request.status) statusSent_ = *request.status;
        if (request.wave > 0) waveSent_ = request.wave;
        const auto ended = json.find("ended");
        if (ended != json.end() && ended->is_boolean() && ended->get<bool>()) {
            report_.ended = true;
            const auto game = json.find("game");
            const auto refused = json.find("refused");
            if (game != json.end()) {
                const ServerAnswer stored = readServerAnswer(201, game->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), std::nullopt);
                if (stored.kind == ServerAnswer::Kind::Accepted) {
                    report_.gamePath = stored.gamePath;
                    report_.place = stored.place;
                }
            } else if (refused != json.end() && refused->is_string()) {
                const std::string why = refused->get<std::string>();
                report_.refused = cli::escapeForMessage(std::string_view(why).substr(0, kMaxSaidBytes));
            }
        }
    } else if (!request.start && status == 409) {
        // The server holds fewer lines than were sent from: from the line
        // after those it holds, again. The same answer twice in a row moves
        // nothing, and is a fault to pause after.
        if (!confirmed || *confirmed > given) {
            pauseAfter(notOurs, 0);
            return;
        }
        const bool moved = *confirmed != confirmed_;
        confirmed_ = *confirmed;
        if (!moved && ++sameConflicts_ > 1) {
            pauseAfter("the server keeps asking for line " + std::to_string(confirmed_ + 1), 0);
            return;
        }
        if (moved) sameConflicts_ = 0;
        return;
    } else if (status == 408 || status == 429 || status >= 500) {
        const std::string words = said(json);
        pauseAfter("the server answered " + std::to_string(status) + (words.empty() ? "" : ": " + words),
                   std::min(answer.retryAfter.value_or(0), 1'000'000L));
        return;
    } else {
        const std::string words = said(json);
        stopFor("the server refused it (" + std::to_string(status) + (words.empty() ? ")" : "): " + words));
        return;
    }
    sameConflicts_ = 0;
    pause_ = settings_.firstPause;
    report_.trouble.clear();
}

void LiveSender::pauseAfter(const std::string& trouble, long retryAfterSeconds) {
    report_.trouble = trouble;
    std::chrono::milliseconds wait = pause_;
    if (retryAfterSeconds > 0)
        wait = std::max(wait, std::min<std::chrono::milliseconds>(std::chrono::seconds(retryAfterSeconds),
                                                                  settings_.longestRetryAfter));
    retryAt_ = Clock::now() + wait;
    pause_ = std::min(pause_ * 2, settings_.longestPause);
}

void LiveSender::stopFor(const std::string& why) {
    if (report_.stopped.empty()) report_.stopped = why;
    changed_.notify_all();
}

}  // namespace online_client
