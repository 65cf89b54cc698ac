/*
 * Asks the system for a processor count and clamps each answer into 1..INT_MAX, so an error's -1
 * becomes 1.
 */
#include "base/thread_util.h"

#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <climits>

namespace zelvar::thread_util {

int processors_from_report(long reported) {
  if (reported < 1) return 1;
  return reported > INT_MAX ? INT_MAX : static_cast<int>(reported);
}

int num_processors() { return processors_from_report(sysconf(_SC_NPROCESSORS_ONLN)); }

int usable_processors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // Fails when the kernel's mask is larger than cpu_set_t; the online count then answers.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return processors_from_report(CPU_COUNT(&set));
#endif
  return num_processors();
}

}  // namespace zelvar::thread_util
