#pragma once
// Tagged-PDF decisions of page painting: which drawing is an artifact, of
// which type and subtype, and which carries a structure tag, a replacement
// text or the reversed-characters tag. Painting only wraps drawings in
// annotations and reads content items; the content-stream writer assigns
// the MCIDs and finalises the items. A content item met here already
// finalised was painted twice: a program error.
#include <optional>
#include <string>

#include "css/props/page_region.h"
#include "gir/gir.h"
#include "pdf/content_item.h"

namespace zelvar::writepdf::page_content {

enum class artifact_type : std::uint8_t {
  unknown,
  pagination,
  pagination_header,
  pagination_footer,
  layout,
  page,
  background
};

// The two marking flags of a page's painting: both set exactly when the
// document has a structure tree; both off inside page-margin boxes.
struct marking {
  bool mark_content = false;
  bool mark_artifacts = false;
};

// The kinds of text run that decide a run's artifact type.
enum class run_kind : std::uint8_t {
  normal,
  charlike_space,
  pre_space,
  newline,
  indent,
  glue,
  hyphenate_chars,
  leader
};

gir::annotation artifact_annotation(artifact_type t);
// The artifact of a page-margin box with all its content.
artifact_type margin_region_artifact(css::page::region r);
artifact_type run_artifact(run_kind k);

// The drawing as an artifact when artifacts are marked and it draws
// something; otherwise unchanged. Taken by value: a caller that gives its
// drawing up pays no copy of the handle (most output marks no artifacts).
gir::graphics_object maybe_mark_artifact(const marking& m, artifact_type t, gir::graphics_object g);

// A text run: marked content when the structure tree references its item
// ("ReversedChars" for right-to-left runs; the replacement text of a
// character-like space or an automatic hyphen), else an artifact by its
// kind; then its secondary drawing (decorations) as a layout artifact.
gir::graphics_object mark_text_run(const marking& m, const pdf::content_item::content_item& item, bool rtl,
                                   run_kind kind, char32_t code_point, const gir::graphics_object& text,
                                   const gir::graphics_object& secondary);

// An image or SVG box: marked content when referenced, else an artifact
// without type; unchanged unless content is marked.
gir::graphics_object maybe_mark_image_content_item(const marking& m, const pdf::content_item::content_item& item,
                                                   const gir::graphics_object& g);

}  // namespace zelvar::writepdf::page_content
