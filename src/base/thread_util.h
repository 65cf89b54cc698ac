#pragma once
// The number of online processors: the default for thread counts.
namespace zelvar::thread_util {

// At least 1, whatever the system reports.
int num_processors();

// The same rule applied to a count the system reported (-1 for an error).
int processors_from_report(long reported);

}  // namespace zelvar::thread_util
