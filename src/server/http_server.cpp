// Boost 1.74's Asio needs <utility> before it under GCC 12.
#include <utility>

#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "cli/whole_number.h"
#include "protocol/limits.h"
#include "server/live_relay.h"
#include "server/metrics.h"
#include "server/replay_queue.h"
#include "server/request_log.h"
#include "server/routes.h"
#include "server/service.h"
#include "server/text.h"
#include "server/verifier.h"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

// A spectator's stream: what one write takes at most, the comment that
// keeps a quiet stream (and the proxies on its way) open, and the kernel's
// buffer for it, kept small so that a spectator that reads too slowly shows
// as one soon.
constexpr std::size_t kStreamWriteBytes = 64 * 1024;
constexpr auto kKeepAliveEvery = std::chrono::seconds(protocol::kStreamKeepAliveSeconds);
constexpr int kStreamSendBuffer = 128 * 1024;

// Scripts come only from the server itself; 'wasm-unsafe-eval' lets them compile WebAssembly
// without allowing eval of JavaScript. Styles may also be inline and images may be data: URLs, and
// no page may be put in a frame.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";

struct Shared {
    Service& service;
    const ServerSettings& settings;
    asio::thread_pool& work;
    ReplayQueue& replays;
    LiveRelay& relay;
    asio::io_context& network;  // the first network thread's: the server's own tasks
    Metrics* metrics;  // none: nothing is counted
};

// An answer counted, and when it refuses or fails, said on standard error
// (for journald) with its reason.
void answered(Shared& shared, const Route* route, std::string_view method, std::string_view target,
              std::string_view address, const Response& response) {
    if (shared.metrics) shared.metrics->answered(route, response.status);
    if (response.status < 400) return;
    const std::string line =
        refusalLine(response.status, method, target, address, response.reason.empty() ? response.body : response.reason);
    std::fprintf(stderr, "%s\n", line.c_str());
}
void answered(Shared& shared, const Routed& routed, const Request& request, const Response& response) {
    answered(shared, routed.route, request.method, request.target, request.address, response);
}

// A replay in its child, its processor time counted, and a replay that
// cannot be started remembered until one can (GET /healthz says so).
Verdict replayCounted(Metrics* metrics, const std::string& recording) {
    double cpuSeconds = 0;
    Verdict verdict;
    try {
        verdict = verifyInChild(recording, &cpuSeconds);
    } catch (const std::exception& e) {
        if (metrics) metrics->replayFailed(e.what());
        throw;
    }
    if (metrics) {
        metrics->replayStarted();
        metrics->replayed(cpuSeconds);
    }
    return verdict;
}

// `f()` on `pool`, its result (or exception) back on the coroutine's executor.
template <class R, class F>
awaitable<R> offload(asio::thread_pool& pool, F f) {
    // The waiting coroutine travels inside `handler`: to the pool with the work, then back to its
    // own executor with the result. No network thread is blocked meanwhile. R needs a default
    // value, since one is handed over even when `f` throws.
    auto initiate = [&pool, f = std::move(f)](auto handler) mutable {
        asio::post(pool, [f = std::move(f), handler = std::move(handler)]() mutable {
            std::exception_ptr error;
            R result{};
            try {
                result = f();
            } catch (...) {
                // An exception must not leave the pool's thread. It is carried along and thrown
                // again at the caller's co_await, where session turns it into a 500.
                error = std::current_exception();
            }
            // Asked for before the next statement moves `handler` away. Going through this
            // executor keeps the coroutine on its connection's strand.
            auto ex = asio::get_associated_executor(handler);
            asio::post(ex, [handler = std::move(handler), error, result = std::move(result)]() mutable {
                handler(error, std::move(result));
            });
        });
    };
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, R)>(
        std::move(initiate), use_awaitable);
}

// A replay of `recording` in its turn among `key`'s (an address's, or a live
// game's), its verdict back on the coroutine's executor.
awaitable<Verdict> replayInTurn(Shared& shared, const std::string& key, const std::string& recording) {
    ReplayQueue& queue = shared.replays;
    auto initiate = [&queue, &key, &recording, metrics = shared.metrics](auto handler) {
        // The queue's jobs are copied; the handler is not to be.
        auto held = std::make_shared<decltype(handler)>(std::move(handler));
        queue.run(key, [&recording, held, metrics] {
            std::exception_ptr error;
            Verdict verdict;
            try {
                verdict = replayCounted(metrics, recording);
            } catch (...) {
                error = std::current_exception();
            }
            auto ex = asio::get_associated_executor(*held);
            asio::post(ex, [held, error, verdict = std::move(verdict)]() mutable { (*held)(error, std::move(verdict)); });
        });
    };
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, Verdict)>(
        std::move(initiate), use_awaitable);
}

