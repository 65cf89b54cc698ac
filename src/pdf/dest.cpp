#include "pdf/dest.h"

namespace zelvar::pdf::dest {

namespace {
object maybe(const std::optional<number>& n) { return n ? object(*n) : object(null_value{}); }
}  // namespace

object dest_to_object(const dest& d) {
  if (const auto* n = std::get_if<named_dest>(&d)) return name_obj(n->name);
  const auto& e = std::get<explicit_dest>(d);
  // Room for the page and the longest fit (a rectangle's: its name and
  // four numbers) at once: every link and outline entry makes one, and
  // growing it an element at a time moved its objects over and over.
  array a;
  a.reserve(6);
  if (const auto* p = std::get_if<page_ref>(&e.page))
    a.push_back(p->page);
  else
    a.push_back(int_obj(std::get<page_num>(e.page).page));
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, align::fit>) {
          a.push_back(name_obj("Fit"));
        } else if constexpr (std::is_same_v<T, align::fit_width>) {
          a.push_back(name_obj("FitH")), a.push_back(maybe(x.top));
        } else if constexpr (std::is_same_v<T, align::fit_height>) {
          a.push_back(name_obj("FitV")), a.push_back(maybe(x.left));
        } else if constexpr (std::is_same_v<T, align::fit_rect>) {
          a.push_back(name_obj("FitR"));
          for (object& o : common::rect_elements(x.rect)) a.push_back(std::move(o));
        } else if constexpr (std::is_same_v<T, align::fit_bbox>) {
          a.push_back(name_obj("FitB"));
        } else if constexpr (std::is_same_v<T, align::fit_bbox_width>) {
          a.push_back(name_obj("FitBH")), a.push_back(x.top);
        } else if constexpr (std::is_same_v<T, align::fit_bbox_height>) {
          a.push_back(name_obj("FitBV")), a.push_back(x.left);
        } else {
          a.push_back(name_obj("XYZ"));
          a.push_back(maybe(x.left));
          a.push_back(maybe(x.top));
          a.push_back(x.zoom ? object(*x.zoom) : int_obj(0));
        }
      },
      e.align);
  return a;
}

}  // namespace zelvar::pdf::dest
