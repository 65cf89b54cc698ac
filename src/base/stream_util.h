#pragma once
// A timed wait for input on a stream (control mode polls standard input).

namespace zelvar::stream_util {

enum class select_result { read_ready, exceptional_condition, timed_out, not_supported };

// Waits at most `seconds` (a negative count counts as 0) until the descriptor
// is readable or has an exceptional condition. A wait that fails other than
// by a signal gives read_ready, so that the caller's next read meets the
// condition; a negative descriptor is not watched and the wait times out.
select_result wait_readable(int fd, int seconds);

}  // namespace zelvar::stream_util