// A place among the replays, or the refusal that says why there is none.
std::unique_ptr<ReplayQueue::Place> replayPlace(ReplayQueue& queue, const std::string& key,
                                                std::optional<Response>& refused) {
    ReplayQueue::Refused why = ReplayQueue::Refused::None;
    auto place = queue.take(key, why);
    if (why == ReplayQueue::Refused::AllTaken) refused = retryLater(503, "the server is busy replaying games", 5);
    if (why == ReplayQueue::Refused::KeysTaken)
        refused = retryLater(429,
                             "your address has " + std::to_string(protocol::kMaxReplaysPerAddress) +
                                 " games waiting for their replays, as many as it may",
                             5);
    return place;
}

template <class Body>
void setCommonFields(http::response<Body>& res, const Response& r) {
    res.set(http::field::server, "tenlanes-server");
    if (!r.contentType.empty()) res.set(http::field::content_type, r.contentType);
    res.set("Content-Security-Policy", kContentSecurityPolicy);
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    // These come last, and `set` replaces a field of the same name: an answer can override the
    // fields above, and of two headers with one name the later stays.
    for (const auto& [name, value] : r.headers) res.set(name, value);
}

// A connection's one time-out, for what it waits for now: a request to
// arrive (which is also how long an idle kept-alive connection stays open),
// or an answer to be written. A request that does not arrive in time has its
// read cancelled, so that the client still gets the answer that says why;
// an answer not written in time closes the socket.
// One timer a connection, waited on again only when it fires: starting the
// time for the next request or answer only moves the deadline it checks
// then, so a request costs a reading of the clock, not a timer's wait set
// and cancelled on a queue.
class Deadline {
public:
    Deadline(beast::tcp_stream& stream, int seconds)
        : stream_(stream), limit_(seconds), timer_(stream.get_executor()), gone_(std::make_shared<bool>(false)) {}
    ~Deadline() {
        // The wait's handler may still run (cancelled): it finds `this` gone.
        *gone_ = true;
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // The time for a request starts now.
    void reading() { start(On::Reading); }
    // The time for an answer starts now.
    void writing() { start(On::Writing); }
    // Nothing waited for has a deadline (the service's work, a stream).
    void stop() { on_ = On::Nothing; }
    // The request did not arrive in time.
    bool expired() const { return expired_; }

private:
    enum class On { Nothing, Reading, Writing };
    using Clock = asio::steady_timer::clock_type;

    void start(On on) {
        on_ = on;
        expired_ = false;
        at_ = Clock::now() + limit_;
        if (!waiting_) wait();
    }
    void wait() {
        waiting_ = true;
        timer_.expires_at(at_);
        timer_.async_wait([this, gone = gone_](const beast::error_code& ec) {
            if (*gone) return;
            waiting_ = false;
            if (ec || on_ == On::Nothing) return;
            // Moved on since: wait for the deadline as it stands.
            if (Clock::now() < at_) return wait();
            expired_ = true;
            beast::error_code ignored;
            if (on_ == On::Reading) stream_.socket().cancel(ignored);
            else stream_.socket().close(ignored);
        });
    }

    beast::tcp_stream& stream_;
    const std::chrono::seconds limit_;
    asio::steady_timer timer_;
    std::shared_ptr<bool> gone_;
    Clock::time_point at_{};
    On on_ = On::Nothing;
    bool waiting_ = false;
    bool expired_ = false;
};

// The answer as Beast writes it.
http::response<http::string_body> messageOf(Response r, unsigned version, bool keepAlive) {
    http::response<http::string_body> res{static_cast<http::status>(r.status), version, std::move(r.body)};
    setCommonFields(res, r);
    res.keep_alive(keepAlive);
    res.prepare_payload();
    return res;
}

// Writes the answer; false when the connection is gone.
awaitable<bool> send(beast::tcp_stream& stream, Deadline& deadline, Response r, unsigned version, bool keepAlive,
                     bool head) {
    beast::error_code ec;
    deadline.writing();
    if (head || r.status == 304) {
        http::response<http::empty_body> res{static_cast<http::status>(r.status), version};
        setCommonFields(res, r);
        res.keep_alive(keepAlive);
        if (r.status != 304) res.content_length(r.body.size());
        co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    } else {
        auto res = messageOf(std::move(r), version, keepAlive);
        co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    }
    deadline.stop();
    co_return !ec;
}

// A kept answer's bytes on the wire, made once for each answer the service
// keeps (a new one each time a game is stored) and each way of asking for it,
// on each network thread: a table's first page asked for again and again is
// then one write of bytes made before, with nothing to build or copy. Each
// thread has its own, so that they share nothing.
struct WireAnswer {
    std::shared_ptr<const Response> of;
    unsigned version = 0;
    bool keepAlive = false;
    std::shared_ptr<const std::string> bytes;
};
constexpr std::size_t kWireAnswers = 4;  // the two tables kept, each over HTTP/1.0 and 1.1
thread_local std::array<WireAnswer, kWireAnswers> wireAnswers;
thread_local std::size_t nextWireAnswer = 0;

std::shared_ptr<const std::string> wireBytes(const std::shared_ptr<const Response>& kept, unsigned version,
                                             bool keepAlive) {
    for (const WireAnswer& w : wireAnswers)
        if (w.of == kept && w.version == version && w.keepAlive == keepAlive) return w.bytes;
    auto res = messageOf(*kept, version, keepAlive);
    http::response_serializer<http::string_body> serializer{res};
    auto bytes = std::make_shared<std::string>();
    beast::error_code ec;
    while (!ec && !serializer.is_done())
        serializer.next(ec, [&](beast::error_code&, const auto& buffers) {
            for (const auto b : beast::buffers_range_ref(buffers))
                bytes->append(static_cast<const char*>(b.data()), b.size());
            serializer.consume(beast::buffer_bytes(buffers));
        });
    if (ec) throw beast::system_error(ec);
    WireAnswer& w = wireAnswers[nextWireAnswer];
    nextWireAnswer = (nextWireAnswer + 1) % kWireAnswers;
    w = WireAnswer{kept, version, keepAlive, std::move(bytes)};
    return w.bytes;
}

// Writes a kept answer; false when the connection is gone.
awaitable<bool> sendKept(beast::tcp_stream& stream, Deadline& deadline, const std::shared_ptr<const Response>& kept,
                         unsigned version, bool keepAlive, bool head) {
    if (head || kept->status == 304) co_return co_await send(stream, deadline, *kept, version, keepAlive, head);
    // Held until written: the thread's copy may be made again meanwhile.
    const std::shared_ptr<const std::string> bytes = wireBytes(kept, version, keepAlive);
    beast::error_code ec;
    deadline.writing();
    co_await asio::async_write(stream, asio::buffer(*bytes), asio::redirect_error(use_awaitable, ec));
    deadline.stop();
    co_return !ec;
}

void logError(const char* what, const std::exception& e) {
    std::fprintf(stderr, "tenlanes-server: %s: %s\n", what, e.what());
}

// Replays a live game whose end line is held and stores it: the answer to
// its end, or nothing when the replays are all taken (the player sends its
// end again later, or the sweep replays it).
awaitable<std::optional<Response>> endLiveGame(Shared& shared, std::string id, std::string recording) {
    // Each live game waits in a line of its own: the player's address is
    // not known to the sweep that may replay it.
    const std::string key = "live " + id;
    std::optional<Response> refused;
    const auto place = replayPlace(shared.replays, key, refused);
    if (!place) co_return std::nullopt;
    const Verdict verdict = co_await replayInTurn(shared, key, recording);
    LiveAnswer ended = co_await offload<LiveAnswer>(shared.work, [&] {
        LiveAnswer a = shared.service.live().finish(id, recording, verdict);
        if (a.news) shared.relay.advance(*a.news);
        return a;
    });
    co_return std::move(ended.response);
}

// The same for a game whose end nobody waits for.
void endLiveGameLater(Shared& shared, std::string id, std::string recording) {
    asio::co_spawn(
        shared.network,
        [&shared, id = std::move(id), recording = std::move(recording)]() -> awaitable<void> {
            try {
                co_await endLiveGame(shared, id, recording);
            } catch (const std::exception& e) {
                logError(("live game " + id).c_str(), e);
            }
        },
        asio::detached);
}

// What wakes a spectator's stream: the relay's news, from any thread, comes
// to the connection's strand through it.
struct StreamWaker {
    explicit StreamWaker(const asio::any_io_executor& executor) : timer(executor) {}
    asio::steady_timer timer;
    beast::tcp_stream* stream = nullptr;  // none once the stream is done
    bool dropped = false;

