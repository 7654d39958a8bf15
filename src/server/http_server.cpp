// Boost 1.74's Asio needs <utility> before it under GCC 12.
#include <utility>

#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <memory>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "server/service.h"
#include "server/verifier.h"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

// The request line and the headers together.
constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
// Anything but an upload has no use for a body.
constexpr std::uint64_t kMaxOtherBody = 16 * 1024;

// Scripts come only from the server itself; 'wasm-unsafe-eval' lets them compile WebAssembly
// without allowing eval of JavaScript. Styles may also be inline and images may be data: URLs, and
// no page may be put in a frame.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'";

// What all sessions use together. The references point at objects in serve, which stay alive until
// the network's threads have ended. The counter is atomic because sessions run on several of those
// threads.
struct Shared {
    Service& service;
    const ServerSettings& settings;
    asio::thread_pool& work;
    asio::thread_pool& replays;
    std::atomic<int> replaysTaken{0};  // running and waiting
};

// A place among the replays running and waiting, taken before an upload's
// body is read, so that the bodies held at once are bounded too; given back
// whatever becomes of the upload.
class ReplaySlot {
public:
    // Counts first and looks afterwards, so two uploads arriving at once cannot both take the last
    // place. With a limit of 5, the fifth finds 4 taken and holds its place; the sixth finds 5 and
    // takes its own count back, leaving the destructor nothing to undo.
    ReplaySlot(std::atomic<int>& taken, int limit) : taken_(taken) {
        held_ = taken_.fetch_add(1) < limit;
        if (!held_) taken_.fetch_sub(1);
    }
    ~ReplaySlot() {
        if (held_) taken_.fetch_sub(1);
    }
    // A copy would give the same place back twice.
    ReplaySlot(const ReplaySlot&) = delete;
    ReplaySlot& operator=(const ReplaySlot&) = delete;
    bool held() const { return held_; }

private:
    std::atomic<int>& taken_;
    bool held_ = false;
};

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

// Writes the answer; false when the connection is gone.
awaitable<bool> send(beast::tcp_stream& stream, Response r, unsigned version, bool keepAlive, bool head,
                     const ServerSettings& settings) {
    beast::error_code ec;
    // Sets the stream's time-out for this write; session turns it off again before the next
    // request is read.
    stream.expires_after(std::chrono::seconds(settings.timeoutSeconds));
    if (head || r.status == 304) {
        http::response<http::empty_body> res{static_cast<http::status>(r.status), version};
        setCommonFields(res, r);
        res.keep_alive(keepAlive);
        // HEAD gives the length that a GET's body would have, though none is sent. A 304 has no
        // body and gets no length here.
        if (r.status != 304) res.content_length(r.body.size());
        co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    } else {
        http::response<http::string_body> res{static_cast<http::status>(r.status), version, std::move(r.body)};
        setCommonFields(res, r);
        res.keep_alive(keepAlive);
        res.prepare_payload();
        co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
    }
    co_return !ec;
}

// The address the service sees as the client's. Without trustForwarded it is the socket's peer,
// because the client could write anything into the header. With it, the last entry counts, the one
// the nearest proxy adds: "a, b " gives "b". A missing header, or an entry that is empty or longer
// than 64 characters, falls back to the peer.
std::string clientAddress(const http::request_parser<http::string_body>& parser, const std::string& peer,
                          bool trustForwarded) {
    if (!trustForwarded) return peer;
    const auto& req = parser.get();
    const auto it = req.find("X-Forwarded-For");
    if (it == req.end()) return peer;
    std::string_view list(it->value().data(), it->value().size());
    const auto comma = list.rfind(',');
    std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    return last.empty() || last.size() > 64 ? peer : std::string(last);
}

// The time a request has to arrive. Unlike the stream's own time-out, which
// closes the socket, it only cancels the read, so that the client still gets
// the answer that says why.
class ReadDeadline {
public:
    ReadDeadline(beast::tcp_stream& stream, int seconds)
        : timer_(stream.get_executor()), expired_(std::make_shared<bool>(false)) {
        timer_.expires_after(std::chrono::seconds(seconds));
        timer_.async_wait([&stream, expired = expired_](const beast::error_code& ec) {
            if (ec) return;  // cancelled: the request came in time (and `stream` may be gone)
            *expired = true;
            beast::error_code ignored;
            stream.socket().cancel(ignored);
        });
    }
    ~ReadDeadline() { timer_.cancel(); }
    bool expired() const { return *expired_; }

private:
    asio::steady_timer timer_;
    std::shared_ptr<bool> expired_;
};

void logError(const char* what, const std::exception& e) {
    std::fprintf(stderr, "tenlanes-server: %s: %s\n", what, e.what());
}

