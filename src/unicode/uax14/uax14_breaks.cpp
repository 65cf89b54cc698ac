#include "unicode/uax14/uax14_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"

struct uax14_linebreak_list {
  std::vector<std::pair<size_t, uint8_t>> entries;
};

namespace {

struct break_iterator_closer {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};

// Opening a line break iterator costs far more than breaking a short text,
// so each thread keeps one.
UBreakIterator* line_iterator() {
  thread_local std::unique_ptr<UBreakIterator, break_iterator_closer> iterator;
  if (!iterator) {
    UErrorCode status = U_ZERO_ERROR;
    iterator.reset(ubrk_open(UBRK_LINE, "", nullptr, 0, &status));
    if (U_FAILURE(status)) iterator.reset();
  }
  return iterator.get();
}

void fill(std::string_view text, std::vector<std::pair<size_t, uint8_t>>& entries) {
  if (text.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* bi = line_iterator();
  if (U_FAILURE(status) || bi == nullptr) {
    utext_close(ut);
    entries.emplace_back(text.size(), 1);
    return;
  }
  ubrk_setUText(bi, ut, &status);
  if (U_SUCCESS(status)) {
    ubrk_first(bi);
    for (int32_t pos = ubrk_next(bi); pos != UBRK_DONE; pos = ubrk_next(bi)) {
      int32_t rule = ubrk_getRuleStatus(bi);
      entries.emplace_back(static_cast<size_t>(pos), rule >= UBRK_LINE_HARD ? 1 : 0);
    }
  }
  // The iterator keeps no pointer into the text once it is given another.
  ubrk_setText(bi, nullptr, 0, &status);
  utext_close(ut);
  if (entries.empty() || entries.back().first != text.size()) entries.emplace_back(text.size(), 1);
  entries.back().second = 1;
}

}  // namespace

extern "C" {

vec_linebreak linebreaks_new(const char* text) {
  auto* list = new uax14_linebreak_list;
  std::string_view in(text ? text : "");
  // The system's own repair, so that offsets agree with the text every
  // other part of it sees.
  std::optional<std::string> repaired = zelvar::utf8::sanitize(in);
  fill(repaired ? std::string_view(*repaired) : in, list->entries);
  return list;
}

size_t linebreaks_count(vec_linebreak list) { return list->entries.size(); }

void linebreaks_get(vec_linebreak list, size_t i, size_t* offset, uint8_t* mandatory) {
  if (i >= list->entries.size()) {
    std::fprintf(stderr, "linebreaks_get: entry %zu of %zu\n", i, list->entries.size());
    std::abort();
  }
  *offset = list->entries[i].first;
  *mandatory = list->entries[i].second;
}

void linebreaks_free(vec_linebreak list) { delete list; }
}
