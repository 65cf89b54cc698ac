#pragma once
// libcurl's global initialisation at start-up.

namespace zelvar::curl {

// libcurl's global initialisation, made now where libcurl cannot make it
// safely while other threads run; elsewhere it waits for the first request
// or cookie that needs a handle, so a job that never goes to the network
// leaves libcurl's TLS library unstarted.
void global_init_before_threads();

}  // namespace zelvar::curl