// One connection from start to end, a request per turn of the loop: read the headers, decide
// whether the body is wanted, read it, have the work done on a pool, send the answer. Each `break`
// closes the connection. An answer sent before the body has been read must be followed by one, or
// the unread bytes would be taken for the next request.
awaitable<void> session(tcp::socket socket, Shared& shared) {
    const ServerSettings& settings = shared.settings;
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    const std::string peer = ec ? std::string("unknown") : endpoint.address().to_string();
    beast::tcp_stream stream(std::move(socket));
    // Outside the loop on purpose: a read may bring in the start of the next request, and those
    // bytes must still be here on the next turn.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser serves for one message only, so each request gets a fresh one.
        http::request_parser<http::string_body> parser;
        parser.header_limit(kMaxHeaderBytes);
        // Checked against the length the headers give before the body is read.
        parser.body_limit(kMaxRecordingBytes);
        // Writes keep the stream's own time-out; reads have the deadline.
        stream.expires_never();
        ReadDeadline deadline(stream, settings.timeoutSeconds);
        co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        if (ec) {
            // Only a client that sent something wrong or too slowly gets an answer. A connection
            // that was merely idle until the deadline, was closed between requests or broke off
            // ends silently. The version is given as 11 because the request's own may not have
            // been read.
            if (ec == http::error::header_limit)
                co_await send(stream, errorResponse(431, "the request line and headers are too large"), 11, false,
                              false, settings);
            else if (ec == http::error::body_limit)
                co_await send(stream, errorResponse(413, "the recording is larger than 8 MiB"), 11, false, false,
                              settings);
            else if (deadline.expired() && parser.got_some())
                co_await send(stream, errorResponse(408, "the request took too long to arrive"), 11, false, false,
                              settings);
            else if (ec.category() == beast::error_code(http::error::bad_target).category() &&
                     ec != http::error::end_of_stream && ec != http::error::partial_message)
                co_await send(stream, errorResponse(400, "the request cannot be read"), 11, false, false, settings);
            break;
        }
        const auto& head = parser.get();
        // The service gets copies of the fields, so nothing in the record depends on the parser.
        Request request;
        request.method = std::string(head.method_string());
        request.target = std::string(head.target());
        if (auto it = head.find(http::field::authorization); it != head.end())
            request.authorization = std::string(it->value());
        if (auto it = head.find(http::field::if_none_match); it != head.end())
            request.ifNoneMatch = std::string(it->value());
        request.address = clientAddress(parser, peer, settings.trustForwarded);
        const unsigned version = head.version();
        const bool isHead = head.method() == http::verb::head;

        std::optional<Upload> upload;
        std::optional<ReplaySlot> slot;
        if (Service::isUpload(request.method, request.target)) {
            // An upload passes its checks from the cheapest on, with the body still unread: the
            // service's admission, a free place, the announced length. Only then does a client
            // that waits for "100 Continue" get it.
            auto admitted = shared.service.admit(request);
            if (auto* refused = std::get_if<Response>(&admitted)) {
                // The body is not read: the connection ends with the answer.
                co_await send(stream, std::move(*refused), version, false, false, settings);
                break;
            }
            upload = std::get<Upload>(std::move(admitted));
            // Running and waiting replays together: with 2 verifiers and 8 queued there are 10
            // places, and an eleventh upload gets a 503 and is told to retry in 5 seconds.
            slot.emplace(shared.replaysTaken, settings.verifiers + settings.queuedReplays);
            if (!slot->held()) {
                co_await send(stream, retryLater(503, "the server is busy replaying games; try again soon", 5),
                              version, false, false, settings);
                break;
            }
            if (parser.content_length() && *parser.content_length() > kMaxRecordingBytes) {
                co_await send(stream, errorResponse(413, "the recording is larger than 8 MiB"), version, false, false,
                              settings);
                break;
            }
            if (auto it = head.find(http::field::expect); it != head.end() && beast::iequals(it->value(), "100-continue")) {
                http::response<http::empty_body> go{http::status::continue_, version};
                co_await http::async_write(stream, go, asio::redirect_error(use_awaitable, ec));
                if (ec) break;
            }
        } else {
            // The parser has so far measured the length against the recording's larger bound, so
            // the smaller one is applied here. The limit set below it is for bodies sent in
            // chunks, which announce no length.
            if (parser.content_length() && *parser.content_length() > kMaxOtherBody) {
                co_await send(stream, errorResponse(413, "the request's body is too large"), version, false, false,
                              settings);
                break;
            }
            parser.body_limit(kMaxOtherBody);
        }
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        // A body sent in chunks shows its size only while it is read, so the limit can still be
        // met here.
        if (ec == http::error::body_limit) {
            co_await send(stream,
                          upload ? errorResponse(413, "the recording is larger than 8 MiB")
                                 : errorResponse(413, "the request's body is too large"),
                          version, false, false, settings);
            break;
        }
        if (deadline.expired())
            co_await send(stream, errorResponse(408, "the request took too long to arrive"), version, false, false,
                          settings);
        if (ec) break;
        const bool keepAlive = parser.get().keep_alive();
        // Moved, not copied, since a recording may be large; the keep-alive answer is taken from
        // the parser just before.
        request.body = std::move(parser.get().body());

        Response response;
        try {
            if (upload) {
                // The lambdas may hold references to this function's variables because the
                // coroutine stays suspended, and its frame alive, until the result is back. The
                // replay blocks a thread of its pool, so the pool's size is the number of replays
                // at once.
                const Verdict verdict =
                    co_await offload<Verdict>(shared.replays, [&] { return verifyInChild(request.body); });
                // The place is free again once the replay is over; storing the game runs on the
                // other pool and should not hold up the next upload.
                slot.reset();
                response = co_await offload<Response>(
                    shared.work, [&] { return shared.service.store(*upload, request.body, verdict); });
            } else {
                response = co_await offload<Response>(shared.work, [&] { return shared.service.answer(request); });
            }
        } catch (const std::exception& e) {
            logError(request.target.c_str(), e);
            // The client learns only that it failed; the reason goes to standard error. The
            // connection may go on, for the request has been read to its end.
            response = errorResponse(500, "the server failed to answer; try again later");
        }
        if (!co_await send(stream, std::move(response), version, keepAlive, isHead, settings) || !keepAlive) break;
        // An idle connection keeps no upload's worth of buffer.
        if (buffer.size() == 0 && buffer.capacity() > 64 * 1024) buffer.shrink_to_fit();
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

awaitable<void> listen(asio::io_context& network, tcp::acceptor& acceptor, Shared& shared) {
    for (;;) {
        beast::error_code ec;
        // Each connection on a strand of its own: its coroutine and its
        // deadline's timer never run at once on two threads.
        auto strand = asio::make_strand(network);
        tcp::socket socket = co_await acceptor.async_accept(strand, asio::redirect_error(use_awaitable, ec));
        // A cancelled accept means the server is ending; other errors are taken as passing and
        // tried again.
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) {
            // Out of descriptors, say: wait a moment rather than spin.
            asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
            continue;
        }
        // The session owns its socket and nobody waits for it, so the loop goes straight back to
        // accepting.
        asio::co_spawn(strand, session(std::move(socket), shared), asio::detached);
    }
}

}  // namespace

