// How long a live game's line takes from its player to its spectators, on a
// real tenlanes-server: PLAYERS games started, SPECTATORS streams open on
// each, then every player sends LINES key lines, one a POST every EVERY
// milliseconds (the players spread over that time), and each spectator notes
// when each line arrives. Prints the delays' median, 99th percentile and
// greatest, the lines that never came, the spectators dropped, and the
// server's resident memory with every stream open and at the end. A
// measurement, not a test: only to 127.0.0.1, bounded in count and time.
// With WATCH_PORT the spectators watch through another server process on
// the same store (PostgreSQL), and SERVER_PID is that one's.
//   live_bench PORT SERVER_PID PLAYERS SPECTATORS LINES EVERY_MS [WATCH_PORT]
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using asio::awaitable;
using asio::use_awaitable;

// Longer than this in all, and it stops where it is.
constexpr auto kTimeLimit = std::chrono::seconds(180);

// The client runs on several threads, as the server does, so that reading a
// thousand streams one after another adds little to what is measured.
constexpr int kThreads = 4;

struct Game {
    std::string id;
    // When each line was sent, by its number: nanoseconds of the steady clock.
    std::unique_ptr<std::atomic<std::int64_t>[]> sent;
    std::size_t lines = 0;
};

struct Figures {
    std::mutex mutex;
    std::vector<double> delaysMs;  // under the mutex
    std::atomic<int> dropped{0};
    std::atomic<int> connected{0};  // spectators whose stream has begun
    std::atomic<int> starting{0};   // players whose game has not started
    std::atomic<bool> failed{false};
};

std::int64_t nanos(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

long rssKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

std::string tokenOf(int player) {
    char text[40];
    std::snprintf(text, sizeof text, "%032x", player + 1);
    return text;
}

// One request on the player's keep-alive connection.
awaitable<http::response<http::string_body>> post(beast::tcp_stream& stream, const std::string& target,
                                                  const std::string& token, std::string body) {
    http::request<http::string_body> req{http::verb::post, target, 11, std::move(body)};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, "Bearer " + token);
    req.keep_alive(true);
    req.prepare_payload();
    co_await http::async_write(stream, req, use_awaitable);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    co_await http::async_read(stream, buffer, res, use_awaitable);
    co_return res;
}

// A spectator: the stream's lines, each "id: K" noted against when it was sent.
awaitable<void> spectate(tcp::endpoint server, Game& game, Figures& figures, long long lines) {
    tcp::socket socket(co_await asio::this_coro::executor);
    co_await socket.async_connect(server, use_awaitable);
    const std::string request = "GET /api/live/" + game.id + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    co_await asio::async_write(socket, asio::buffer(request), use_awaitable);
    std::string pending;
    std::vector<char> chunk(16384);
    bool begun = false;
    long long next = 2;  // line 1, the seed, was there before
    bool whole = false;
    std::vector<double> delays;
    delays.reserve(static_cast<std::size_t>(lines));
    while (!whole) {
        beast::error_code ec;
        const std::size_t n = co_await socket.async_read_some(asio::buffer(chunk), asio::redirect_error(use_awaitable, ec));
        const auto now = Clock::now();
        if (ec) break;
        pending.append(chunk.data(), n);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string_view line(pending.data(), end);
            if (!begun) {
                if (line == "\r") {
                    begun = true;
                    ++figures.connected;
                }
                continue;
            }
            if (!line.starts_with("id: ")) continue;
            long long k = 0;
            std::from_chars(line.data() + 4, line.data() + line.size(), k);
            if (k < next) continue;
            next = k + 1;
            if (k >= 2 && static_cast<std::size_t>(k) < game.lines)
                delays.push_back(static_cast<double>(nanos(now) - game.sent[static_cast<std::size_t>(k)].load(std::memory_order_relaxed)) / 1e6);
            whole = k == lines + 1;
        }
    }
    if (!whole) ++figures.dropped;
    std::lock_guard lock(figures.mutex);
    figures.delaysMs.insert(figures.delaysMs.end(), delays.begin(), delays.end());
}

awaitable<void> play(tcp::endpoint server, Game& game, int player, Figures& figures, long long lines,
                     std::chrono::milliseconds every, Clock::time_point start, int players) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    co_await stream.async_connect(server, use_awaitable);
    stream.socket().set_option(tcp::no_delay(true));
    const std::string token = tokenOf(player);
    auto started = co_await post(stream, "/api/live?name=bench" + std::to_string(player), token, "seed 1\n");
    if (started.result() != http::status::created) {
        std::fprintf(stderr, "live_bench: start: %u %s", started.result_int(), started.body().c_str());
        figures.failed = true;
        co_return;
    }
    const std::string& body = started.body();
    game.lines = static_cast<std::size_t>(lines + 2);
    game.sent = std::make_unique<std::atomic<std::int64_t>[]>(game.lines);
    game.id = body.substr(body.find("\"game\":\"") + 8, 16);
    --figures.starting;
    // Every player's start, every spectator's stream, then the lines.
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_at(start + every * player / players);
    co_await timer.async_wait(use_awaitable);
    auto at = timer.expiry();
    for (long long k = 2; k <= lines + 1; ++k) {
        timer.expires_at(at);
        co_await timer.async_wait(use_awaitable);
        at += every;
        const long long read = 10 * k;
        game.sent[static_cast<std::size_t>(k)].store(nanos(Clock::now()), std::memory_order_relaxed);
        auto res = co_await post(stream, "/api/live/" + game.id + "?from=" + std::to_string(k) +
                                             "&reads=" + std::to_string(read),
                                 token, std::to_string(read) + " 6\n");
        if (res.result() != http::status::ok) {
            std::fprintf(stderr, "live_bench: line %lld: %u %s", k, res.result_int(), res.body().c_str());
            figures.failed = true;
            break;
        }
    }
}

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return v[at];
}