    void wake(bool drop) {
        if (drop) {
            dropped = true;
            // Even in the middle of a write that the spectator does not read.
            beast::error_code ignored;
            if (stream) stream->socket().close(ignored);
        }
        timer.cancel();
    }
};

// GET /api/live/ID: the game's lines as Server-Sent Events, from after line
// `after`, as they come, until its end.
awaitable<void> streamLiveGame(beast::tcp_stream& stream, Deadline& deadline, Shared& shared, const Routed& routed,
                               const Request& request, std::int64_t after, unsigned version) {
    const std::string& id = routed.match.rest;
    const std::string& address = request.address;
    const ServerSettings& settings = shared.settings;
    auto waker = std::make_shared<StreamWaker>(stream.get_executor());
    LiveRelay::Wake wake = [weak = std::weak_ptr<StreamWaker>(waker)](bool drop) {
        if (auto w = weak.lock()) asio::post(w->timer.get_executor(), [w, drop] { w->wake(drop); });
    };
    std::pair<LiveRelay::Joined, std::shared_ptr<LiveRelay::Spectator>> joining;
    bool failed = false;
    std::string failure;
    try {
        joining = co_await offload<std::pair<LiveRelay::Joined, std::shared_ptr<LiveRelay::Spectator>>>(
            shared.work, [&] { return shared.relay.join(id, after, wake, address); });
    } catch (const std::exception& e) {
        failed = true;
        failure = std::string("failed: ") + e.what();
    }
    const auto& [joined, spectator] = joining;
    if (failed || joined != LiveRelay::Joined::Watching) {
        Response refusal;
        if (failed) {
            // Said once, in the request's line of the log.
            refusal = errorResponse(500, "the server failed to answer; try again later");
            refusal.reason = failure;
        } else if (joined == LiveRelay::Joined::NoSuchGame) {
            refusal = errorResponse(404, "no such live game");
        } else if (joined == LiveRelay::Joined::AddressFull) {
            refusal = retryLater(429,
                                 "your address has " + std::to_string(settings.spectatorsPerAddress) +
                                     " streams of live games open, as many as it may",
                                 10, "close one, or try again");
        } else {
            refusal = retryLater(503, "the server has as many spectators as it will", 10);
        }
        answered(shared, routed, request, refusal);
        co_await send(stream, deadline, std::move(refusal), version, false, false);
        co_return;
    }
    waker->stream = &stream;
    struct Leave {
        Shared& shared;
        const std::shared_ptr<LiveRelay::Spectator>& spectator;
        StreamWaker& waker;
        ~Leave() {
            waker.stream = nullptr;
            shared.relay.leave(spectator);
        }
    } leave{shared, spectator, *waker};

    beast::error_code ec;
    stream.socket().set_option(asio::socket_base::send_buffer_size(kStreamSendBuffer), ec);
    stream.socket().set_option(tcp::no_delay(true), ec);
    Response head;
    head.contentType = "text/event-stream; charset=utf-8";
    head.headers.emplace_back("Cache-Control", "no-cache");
    // A proxy that holds answers back until they are whole would hold this
    // one for ever.
    head.headers.emplace_back("X-Accel-Buffering", "no");
    answered(shared, routed, request, head);
    http::response<http::empty_body> res{http::status::ok, version};
    setCommonFields(res, head);
    // The stream ends when the connection does.
    res.keep_alive(false);
    http::response_serializer<http::empty_body> serializer{res};
    stream.expires_after(std::chrono::seconds(settings.timeoutSeconds));
    co_await http::async_write_header(stream, serializer, asio::redirect_error(use_awaitable, ec));
    stream.expires_never();
    if (ec) co_return;

    std::string out;
    auto lastWrite = LiveRelay::Clock::now();
    for (;;) {
        out.clear();
        const auto now = LiveRelay::Clock::now();
        const LiveRelay::Next next = shared.relay.take(*spectator, out, kStreamWriteBytes, now);
        if (out.empty() && !next.close && now - lastWrite >= kKeepAliveEvery) out = ": keep-alive\n\n";
        if (!out.empty()) {
            stream.expires_after(std::chrono::seconds(settings.timeoutSeconds));
            co_await asio::async_write(stream, asio::buffer(out), asio::redirect_error(use_awaitable, ec));
            stream.expires_never();
            if (ec) break;
            lastWrite = LiveRelay::Clock::now();
            // A spectator that came late keeps no copy of the game's start.
            if (out.capacity() > 2 * kStreamWriteBytes) out.shrink_to_fit();
            if (!next.close) continue;
        }
        if (next.close || waker->dropped) break;
        auto at = lastWrite + kKeepAliveEvery;
        if (next.askAt) at = std::min(at, *next.askAt);
        waker->timer.expires_at(at);
        co_await waker->timer.async_wait(asio::redirect_error(use_awaitable, ec));
        if (waker->dropped) break;
    }
}

// The request's line and headers as the service sees them.
Request requestOf(const http::request_parser<http::string_body>& parser, const std::string& peer,
                  const std::vector<AddressRange>& trustedProxies) {
    const auto& head = parser.get();
    Request request;
    request.method = std::string(head.method_string());
    request.target = std::string(head.target());
    if (auto it = head.find(http::field::authorization); it != head.end())
        request.authorization = std::string(it->value());
    if (auto it = head.find(http::field::if_none_match); it != head.end())
        request.ifNoneMatch = std::string(it->value());
    if (auto it = head.find("Last-Event-ID"); it != head.end()) request.lastEventId = std::string(it->value());
    if (auto it = head.find("X-Former-Token"); it != head.end()) request.formerToken = std::string(it->value());
    // Every X-Forwarded-For in order, as one list: a proxy may add its entry
    // as a header of its own after the client's.
    std::string forwarded;
    const auto [first, last] = head.equal_range("X-Forwarded-For");
    for (auto it = first; it != last; ++it) {
        if (!forwarded.empty()) forwarded += ',';
        forwarded.append(it->value().data(), it->value().size());
    }
    request.address = clientAddress(peer, forwarded, trustedProxies);
    return request;
}

// What a request's admission let in: who sends it, and an upload's place
// among the replays.
struct Admitted {
    std::optional<NamedPlayer> player;
    std::unique_ptr<ReplayQueue::Place> place;
};

// The refusal of a request its route's admission does not let in; nothing
// when it is let in.
std::optional<Response> admit(Shared& shared, const Routed& routed, const Request& request, Admitted& admitted) {
    std::variant<NamedPlayer, Response> player;
    switch (routed.route ? routed.route->admission : Admission::Any) {
        case Admission::Any: return std::nullopt;
        case Admission::Upload: player = shared.service.admit(request); break;
        case Admission::LiveStart: player = shared.service.live().admitStart(request); break;
    }
    if (auto* refused = std::get_if<Response>(&player)) return std::move(*refused);
    admitted.player = std::get<NamedPlayer>(std::move(player));
    if (routed.route->admission == Admission::Upload) {
        std::optional<Response> refused;
        admitted.place = replayPlace(shared.replays, request.address, refused);
        if (refused) return refused;
    }
    return std::nullopt;
}

// The answer to a request read whole, served as its route says, its blocking
// calls on the pools.
awaitable<Response> serve(Shared& shared, const Routed& routed, const Request& request, Admitted& admitted) {
    LiveGames& live = shared.service.live();
    Response response;
    try {
        switch (routed.route ? routed.route->way : Way::Answer) {
            case Way::Upload: {
                const Verdict verdict = co_await replayInTurn(shared, request.address, request.body);
                admitted.place.reset();
                response = co_await offload<Response>(
                    shared.work, [&] { return shared.service.store(*admitted.player, request.body, verdict); });
                break;
            }
            case Way::LiveStart: {
                LiveAnswer started = co_await offload<LiveAnswer>(
                    shared.work, [&] { return live.start(*admitted.player, request.body); });
                // Ended as soon as it started: nobody waits for its replay.
                if (started.replay) endLiveGameLater(shared, started.id, std::move(*started.replay));
                response = std::move(started.response);
                break;
            }
            case Way::LiveAppend: {
                LiveAnswer added = co_await offload<LiveAnswer>(shared.work, [&] {
                    LiveAnswer a = live.append(request);
                    if (a.news) shared.relay.advance(*a.news);
                    return a;
                });
                response = std::move(added.response);
                if (added.replay) {
                    auto ended = co_await endLiveGame(shared, added.id, std::move(*added.replay));
                    // The lines are held: the end sent again later is answered.
                    response = ended ? std::move(*ended)
                                     : retryLater(503, "the server is busy replaying games", 5, "send the end again");
                }
                break;
            }
            case Way::Answer:
            case Way::LiveStream:  // (streamed by the connection: never here)
                response = co_await offload<Response>(shared.work, [&] { return shared.service.answer(request, routed); });
                break;
        }
    } catch (const std::exception& e) {
        // Said once, in the request's line of the log (answered()).
        response = errorResponse(500, "the server failed to answer; try again later");
        response.reason = std::string("failed: ") + e.what();
    }
    co_return response;
}

awaitable<void> session(tcp::socket socket, Shared& shared) {
    const ServerSettings& settings = shared.settings;
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    const std::string peer = ec ? std::string("unknown") : endpoint.address().to_string();
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    Deadline deadline(stream, settings.timeoutSeconds);
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(protocol::kMaxHeaders.bytes));
        // The route's limit, known once the headers are read, bounds the body.
        // (Not boost::none: Beast 1.74 compares a length with it as less
        // than any number.)
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        deadline.reading();
        co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        if (ec) {
            std::optional<Response> refusal;
            if (ec == http::error::header_limit)
                refusal = errorResponse(431, "the request line and headers are too large");
            else if (deadline.expired() && parser.got_some())
                refusal = errorResponse(408, "the request took too long to arrive");
            else if (ec.category() == beast::error_code(http::error::bad_target).category() &&
                     ec != http::error::end_of_stream && ec != http::error::partial_message)
                refusal = errorResponse(400, "the request cannot be read");
            if (refusal) {
                answered(shared, nullptr, "-", "-", peer, *refusal);
                co_await send(stream, deadline, std::move(*refusal), 11, false, false);
            }
            break;
        }
        const auto& head = parser.get();
        Request request = requestOf(parser, peer, settings.trustedProxies);
        const unsigned version = head.version();
        const bool isHead = head.method() == http::verb::head;

