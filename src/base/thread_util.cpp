#include "base/thread_util.h"

#include <unistd.h>

#include <climits>

namespace zelvar::thread_util {

int processors_from_report(long reported) {
  if (reported < 1) return 1;
  return reported > INT_MAX ? INT_MAX : static_cast<int>(reported);
}

int num_processors() { return processors_from_report(sysconf(_SC_NPROCESSORS_ONLN)); }

}  // namespace zelvar::thread_util