std::optional<long long> number(const char* text) {
    long long n = 0;
    const char* end = text + std::char_traits<char>::length(text);
    auto [p, ec] = std::from_chars(text, end, n);
    if (ec != std::errc() || p != end || n <= 0) return std::nullopt;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<long long> args[7];
    for (int i = 0; i < 7 && i + 1 < argc; ++i) args[i] = number(argv[i + 1]);
    if (argc == 7) args[6] = args[0];
    if ((argc != 7 && argc != 8) || !std::all_of(std::begin(args), std::end(args), [](auto& a) { return a.has_value(); }) ||
        *args[0] > 65535 || *args[6] > 65535 || *args[2] > 1000 || *args[3] > 2000 || *args[2] * *args[3] > 4000 ||
        *args[4] > 100000) {
        std::fprintf(stderr,
                     "usage: live_bench PORT SERVER_PID PLAYERS SPECTATORS LINES EVERY_MS [WATCH_PORT]\n"
                     "  (at most 1000 players, 2000 spectators a game, 4000 in all, 100000 lines)\n");
        return 2;
    }
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(*args[0]));
    const tcp::endpoint watched(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(*args[6]));
    const int pid = static_cast<int>(*args[1]);
    const int players = static_cast<int>(*args[2]);
    const int spectators = static_cast<int>(*args[3]);
    const long long lines = *args[4];
    const std::chrono::milliseconds every(*args[5]);

    asio::io_context io(kThreads);
    Figures figures;
    figures.starting = players;
    std::vector<Game> games(static_cast<std::size_t>(players));
    // Far enough ahead for every start and every stream to be open.
    const Clock::time_point start = Clock::now() + std::chrono::seconds(5) + std::chrono::milliseconds(5 * players * spectators);
    auto fail = [&](std::exception_ptr e) {
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            std::fprintf(stderr, "live_bench: %s\n", x.what());
        }
        figures.failed = true;
    };
    for (int p = 0; p < players; ++p)
        asio::co_spawn(asio::make_strand(io), play(server, games[static_cast<std::size_t>(p)], p, figures, lines, every, start, players),
                       fail);
    // The streams, once the games are there.
    asio::co_spawn(
        io,
        [&]() -> awaitable<void> {
            asio::steady_timer wait(io);
            while (figures.starting > 0 && !figures.failed) {
                wait.expires_after(std::chrono::milliseconds(10));
                co_await wait.async_wait(use_awaitable);
            }
            for (auto& game : games)
                for (int s = 0; s < spectators; ++s)
                    asio::co_spawn(asio::make_strand(io), spectate(watched, game, figures, lines), fail);
        },
        fail);
    std::atomic<long> rssOpen{-1};
    asio::steady_timer sampler(io);
    std::function<void(const beast::error_code&)> sample = [&](const beast::error_code&) {
        if (Clock::now() >= start && rssOpen < 0) {
            if (figures.connected < players * spectators)
                std::fprintf(stderr, "live_bench: only %d of %d streams open when the lines began\n",
                             figures.connected.load(), players * spectators);
            rssOpen = rssKb(pid);
            return;
        }
        sampler.expires_after(std::chrono::milliseconds(50));
        sampler.async_wait(sample);
    };
    sampler.expires_after(std::chrono::milliseconds(50));
    sampler.async_wait(sample);
    asio::steady_timer limit(io, kTimeLimit);
    limit.async_wait([&](const beast::error_code& ec) {
        if (ec) return;
        std::fprintf(stderr, "live_bench: stopped at the time limit\n");
        io.stop();
    });
    std::vector<std::thread> threads;
    for (int i = 1; i < kThreads; ++i) threads.emplace_back([&] { io.run(); });
    // Done when the last stream has its last line (or is dropped).
    asio::co_spawn(
        io,
        [&]() -> awaitable<void> {
            asio::steady_timer wait(io);
            for (;;) {
                wait.expires_after(std::chrono::milliseconds(20));
                co_await wait.async_wait(use_awaitable);
                std::size_t have;
                {
                    std::lock_guard lock(figures.mutex);
                    have = figures.delaysMs.size();
                }
                if (figures.failed || have + static_cast<std::size_t>(figures.dropped) * static_cast<std::size_t>(lines) >=
                                          static_cast<std::size_t>(players) * static_cast<std::size_t>(spectators) *
                                              static_cast<std::size_t>(lines))
                    break;
            }
            limit.cancel();
        },
        fail);
    io.run();
    for (auto& t : threads) t.join();
    const long rssEnd = rssKb(pid);

    const std::size_t expected = static_cast<std::size_t>(players) * static_cast<std::size_t>(spectators) *
                                 static_cast<std::size_t>(lines);
    const std::size_t got = figures.delaysMs.size();
    std::printf("%d player(s), %d spectator(s) each%s, %lld lines every %lld ms: %zu of %zu lines delivered, %d dropped\n",
                players, spectators, watched == server ? "" : " through another process", lines,
                static_cast<long long>(every.count()), got, expected, figures.dropped.load());
    std::printf("  delay from the player's POST to the spectator: median %.1f ms, 99th percentile %.1f ms, most %.1f ms\n",
                percentile(figures.delaysMs, 0.5), percentile(figures.delaysMs, 0.99),
                got ? *std::max_element(figures.delaysMs.begin(), figures.delaysMs.end()) : 0.0);
    std::printf("  server memory (RSS): %ld kB with every stream open, %ld kB at the end\n", rssOpen.load(), rssEnd);
    return figures.failed || got != expected ? 1 : 0;
}