// Blocks the calling thread until a signal ends the server. The pools are made from the settings
// first, then the port is opened; if that fails, the reason is printed and 1 returned before any
// connection is taken.
int serve(Service& service, const ServerSettings& settings) {
    asio::io_context network(settings.networkThreads);
    asio::thread_pool work(static_cast<std::size_t>(settings.workThreads));
    asio::thread_pool replays(static_cast<std::size_t>(settings.verifiers));
    Shared shared{service, settings, work, replays};

    tcp::acceptor acceptor(network);
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(settings.host), settings.port);
        acceptor.open(endpoint.protocol());
        // Lets a restarted server bind its port while connections of the previous run still linger
        // in the system.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tenlanes-server: cannot listen on %s:%u: %s\n", settings.host.c_str(),
                     static_cast<unsigned>(settings.port), e.what());
        return 1;
    }
    // Asked of the socket rather than taken from the settings: with port 0 the system chooses one,
    // and this is how the caller learns it. An IPv6 address needs brackets to stand in a URL.
    const tcp::endpoint bound = acceptor.local_endpoint();
    const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    std::printf("tenlanes-server listening on http://%s:%u/\n", host.c_str(), static_cast<unsigned>(bound.port()));
    // Standard output is buffered in full when it is a pipe or a file, and a program waiting for
    // this line would not see it.
    std::fflush(stdout);

    asio::signal_set signals(network, SIGINT, SIGTERM);
    // Stops every run() below without waiting for open connections; answers not yet sent are
    // dropped.
    signals.async_wait([&](const beast::error_code&, int) { network.stop(); });
    asio::co_spawn(network, listen(network, acceptor, shared), asio::detached);

    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is one of the network's threads: a setting of 4
    // starts three more.
    for (int i = 1; i < settings.networkThreads; ++i) threads.emplace_back([&] { network.run(); });
    network.run();
    for (auto& t : threads) t.join();
    // Work already handed to the pools uses the coroutines' frames, the service and `shared`, so
    // it must finish before these go out of scope.
    work.join();
    replays.join();
    return 0;
}

}  // namespace server
