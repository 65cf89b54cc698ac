#pragma once
// The number of online processors: the default for thread counts.
namespace zelvar::thread_util {

// At least 1, whatever the system reports.
int num_processors();

// The processors this process may run on (its affinity, where the system
// keeps one, which a pinned run narrows), at least 1; the online ones where
// that cannot be asked.
int usable_processors();

// The same rule applied to a count the system reported (-1 for an error).
int processors_from_report(long reported);

}  // namespace zelvar::thread_util