        const Routed routed = routeOf(request.method, splitTarget(request.target).first);

        // Those whose bodies are large are let in, or not, before their
        // bodies are read; a refused one's body is not read, and the
        // connection ends with the answer.
        Admitted admitted;
        if (auto refused = admit(shared, routed, request, admitted)) {
            answered(shared, routed, request, *refused);
            co_await send(stream, deadline, std::move(*refused), version, false, false);
            break;
        }
        const std::size_t bodyLimit = bodyLimitOf(routed).bytes;
        if (parser.content_length() && *parser.content_length() > bodyLimit) {
            Response refusal = errorResponse(413, tooLargeWords(routed));
            answered(shared, routed, request, refusal);
            co_await send(stream, deadline, std::move(refusal), version, false, false);
            break;
        }
        parser.body_limit(bodyLimit);
        // Those that take a body are told to send it.
        if (routed.route && routed.route->body.bytes > protocol::kMaxOtherBody.bytes)
            if (auto it = head.find(http::field::expect);
                it != head.end() && beast::iequals(it->value(), "100-continue")) {
                http::response<http::empty_body> go{http::status::continue_, version};
                co_await http::async_write(stream, go, asio::redirect_error(use_awaitable, ec));
                if (ec) break;
            }
        // (A request without a body, most of them, is whole already.)
        if (!parser.is_done())
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        if (ec == http::error::body_limit) {
            Response refusal = errorResponse(413, tooLargeWords(routed));
            answered(shared, routed, request, refusal);
            co_await send(stream, deadline, std::move(refusal), version, false, false);
            break;
        }
        if (deadline.expired()) {
            Response refusal = errorResponse(408, "the request took too long to arrive");
            answered(shared, routed, request, refusal);
            co_await send(stream, deadline, std::move(refusal), version, false, false);
        }
        if (ec) break;
        deadline.stop();
        const bool keepAlive = parser.get().keep_alive();
        request.body = std::move(parser.get().body());

