#pragma once
// A developer's trace of block layout on standard output: blocks entered
// and left, sizes resolved, intrinsic sizing and page starts, each as an
// event line "pack: <event> <path>" and a few aligned field lines. The path
// of the blocks currently open lives in one process-wide cell with a mutex
// of its own, held only for each single read or write; a pop is a read and
// a write, so two threads tracing at once interleave their paths, which a
// developer's tool can live with. Nothing but the path changes.
//
// Layout reaches the trace only through ZELVAR_LAYOUT_TRACE_CALL, which
// compiles to nothing unless the build sets the CMake option
// ZELVAR_LAYOUT_TRACE: conversion neither calls nor tests anything of it.
//
// Block layout's margin gaps and areas are passed in the trace's own small
// forms (trace_gap, trace_areas), so that this library stays below block
// layout.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"

#ifdef ZELVAR_LAYOUT_TRACE
#define ZELVAR_LAYOUT_TRACE_CALL(...) (::zelvar::pack::debug::__VA_ARGS__)
#else
#define ZELVAR_LAYOUT_TRACE_CALL(...) ((void)0)
#endif

namespace zelvar::pack::debug {

// Innermost first.
using debug_path = std::vector<prepack::element_origin>;

struct margin_eater_gap {};
struct normal_gap {
  double positive = 0, negative = 0;
  std::optional<double> committed;
  std::string_view pushdown;  // the name of the pushdown value
};
using trace_gap = std::variant<margin_eater_gap, normal_gap>;

struct trace_areas {
  areas::area container;
  std::vector<areas::area> available;
  double fragmn_cost = 0;
};

void trace_enter_block(const block_type& kind, const prepack::block& block, const trace_areas& areas0,
                       const trace_areas& careas0, const trace_gap& gap_in, const trace_gap& cgap_in,
                       const trace_gap& bottom_gap, const trace_gap& cbottom_gap);
void trace_leave_block(std::string_view result);
void trace_leave_block_none();
void trace_leave_page_stuff(const trace_gap& cgap_out0, const trace_gap& cgap_out, const trace_gap& gap_out,
                            const trace_areas& careas1, const trace_areas& careas, const trace_areas& areas);
void trace_leave_main(const trace_gap& cgap_out0, const trace_gap& cgap_out, const trace_gap& gap_out,
                      const trace_areas& careas1, const trace_areas& careas, const trace_areas& areas,
                      double frag_y_low, double frag_y_high, double frag_accum_h);
void trace_resolve_block(double wa, double avail_h, std::optional<double> ha, double w_used,
                         std::optional<double> h_used);
void trace_start_sizing(std::string_view main_axis);
void trace_finish_sizing(std::string_view main_axis, double min_content, double max_content);
void trace_start_page(css::box::direction direction, const trace_areas& areas, const trace_gap& gap_in);
// One field, its value already in text form.
void trace_field(std::string_view label, std::string_view value);
void trace_gap_field(std::string_view label, const trace_gap& gap);

// Takes the innermost origin off (nothing on an empty path) and returns the
// path as it was, outermost first.
std::vector<prepack::element_origin> pop_path();

// The path cell. The unlocked forms are for a caller that holds the lock
// over several steps.
debug_path get_path();
void set_path(debug_path path);
void lock_path();
void unlock_path();
const debug_path& get_path_unlocked();
void set_path_unlocked(debug_path path);

// The text forms the lines use.
std::string number_text(double x);  // six decimals
std::string gap_text(const trace_gap& gap);
std::string area_text(const areas::area& a);
std::string origin_text(const prepack::element_origin& origin);
std::string content_text(const prepack::bcontent& content);

}  // namespace zelvar::pack::debug
