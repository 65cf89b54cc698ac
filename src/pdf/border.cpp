/*
 * Writes a border's width and style as a dictionary; names[] must follow the order of
 * border_style.
 */
#include "pdf/border.h"

namespace zelvar::pdf::border {

object border_to_object(const border& b) {
  static const char* const names[] = {"S", "D", "B", "I", "U"};
  return dict{{name{"Type"}, name_obj("Border")},
              {name{"W"}, b.width},
              {name{"S"}, name_obj(names[static_cast<int>(b.style)])}};
}

}  // namespace zelvar::pdf::border
