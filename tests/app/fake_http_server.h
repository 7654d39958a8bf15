// A small HTTP/1.1 server on 127.0.0.1 for the tests of the live game's
// sender and reader: it reads each request (its headers and a
// Content-Length body) and answers as the test's script says, on as many
// connections as come, one request after another on each. An answer may
// be dropped, held until the test lets go, or be bytes that are not HTTP.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fake_http {

struct Request {
    std::string method, target, body;
    std::map<std::string, std::string> headers;  // names in lower case
    int connection = 0;                          // 1 for the first connection, ...
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Answer {
    enum class Kind {
        Reply,    // the status, headers and body
        Drop,     // the connection closed without a word
        Hold,     // nothing until release(), then the connection closed
        Garbage,  // bytes that are no HTTP, then the connection closed
    };
    Kind kind = Kind::Reply;
    int status = 200;
    std::string body;
    std::string type = "application/json";
    std::vector<std::string> headers;  // "Name: value"
    // A stream: no Content-Length, and the connection closed after the body,
    // or held open until release() with `holdAfter`.
    bool stream = false;
    bool holdAfter = false;
};

inline Answer reply(int status, std::string body, std::vector<std::string> headers = {}) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
}
inline Answer kind(Answer::Kind k) {
    Answer a;
    a.kind = k;
    return a;
}

class Server {
public:
    using Script = std::function<Answer(const Request&)>;

    explicit Server(Script script) : script_(std::move(script)) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listen_, 16) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0 || pipe2(wake_, O_CLOEXEC) != 0)
            throw std::runtime_error("the fake server cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }

    ~Server() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            released_ = true;
            for (int fd : open_) shutdown(fd, SHUT_RDWR);
        }
        changed_.notify_all();
        if (write(wake_[1], "x", 1) < 0) {}
        acceptor_.join();
        for (std::thread& t : connections_) t.join();
        close(listen_);
        close(wake_[0]);
        close(wake_[1]);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Requests held now.
    int holding() const {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    // What is held is let go (and what is held from now on too).
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    // Waits, generously, until `done` holds of the requests seen so far.
    bool waitFor(const std::function<bool(const std::vector<Request>&)>& done,
                 std::chrono::seconds within = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return done(requests_); });
    }
    // Waits until `n` requests are held.
    bool waitForHolding(int n, std::chrono::seconds within = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return holding_ >= n; });
    }
    // The same for anything the test keeps under the server's lock: the
    // script runs under it too.
    bool waitUntil(const std::function<bool()>& done, std::chrono::seconds within = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, done);
    }

private:
    void acceptAll() {
        for (;;) {
            pollfd fds[] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) return;
            const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                close(fd);
                return;
            }
            open_.push_back(fd);
            const int number = ++connectionCount_;
            connections_.emplace_back([this, fd, number] { serve(fd, number); });
        }
    }

    static bool sendAll(int fd, const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put <= 0) return false;
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

    // The next request on the connection, or false when it ends.
    static bool readRequest(int fd, std::string& pending, Request& request) {
        const auto more = [&] {
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(got));
            return true;
        };
        std::size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos)
            if (!more()) return false;
        const std::string head = pending.substr(0, headEnd);
        pending.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const std::size_t space = first.find(' ');
        request.method = first.substr(0, space);
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            request.headers[name] = value;
            lineEnd = next;
        }
        const std::size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        while (pending.size() < length)
            if (!more()) return false;
        request.body = pending.substr(0, length);
        pending.erase(0, length);
        return true;
    }

    void holdUntilReleased() {
        std::unique_lock lock(mutex_);
        ++holding_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        --holding_;
    }

    void serve(int fd, int number) {
        std::string pending;
        for (;;) {
            Request request;
            request.connection = number;
            if (!readRequest(fd, pending, request)) break;
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                answer = script_(request);
            }
            changed_.notify_all();
            if (answer.kind == Answer::Kind::Drop) break;
            if (answer.kind == Answer::Kind::Hold) {
                holdUntilReleased();
                break;
            }
            if (answer.kind == Answer::Kind::Garbage) {
                sendAll(fd, "this is not HTTP at all\r\n\r\n");
                break;
            }
            std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\nContent-Type: " + answer.type + "\r\n";
            for (const std::string& h : answer.headers) bytes += h + "\r\n";
            bytes += answer.stream ? std::string("Connection: close\r\n")
                                   : "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
            bytes += "\r\n" + answer.body;
            if (!sendAll(fd, bytes)) break;
            if (answer.holdAfter) holdUntilReleased();
            if (answer.stream) break;
        }
        std::lock_guard lock(mutex_);
        open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
        close(fd);
    }

    Script script_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request> requests_;
    std::vector<int> open_;
    int connectionCount_ = 0;
    int holding_ = 0;
    bool released_ = false;
    bool stopping_ = false;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

}  // namespace fake_http
