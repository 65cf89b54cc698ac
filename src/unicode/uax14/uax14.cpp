/*
 * Copies the breaks out of the C list into typed values; the smart pointer frees that list on
 * return, also when allocating the vector throws.
 */
#include "unicode/uax14/uax14.h"

#include <memory>

#include "unicode/uax14/uax14_breaks.h"

namespace zelvar::uax14 {

std::vector<linebreak> linebreaks(const std::string& text) {
  std::unique_ptr<uax14_linebreak_list, void (*)(vec_linebreak)> list(linebreaks_new(text.c_str()),
                                                                       linebreaks_free);
  size_t count = linebreaks_count(list.get());
  std::vector<linebreak> out(count);
  // Entries land at their own index, so walking downwards keeps ascending order, and a count of 0
  // skips the loop.
  for (size_t i = count; i-- > 0;) {
    size_t offset = 0;
    uint8_t mandatory = 0;
    linebreaks_get(list.get(), i, &offset, &mandatory);
    out[i] = {offset, mandatory ? break_opportunity::mandatory_break : break_opportunity::allowed_break};
  }
  return out;
}

}  // namespace zelvar::uax14
