#pragma once
// Small helpers the document body and the page writer share.
#include <functional>
#include <utility>
#include <vector>

#include "geom/matrix.h"
#include "pdf/writer.h"

namespace zelvar::writepdf::util {

// One fresh number per item, in order.
template <class T>
std::vector<std::pair<pdf::ref, const T*>> assign_page_refs(pdf::pdf_writer& w, const std::vector<T>& pages) {
  std::vector<std::pair<pdf::ref, const T*>> out;
  out.reserve(pages.size());
  for (const auto& p : pages) out.emplace_back(pdf::new_ref(w), &p);
  return out;
}

// Runs the writer inside an object stream when asked (the writer state
// ignores object streams below PDF 1.5), else directly.
void with_object_stream(bool object_streams, bool compress, pdf::pdf_writer& w,
                        const std::function<void(pdf::pdf_writer&)>& writer);
void write_ref_object(pdf::pdf_writer& w, const std::pair<pdf::object, pdf::ref>& entry);
pdf::object ref_array(const std::vector<pdf::ref>& refs);
inline pdf::object ref_object(pdf::ref r) { return r; }
matrix::matrix matrix_from_numbers(const pdf::number& a, const pdf::number& b, const pdf::number& c,
                                   const pdf::number& d, const pdf::number& e, const pdf::number& f);

}  // namespace zelvar::writepdf::util
