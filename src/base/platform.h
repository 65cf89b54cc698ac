#pragma once
// The platform the program was built for.
namespace zelvar::platform {

enum class platform { platform_unix_like = 0, platform_macos = 1, platform_windows = 2 };

platform this_platform();

}  // namespace zelvar::platform
