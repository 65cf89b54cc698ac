#include "resource/json_locator.h"

#include "base/json_convert.h"

namespace zelvar::json_convert {

result<resource::locator::locator> to_locator(const json::json& v) {
  auto text = json_convert::to_string(v);
  if (!text) return text.err();
  namespace locator = resource::locator;
  return locator::parse_url_or_path(*text, locator::path_or_url::path_or_url, std::nullopt,
                                    locator::locator_origin::command_line_origin);
}

}  // namespace zelvar::json_convert
