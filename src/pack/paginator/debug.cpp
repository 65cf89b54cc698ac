/*
 * Writes a text trace of packing to stdout: an event line, then indented "label = value" lines
 * that belong to it. Entering a block puts its origin on a path shared by the whole process, and
 * leaving it takes that origin off, so each enter needs exactly one leave for later paths to be
 * right. The text functions turn gaps, areas, origins and content into the values printed, and all
 * output ends in emit, which raises an error on a short write.
 */
#include "pack/paginator/debug.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "base/io_error.h"
#include "css/select/selector.h"
#include "xml/dom.h"
#include "xml/xmlname.h"

namespace zelvar::pack::debug {
namespace {

// The path is kept innermost first, so the block now being packed is at the front. The mutex
// guards the path, not the output.
struct path_cell {
  std::mutex mutex;
  debug_path path;
};
// A local static is built at the first call, so tracing from another file's static initialiser
// still finds a constructed mutex and path.
path_cell& cell() {
  static path_cell c;
  return c;
}

void emit(const std::string& text) {
  // Callers pass a whole line, so it goes out in a single fwrite call. stdout may be buffered, so
  // a device error can surface at a later line than the one that met it.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    io_error::raise("error writing to output file: ", errno);
}

// Callers pad short labels with spaces so that the equals signs of related fields line up; the
// padding is part of the label.
void field(std::string_view label, std::string_view value) {
  std::string line = "pack:     ";
  line.append(label).append(" = ").append(value).append("\n");
  emit(line);
}

// Outermost first, ">" between the entries.
std::string path_text(const debug_path& innermost_first) {
  // The stored order is reversed for reading: a path held as td, tr, table prints as
  // "table>tr>td". An empty path gives an empty string.
  std::string out;
  for (auto it = innermost_first.rbegin(); it != innermost_first.rend(); ++it) {
    if (!out.empty()) out += '>';
    out += origin_text(*it);
  }
  return out;
}

// Sizing, page and resolve events pass an empty path, and their line then ends in the space that
// follows the name.
void event(std::string_view name, const debug_path& path) {
  std::string line = "pack: ";
  line.append(name).append(" ").append(path_text(path)).append("\n");
  emit(line);
}

void areas_field(const std::string& label, const trace_areas& a) {
  field(label + " ^ container", area_text(a.container));
  // A single available area equal to the container would only repeat the line just written. An
  // empty list is still printed, as "[]".
  if (a.available.size() == 1 && a.available.front() == a.container) return;
  std::string list = "[";
  for (std::size_t i = 0; i < a.available.size(); ++i) {
    if (i) list += ", ";
    list += area_text(a.available[i]);
  }
  field(label + " ^ available", list + "]");
}

void push(const prepack::element_origin& origin) {
  std::lock_guard lock(cell().mutex);
  cell().path.insert(cell().path.begin(), origin);
}

// The table is indexed by the enumerator's number, so its order must follow the enum. A value past
// the end gets the general name, but a reordered enum would print wrong names without any error.
const char* pseudo_name(css::selector::pseudo_element p) {
  static const char* const names[] = {"first_letter",    "first_line", "before",    "after",   "marker",
                                      "footnote_call",   "footnote_marker", "selection", "value", "choices"};
  const auto i = static_cast<std::size_t>(p);
  return i < std::size(names) ? names[i] : "pseudo_element";
}

const char* display_name(const css::box::display& d) {
  static const char* const names[] = {
      "inline",    "block",          "none",           "inline_block",       "inline_table",
      "table",     "table_caption",  "table_header_group", "table_footer_group", "table_row_group",
      "table_row", "table_cell",     "table_column",   "table_column_group", "list_item",
      "run_in",    "flex",           "inline_flex",    "footnote"};
  const auto i = static_cast<std::size_t>(d.kind);
  return i < std::size(names) ? names[i] : "display";
}

std::string block_type_text(const block_type& t) {
  static const char* const names[] = {"absolute_block",  "float_block",   "inline_block",   "static_block",
                                      "footnote_block",  "page_float_block", "inflow_block", "flex_block",
                                      "flex_row_item",   "flex_rows_item", "flex_col_item"};
  // This catches an alternative added to or removed from the variant, but not a change of order,
  // which would shift the names silently.
  static_assert(std::size(names) == std::variant_size_v<block_type>);
  std::string out = names[t.index()];
  // Three alternatives carry details worth showing: an absolute block its static position, as in
  // "absolute_block(1.000000, 2.000000)", a static block its inner type, and a flex column item
  // its shrink flag.
  if (const auto* a = std::get_if<block_type_alt::absolute_block>(&t))
    out += "(" + number_text(a->static_x) + ", " + number_text(a->static_y) + ")";
  else if (const auto* s = std::get_if<block_type_alt::static_block>(&t))
    out += std::holds_alternative<static_block_type_alt::static_absolute>(s->type)  ? "(static_absolute)"
           : std::holds_alternative<static_block_type_alt::static_float>(s->type) ? "(static_float)"
                                                                                    : "(static_normal)";
  else if (const auto* f = std::get_if<block_type_alt::flex_col_item>(&t))
    out += f->shrink ? "(true)" : "(false)";
  return out;
}

const char* element_type_text(const prepack::element_type& t) {
  static const char* const names[] = {"original", "original_frag", "remaining", "overflowing", "repeating"};
  static_assert(std::size(names) == std::variant_size_v<prepack::element_type>);
  return names[t.index()];
}

}  // namespace

// snprintf stops at 63 characters and a terminator, so a huge double is cut short instead of
// running past buf.
std::string number_text(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", x);
  return buf;
}

// A normal gap with positive 12, negative 0 and nothing committed starts "normal(12.000000,
// 0.000000, no, " and ends with its pushdown text; a committed 3 puts "yes(3.000000)" in place of
// "no".
std::string gap_text(const trace_gap& gap) {
  const auto* n = std::get_if<normal_gap>(&gap);
  if (!n) return "margin_eater";
  std::string out = "normal(" + number_text(n->positive) + ", " + number_text(n->negative) + ", ";
  out += n->committed ? "yes(" + number_text(*n->committed) + "), " : std::string("no, ");
  out.append(n->pushdown).append(")");
  return out;
}

std::string area_text(const areas::area& a) {
  return "area(" + number_text(a.top) + ", " + number_text(a.bottom) + ", " + number_text(a.left) + ", " +
         number_text(a.right) + ")";
}

// Origins without element data, or whose element reference is empty, print the name of their
// variant alternative. Pseudo-elements print their own name, and real elements their local tag
// name with an anchor, such as "h1#intro".
std::string origin_text(const prepack::element_origin& origin) {
  static const char* const names[] = {
      "unknown_origin",     "failed_iframe",     "first_line",         "image_wrapper",
      "list_marker_image_wrapper", "bidi_span",  "expansion_text_span", "page_margin_box",
      "para_anonymous",     "column_anonymous",  "table_anonymous_wrapper", "table_anonymous",
      "inline_footnotes",   "inline_footnote_separator", "footnotes_area", "footnotes_area_border",
      "leftnotes_area",     "rightnotes_area",   "sidenotes_area_border", "floats",
      "element_origin"};
  static_assert(std::size(names) == std::variant_size_v<prepack::element_origin::variant>);
  const prepack::element_stuff* stuff = prepack::origin_stuff(origin);
  if (!stuff) return names[origin.index()];
  if (const auto* p = std::get_if<prepack::element_info_alt::pseudo_element>(&stuff->element_info))
    return pseudo_name(p->value->pseudo_element_name);
  // std::get throws for any other alternative, so element_info must hold an element once the
  // pseudo-element case is ruled out.
  const dom::element_ref& e = std::get<prepack::element_info_alt::element>(stuff->element_info).value.element;
  if (!e) return names[origin.index()];
  const xmlname::xmlname name = dom::element_name(e);
  std::string out(xmlname::local_name(name));
  // The first anchor name: an id, or on an a element its name.
  std::optional<std::string> anchor = dom::get_attribute(e, xmlname::xmlname_id);
  if (!anchor) anchor = dom::get_attribute(e, xmlname::xmlname_xml_id);
  // The name is tried only when both id attributes are absent. An id that is present but empty
  // ends the search too, and the test below then leaves out the "#".
  if (!anchor && name == xmlname::xmlname_html_a) anchor = dom::get_attribute(e, xmlname::xmlname_name);
  if (anchor && !anchor->empty()) out += "#" + *anchor;
  return out;
}

std::string content_text(const prepack::bcontent& content) {
  namespace alt = prepack::bcontent_alt;
  // Three blocks give the content's name followed by " (length 3)".
  auto counted = [&](std::string_view word, std::size_t n) {
    return std::string(prepack::bcontent_name(content)) + " (" + std::string(word) + " " + std::to_string(n) + ")";
  };
  if (const auto* b = std::get_if<alt::blocks>(&content)) return counted("length", b->content.size());
  if (const auto* f = std::get_if<alt::flex_col>(&content)) return counted("length", f->items->size());
  if (const auto* c = std::get_if<alt::computed_flex_col>(&content))
    return counted("length", c->value->flex_col_items.size());
  // A resolved flex row's items belong to flex layout, which this library
  // cannot see: the row is named without its count.
  return prepack::bcontent_name(content);
}

void trace_enter_block(const block_type& kind, const prepack::block& block, const trace_areas& areas0,
                       const trace_areas& careas0, const trace_gap& gap_in, const trace_gap& cgap_in,
                       const trace_gap& bottom_gap, const trace_gap& cbottom_gap) {
  // The push must come before the event, so that the printed path ends with the block being
  // entered.
  push(block.block_element_origin);
  event("enter block", get_path());
  field("BlockType", block_type_text(kind));
  field("Content", content_text(block.block_content));
  // A block may have no style, so the pointer is tested before its display is read.
  field("Display", block.block_style.ptr() ? display_name(block.block_style.ptr()->display) : "no style");
  field("ElementType", element_type_text(block.block_type));
  trace_gap_field("GapIn ", gap_in);
  trace_gap_field("CGapIn", cgap_in);
  trace_gap_field("BottomGap ", bottom_gap);
  trace_gap_field("CBottomGap", cbottom_gap);
  areas_field("Areas0 ", areas0);
  areas_field("CAreas0", careas0);
}

void trace_leave_block(std::string_view result) {
  // pop_path returns the path as it was before the pop, outermost first, while event wants
  // innermost first, hence the second reversal. The leave line therefore shows the same path as
  // the matching enter line, with the block itself still in it.
  const std::vector<prepack::element_origin> was = pop_path();
  event("leave block", debug_path(was.rbegin(), was.rend()));
  field("Res", result);
}

void trace_leave_block_none() { trace_leave_block("none"); }

// A fragment's leave event with the gaps and areas it hands on.
void leave_with_outputs(std::string_view result, const trace_gap& cgap_out0, const trace_gap& cgap_out,
                        const trace_gap& gap_out, const trace_areas& careas1, const trace_areas& careas,
                        const trace_areas& areas) {
  // This comes first because it writes the event line that the gap and area fields below belong
  // to, and it also pops the path.
  trace_leave_block(result);
  trace_gap_field("CGapOut0", cgap_out0);
  trace_gap_field("CGapOut ", cgap_out);
  trace_gap_field("GapOut  ", gap_out);
  areas_field("CAreas1", careas1);
  areas_field("CAreas ", careas);
  areas_field("Areas  ", areas);
}

void trace_leave_page_stuff(const trace_gap& cgap_out0, const trace_gap& cgap_out, const trace_gap& gap_out,
                            const trace_areas& careas1, const trace_areas& careas, const trace_areas& areas) {
  leave_with_outputs("packed_page_stuff", cgap_out0, cgap_out, gap_out, careas1, careas, areas);
}

void trace_leave_main(const trace_gap& cgap_out0, const trace_gap& cgap_out, const trace_gap& gap_out,
                      const trace_areas& careas1, const trace_areas& careas, const trace_areas& areas,
                      double frag_y_low, double frag_y_high, double frag_accum_h) {
  leave_with_outputs("packed_main", cgap_out0, cgap_out, gap_out, careas1, careas, areas);
  field("FragY", "{" + number_text(frag_y_low) + ", " + number_text(frag_y_high) + "}");
  field("FragAccumH", number_text(frag_accum_h));
}

void trace_resolve_block(double wa, double avail_h, std::optional<double> ha, double w_used,
                         std::optional<double> h_used) {
  event("resolve block", {});
  field("Wa    ", number_text(wa));
  field("Wused ", number_text(w_used));
  field("AvailH", number_text(avail_h));
  // A missing height is printed as "auto", which keeps it apart from a real height of zero.
  field("Ha    ", ha ? number_text(*ha) : "auto");
  field("Hused ", h_used ? number_text(*h_used) : "auto");
}

void trace_start_sizing(std::string_view main_axis) {
  event("start sizing", {});
  field("MainAxis", main_axis);
}

void trace_finish_sizing(std::string_view main_axis, double min_content, double max_content) {
  event("finish sizing", {});
  field("MainAxis", main_axis);
  field("MinContent", number_text(min_content));
  field("MaxContent", number_text(max_content));
}

void trace_start_page(css::box::direction direction, const trace_areas& areas, const trace_gap& gap_in) {
  event("start page", {});
  field("Direction", direction == css::box::direction::rtl ? "rtl" : "ltr");
  areas_field("Areas", areas);
  trace_gap_field("GapIn", gap_in);
}

void trace_field(std::string_view label, std::string_view value) { field(label, value); }
void trace_gap_field(std::string_view label, const trace_gap& gap) { field(label, gap_text(gap)); }

// Removes the front entry, the innermost origin, and returns the whole earlier path turned
// outermost first. On an empty path nothing is removed and the result is empty.
std::vector<prepack::element_origin> pop_path() {
  debug_path was = get_path();
  debug_path rest = was;
  if (!rest.empty()) rest.erase(rest.begin());
  set_path(std::move(rest));
  return {was.rbegin(), was.rend()};
}

debug_path get_path() {
  std::lock_guard lock(cell().mutex);
  // The copy is made before the lock is released, so the caller can read it while other threads
  // change the path.
  return cell().path;
}
void set_path(debug_path path) {
  std::lock_guard lock(cell().mutex);
  cell().path = std::move(path);
}
// Lets a caller hold the mutex over several steps, using only the unlocked accessors in between.
// The mutex is not recursive, so push, pop_path, get_path or set_path must not be called by the
// thread that holds it, and that same thread must unlock it.
void lock_path() { cell().mutex.lock(); }
void unlock_path() { cell().mutex.unlock(); }
// This is a reference to the shared path, not a copy: read it only while the lock is held, and
// expect set_path_unlocked to change what it shows.
const debug_path& get_path_unlocked() { return cell().path; }
void set_path_unlocked(debug_path path) { cell().path = std::move(path); }

}  // namespace zelvar::pack::debug
