#include "base/stream_util.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace zelvar::stream_util {

// poll rather than select: select cannot watch a descriptor numbered at or
// above its fixed set size, and would report such a stream as timed out even
// with input waiting.
select_result wait_readable(int fd, int seconds) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(std::max(seconds, 0));
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
    int timeout_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 1'000'000'000));
    pollfd p{fd, POLLIN | POLLPRI, 0};
    int n = ::poll(&p, 1, timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return select_result::read_ready;
    }
    if (n == 0) return select_result::timed_out;
    if (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return select_result::read_ready;
    if (p.revents & POLLPRI) return select_result::exceptional_condition;
    return select_result::timed_out;
  }
}

}  // namespace zelvar::stream_util
