#pragma once
// libcurl's version data, from the library opened on first use.

struct curl_version_info_data;

namespace zelvar::curl {

// Null when libcurl cannot be opened.
const curl_version_info_data* version_info();

}  // namespace zelvar::curl
