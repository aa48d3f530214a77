/*
 * Listens on a loopback port the kernel picks and gives every accepted connection one canned
 * answer before closing it. The constructor starts an accept thread, which hands each socket to a
 * thread running serve(). The routes are set before any thread starts and only read afterwards, so
 * they need no lock; the stop flag is guarded by the mutex and the request count is atomic. The
 * destructor raises the flag, joins the acceptor and then the connection threads, and closes the
 * listening socket last.
 */
#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: canned answers by path, one thread per connection,
// every wait bounded by the stop flag so a test never hangs on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wstest {

class StubServer {
public:
    struct Answer {
        Answer(int s = 200, std::string b = {}, double delay = 0, bool quiet = false)
            : status(s), body(std::move(b)), delaySeconds(delay), silent(quiet) {}
        int status;
        std::string body;
        double delaySeconds;  // before answering
        bool silent;          // take the connection and never answer
        std::string contentType = "application/json";
        // When false no Content-Length is sent, so the client learns where the body ends from the
        // connection closing.
        bool sendLength = true;
        std::string extraHeaders;  // whole lines, each ending in \r\n
    };
    static Answer answer(int status, std::string type, std::string body, double delay = 0, bool sendLength = true,
                         std::string extraHeaders = {}) {
        Answer a(status, std::move(body), delay);
        a.contentType = std::move(type);
        a.sendLength = sendLength;
        a.extraHeaders = std::move(extraHeaders);
        return a;
    }

    explicit StubServer(std::map<std::string, Answer> routes) : routes_(std::move(routes)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zero port in `addr` lets the kernel choose a free one, which getsockname reads back.
        // On failure no thread starts and port() stays 0.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) return;
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~StubServer() {
        {
            // Set under the lock so that a thread in wait() cannot miss the notification between
            // testing the flag and going to sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // The acceptor goes first: it alone appends to connections_, so once it has ended the
        // vector can be walked without a lock.
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : connections_) t.join();
        ::close(fd_);
    }
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    // Counts connections served, including unknown paths, silent answers and clients that sent
    // nothing.
    int requests() const { return requests_; }

    // An address on which nothing listens.
    static std::string closedPortUrl() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/config";
    }

private:
    bool stopping() {
        std::lock_guard lock(mutex_);
        return stop_;
    }
    void acceptLoop() {
        while (!stopping()) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit brings the loop back to the stop flag even when nobody connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c >= 0) connections_.emplace_back([this, c] { serve(c); });
        }
    }
    void wait(double seconds) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stop_; });
    }
    void serve(int c) {
        std::string req;
        char buf[4096];
        // Stops at the blank line that ends the headers; a request body is not waited for. After 2
        // s without data, whatever has arrived is still treated as the request.
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        ++requests_;
        // For "GET /config HTTP/1.1" the spaces are at 3 and 11, so the path is the 7 characters
        // from 4, "/config". A query string stays part of the path and must be in the route key
        // too.
        auto sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        std::string path = sp1 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
        Answer a = answer(404, "text/plain", "not here");
        if (auto it = routes_.find(path); it != routes_.end()) a = it->second;
        if (a.silent) {
            wait(30);  // until the test ends
            ::close(c);
            return;
        }
        if (a.delaySeconds > 0) wait(a.delaySeconds);
        std::string head = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: " + a.contentType +
                           "\r\nConnection: close\r\n" + a.extraHeaders;
        if (a.sendLength) head += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
        std::string all = head + "\r\n" + a.body;
        for (size_t off = 0; off < all.size();) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // could end the whole test process.
            ssize_t n = ::send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;  // the client hung up (size cap, time-out, cancellation)
            off += static_cast<size_t>(n);
        }
        ::close(c);
    }

    std::map<std::string, Answer> routes_;
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<int> requests_{0};
};

}  // namespace wstest
