/*
 * Starts an accept thread on a port the system picks; each accepted connection gets a thread that
 * reads one request head, looks up its path and writes one answer, or 404 for an unknown path.
 * Routes may change while it runs, since a mutex guards the table. Destruction raises a stop flag
 * that the accept, delay and hang loops poll, then joins the threads.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from a table of paths on
// its own thread, one connection at a time, and closes each connection after the answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
  public:
    struct Answer {
        int status = 200;
        std::string content_type = "text/plain";
        std::string body;
        bool hang = false;  // accept and never answer (timeouts)
        int delay_ms = 0;   // wait this long before answering
    };

    LoopbackServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 16);
        socklen_t len = sizeof a;
        // The zeroed address asked for port 0, so the system chose one; it is read back here.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, as serve() needs the listening socket.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        // The accept thread goes first: it alone adds to connections_, so the list is final once
        // it has ended.
        thread_.join();
        for (auto& t : connections_) t.join();
        close(fd_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void route(const std::string& path, Answer a) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(a);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_; }

    // A port on which nothing listens (bound, then closed again).
    static int closed_port() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // Wakes after 20 ms at the latest, so stop_ is noticed even when no client connects.
            if (poll(&p, 1, 20) != 1) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++requests_;
            // Each connection on its own thread, so a hanging answer holds up no other.
            connections_.emplace_back([this, c] {
                answer(c);
                // Closing here covers every early return in answer().
                close(c);
            });
        }
    }
    void answer(int c) {
        std::string req;
        char buf[4096];
        // The head may come in pieces; a client that is silent for a second or gone gets no
        // answer.
        while (req.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 1000) != 1) return;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, static_cast<size_t>(n));
        }
        // For "GET /sheet HTTP/1.1" the spaces are at 3 and 10, giving the six characters
        // "/sheet".
        size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
        Answer a{404, "text/plain", "not found"};
        {
            std::lock_guard lock(mutex_);
            // Copied, so the lock is not held through the delay and the sending.
            if (auto it = routes_.find(path); it != routes_.end()) a = it->second;
        }
        // Sleeps in 10 ms steps to notice stop_; a delay of 25 takes three.
        for (int waited = 0; waited < a.delay_ms && !stop_; waited += 10) usleep(10000);
        if (a.hang) {
            while (!stop_) usleep(10000);
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(a.status) +
                           " X\r\nContent-Type: " + a.content_type +
                           "\r\nContent-Length: " + std::to_string(a.body.size()) +
                           "\r\nConnection: close\r\n\r\n";
        std::string all = head + a.body;
        size_t sent = 0;
        // send may take only part of the data. MSG_NOSIGNAL turns a departed client into an error
        // return instead of a SIGPIPE that would end the test program.
        while (sent < all.size()) {
            ssize_t n = send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<int> requests_ = 0;
    std::mutex mutex_;
    std::map<std::string, Answer> routes_;
    std::thread thread_;
    std::vector<std::thread> connections_;
};
