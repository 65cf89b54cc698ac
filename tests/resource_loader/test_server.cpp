/*
 * Runs a small HTTP server on the loopback address, so that tests can count requests and see how
 * many overlap. One thread accepts connections and hands each to a worker thread, which reads a
 * single request, records it, asks the handler for a reply and sends it after the chosen delay.
 * The counters are atomic, while the recorded requests and the list of workers are guarded by
 * mutex_. Stopping raises a flag that the loops check at short intervals, then joins the threads.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zelvar::test {

test_server::test_server(handler h) : handler_(std::move(h)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) throw std::runtime_error("test server: socket failed");
  int yes = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, so test runs side by side do not collide;
  // getsockname reads the choice back for url().
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0)
    throw std::runtime_error("test server: bind or listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because the thread uses the listening socket at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

test_server::~test_server() { stop(); }

std::string test_server::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void test_server::stop() {
  // The exchange lets the first caller alone do the work, so the destructor may follow an explicit
  // stop.
  if (stopping_.exchange(true)) return;
  // The acceptor goes first: once it has ended, no further worker can be added to the list.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    // The workers are moved out under the lock but joined without it, since serve takes the same
    // mutex and would otherwise never finish.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
}

int test_server::count_for(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& r : received_) n += r.path == path;
  return n;
}

std::vector<http_request> test_server::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void test_server::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Waits at most 50 ms at a time, so a stop is noticed even when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Reads one request into req. Returns false when the client closes early, the first line is
// malformed, the server stops or ten seconds have passed.
bool read_request(int fd, http_request& req, const std::atomic<bool>& stopping) {
  std::string data;
  char buf[4096];
  std::size_t header_end = std::string::npos;
  std::size_t content_length = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // The 4 is the length of the blank line that ends the headers. Without a Content-Length header
    // the request is complete as soon as the headers are.
    if (header_end != std::string::npos && data.size() >= header_end + 4 + content_length) break;
    if (stopping || std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<std::size_t>(n));
    // The headers are parsed once, in the pass that first finds their end; later passes only
    // collect the body.
    if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
      std::size_t line_end = data.find("\r\n");
      std::string first = data.substr(0, line_end);
      // The path lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
      // and 6, giving "/a".
      std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
      if (s1 == std::string::npos || s2 <= s1) return false;
      req.method = first.substr(0, s1);
      req.path = first.substr(s1 + 1, s2 - s1 - 1);
      std::size_t pos = line_end + 2;
      while (pos < header_end) {
        std::size_t e = data.find("\r\n", pos);
        std::string line = data.substr(pos, e - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          // Names are stored in lower case, so the lookup of content-length works however the
          // client spells it. A repeated header replaces the earlier value.
          req.headers[lower(line.substr(0, colon))] = value;
        }
        pos = e + 2;
      }
      if (req.headers.count("content-length")) content_length = std::stoul(req.headers["content-length"]);
    }
  }
  req.body = data.substr(header_end + 4, content_length);
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

void test_server::serve(int fd) {
  http_request req;
  if (read_request(fd, req, stopping_)) {
    ++requests_;
    int now = ++in_progress_;
    int seen = max_concurrent_.load();
    // Raises the maximum without a lock. When another worker gets in first, the failed exchange
    // reloads seen, and the loop ends once the stored value is at least now.
    while (now > seen && !max_concurrent_.compare_exchange_weak(seen, now)) {
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler and the delay, so a test can wait for a request to arrive
      // while its answer is still pending.
      received_.push_back(req);
    }
    http_reply reply = handler_(req);
    // Sleeps in steps of 10 ms so that stop does not have to wait out a long delay.
    for (int waited = 0; waited < reply.delay_ms && !stopping_; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reply.reset) {
      // Lingering for zero seconds makes close reset the connection, so the client sees a failure
      // and no reply.
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
      for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
      // Each connection carries one request, so the reply announces its length and the close that
      // follows.
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
      std::size_t sent = 0;
      while (sent < out.size()) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone away into an error here instead of a signal that would end the test program.
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
    --in_progress_;
  }
  ::close(fd);
}

}  // namespace zelvar::test