        if (routed.route && routed.route->way == Way::LiveStream) {
            std::int64_t after = 0;
            if (!request.lastEventId.empty()) {
                const auto n = cli::parseWholeNumber(request.lastEventId, kMaxJsonInteger);
                if (!n) {
                    Response refusal = errorResponse(400, "Last-Event-ID is not a line number");
                    answered(shared, routed, request, refusal);
                    co_await send(stream, deadline, std::move(refusal), version, false, false);
                    break;
                }
                after = static_cast<std::int64_t>(*n);
            }
            co_await streamLiveGame(stream, deadline, shared, routed, request, after, version);
            break;
        }

        // A table kept in memory is given at once, as it was given before.
        std::shared_ptr<const Response> kept;
        if (routed.route && routed.route->way == Way::Answer) {
            try {
                kept = shared.service.keptAnswer(request, routed);
            } catch (const std::exception&) {
                // Answered the slow way, whose failure is told.
            }
        }
        bool sent = false;
        if (kept) {
            answered(shared, routed, request, *kept);
            sent = co_await sendKept(stream, deadline, kept, version, keepAlive, isHead);
        } else {
            Response response = co_await serve(shared, routed, request, admitted);
            answered(shared, routed, request, response);
            sent = co_await send(stream, deadline, std::move(response), version, keepAlive, isHead);
        }
        if (!sent || !keepAlive) break;
        // An idle connection keeps no upload's worth of buffer.
        if (buffer.size() == 0 && buffer.capacity() > 64 * 1024) buffer.shrink_to_fit();
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// Every little while: live games abandoned, ends replayed again, old ones
// forgotten.
awaitable<void> sweepLiveGames(Shared& shared) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        try {
            LiveGames::Sweep sweep = co_await offload<LiveGames::Sweep>(shared.work, [&] {
                LiveGames::Sweep s = shared.service.live().sweep();
                for (const LiveNews& news : s.abandoned) shared.relay.advance(news);
                return s;
            });
            for (auto& [id, recording] : sweep.replays) endLiveGameLater(shared, id, std::move(recording));
        } catch (const std::exception& e) {
            logError("the live games' sweep", e);
        }
        timer.expires_after(std::chrono::seconds(shared.service.live().sweepSeconds()));
        beast::error_code ec;
        co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
        if (ec) co_return;
    }
}

