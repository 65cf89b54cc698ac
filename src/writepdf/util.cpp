/*
 * Brackets a callback's writing in an object stream and converts references and numbers into the
 * forms the writer and the matrix code take.
 */
#include "writepdf/util.h"

namespace zelvar::writepdf::util {

void with_object_stream(bool object_streams, bool compress, pdf::pdf_writer& w,
                        const std::function<void(pdf::pdf_writer&)>& writer) {
  if (!object_streams) return writer(w);
  // Whatever the callback writes has to fall between this call and the matching end.
  pdf::begin_object_stream(w, compress);
  writer(w);
  pdf::end_object_stream(w);
}

void write_ref_object(pdf::pdf_writer& w, const std::pair<pdf::object, pdf::ref>& entry) {
  // The pair holds the object first, while write_object takes the reference first.
  pdf::write_object(w, entry.second, entry.first);
}

pdf::object ref_array(const std::vector<pdf::ref>& refs) {
  pdf::array a;
  a.reserve(refs.size());
  // Order and duplicates are kept, and no references give an empty array.
  for (auto r : refs) a.emplace_back(r);
  return a;
}

matrix::matrix matrix_from_numbers(const pdf::number& a, const pdf::number& b, const pdf::number& c,
                                   const pdf::number& d, const pdf::number& e, const pdf::number& f) {
  using pdf::number_to_float;
  return {number_to_float(a), number_to_float(b), number_to_float(c),
          number_to_float(d), number_to_float(e), number_to_float(f)};
}

}  // namespace zelvar::writepdf::util
