#pragma once
// A small HTTP/1.1 server for the loader's tests. It listens on 127.0.0.1 at
// a port the system chooses, answers each connection once from a handler,
// and counts requests, including how many were in progress at once.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvar::test {

struct http_request {
  std::string method;
  std::string path;  // with the query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct http_reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int delay_ms = 0;          // before answering
  bool reset = false;        // drop the connection with a reset instead of answering
};

class test_server {
 public:
  using handler = std::function<http_reply(const http_request&)>;
  explicit test_server(handler h);
  ~test_server();
  test_server(const test_server&) = delete;
  test_server& operator=(const test_server&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path) const;
  void stop();

  int request_count() const { return requests_.load(); }
  int count_for(const std::string& path) const;
  int max_concurrent() const { return max_concurrent_.load(); }
  std::vector<http_request> received() const;

 private:
  void accept_loop();
  void serve(int fd);

  handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> in_progress_{0};
  std::atomic<int> max_concurrent_{0};
  mutable std::mutex mutex_;
  std::vector<http_request> received_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace zelvar::test