// Names held from before names were keyed get their keys, a thousand to a
// transaction, on the work pool between the requests' calls: a store of a
// million names is done in a minute or so, and the server answers meanwhile.
awaitable<void> keyOldNames(Shared& shared) {
    try {
        while (co_await offload<int>(shared.work, [&] { return shared.service.keyOldNames(1000); }) > 0) {
        }
    } catch (const std::exception& e) {
        logError("keying the names held", e);
    }
}

// The network's threads, each running a context of its own. A connection
// stays on the one it was given, so its coroutine and its timers never run
// on two threads at once without a strand, and the threads share no queue
// and no lock: with one context for all of them, most of their time went in
// waiting for its lock and waking one another.
// A new connection goes to the first thread with fewer than
// kConnectionsTogether, and once all have as many, to the one with fewest.
// A thread woken for several requests at once answers them all before it
// sleeps again, so a few busy threads answer more than all of them woken
// for one request each; many connections still spread over every thread.
class NetworkThreads {
public:
    static constexpr int kConnectionsTogether = 16;

    explicit NetworkThreads(int count) : threads_(static_cast<std::size_t>(std::max(1, count))) {
        for (Thread& t : threads_) t.guard.emplace(t.context.get_executor());
    }
    asio::io_context& first() { return threads_.front().context; }

    // Where a new connection goes, and its count there until it ends.
    class Place {
    public:
        explicit Place(std::atomic<int>& connections) : connections_(&connections) { connections_->fetch_add(1); }
        Place(Place&& other) noexcept : connections_(std::exchange(other.connections_, nullptr)) {}
        Place& operator=(Place&&) = delete;
        ~Place() {
            if (connections_) connections_->fetch_sub(1);
        }

    private:
        std::atomic<int>* connections_;
    };
    std::pair<asio::io_context&, Place> place() {
        Thread* chosen = nullptr;
        int fewest = std::numeric_limits<int>::max();
        for (Thread& t : threads_) {
            const int n = t.connections.load(std::memory_order_relaxed);
            if (n < kConnectionsTogether) {
                chosen = &t;
                break;
            }
            if (n < fewest) {
                fewest = n;
                chosen = &t;
            }
        }
        return {chosen->context, Place(chosen->connections)};
    }
    void stop() {
        for (Thread& t : threads_) t.context.stop();
    }
    // Runs them all, the first on the calling thread, until stop().
    void run() {
        std::vector<std::thread> running;
        for (std::size_t i = 1; i < threads_.size(); ++i)
            running.emplace_back([c = &threads_[i].context] { c->run(); });
        first().run();
        for (auto& t : running) t.join();
    }

private:
    struct Thread {
        // (Before the context: its connections count themselves out as it
        // ends them.)
        std::atomic<int> connections{0};
        asio::io_context context{1};
        // It runs until stop(), even while it has no connection.
        std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    };
    std::vector<Thread> threads_;
};

awaitable<void> listen(NetworkThreads& network, tcp::acceptor& acceptor, Shared& shared) {
    for (;;) {
        beast::error_code ec;
        auto [context, place] = network.place();
        tcp::socket socket = co_await acceptor.async_accept(context, asio::redirect_error(use_awaitable, ec));
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) {
            // Out of descriptors, say: wait a moment rather than spin.
            asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
            continue;
        }
        asio::co_spawn(
            context,
            [&shared, socket = std::move(socket), place = std::move(place)]() mutable -> awaitable<void> {
                co_await session(std::move(socket), shared);
            },
            asio::detached);
    }
}

}  // namespace

int serve(Service& service, const ServerSettings& settings) {
    asio::thread_pool work(static_cast<std::size_t>(settings.workThreads));
    ReplayQueue replays(settings.verifiers, settings.verifiers + settings.queuedReplays, protocol::kMaxReplaysPerAddress);
    // Before the network, which its spectators' connections leave as they go.
    LiveRelay relay([&service](const std::string& id, std::int64_t after) { return service.live().since(id, after); },
                    [&work](std::function<void()> call) { asio::post(work, std::move(call)); },
                    RelayLimits{settings.watchedGames, settings.spectators, settings.spectatorsPerAddress,
                                static_cast<std::size_t>(settings.relayMemoryMiB) << 20});
    NetworkThreads network(settings.networkThreads);
    Shared shared{service, settings, work, replays, relay, network.first(), service.monitored()};
    if (shared.metrics)
        shared.metrics->gauges = [&replays, &relay] {
            MetricsGauges g;
            const ReplayQueue::Taken taken = replays.taken();
            g.replayQueue = taken.taken;
            g.replayQueueLimit = taken.places;
            g.spectators = static_cast<std::int64_t>(relay.spectators());
            const LiveRelay::Held held = relay.held();
            g.relayGames = static_cast<std::int64_t>(held.games);
            g.relayBytes = static_cast<std::int64_t>(held.bytes);
            return g;
        };

    tcp::acceptor acceptor(network.first());
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(settings.host), settings.port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tenlanes-server: cannot listen on %s:%u: %s\n", settings.host.c_str(),
                     static_cast<unsigned>(settings.port), e.what());
        return 1;
    }
    const tcp::endpoint bound = acceptor.local_endpoint();
    const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    std::printf("tenlanes-server listening on http://%s:%u/\n", host.c_str(), static_cast<unsigned>(bound.port()));
    std::fflush(stdout);

    asio::signal_set signals(network.first(), SIGINT, SIGTERM);
    signals.async_wait([&](const beast::error_code&, int) { network.stop(); });
    asio::co_spawn(network.first(), listen(network, acceptor, shared), asio::detached);
    asio::co_spawn(network.first(), sweepLiveGames(shared), asio::detached);
    asio::co_spawn(network.first(), keyOldNames(shared), asio::detached);
    // Other processes' news of live games, where there are others.
    std::unique_ptr<LiveListener> listener = service.live().listen(
        [&relay](const std::string& payload) { relay.heard(payload); }, [&relay] { relay.resync(); });

    network.run();
    listener.reset();
    work.join();
    if (shared.metrics) shared.metrics->gauges = nullptr;
    return 0;
}

}  // namespace server
