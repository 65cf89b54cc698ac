#pragma once
// Tidying both sides of a chosen break: white space at the line's end goes,
// word pieces split for hyphenation but not broken are joined again,
// discardable items at the start of the next line are dropped, a break
// inside a word of a joining script gets zero-width joiners on both sides,
// and collapsible space after a break is set at the end of the line it ends.
//
// Lines under construction are reversed (latest item first); finished lines
// are in reading order. Joined or joiner-carrying boxes are mapped again
// through the measurer with the font request and style of the line mode:
// n == 1 is the paragraph's first line, where ::first-line styles apply.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pack/knuth/knuth.h"
#include "pack/knuth/measure.h"

namespace zelvar::pack::knuth {

items trim_line_end(const items& line_reversed);
// The same in parts: the items the scan kept (latest first; a collapsible
// space set to width 0), the untouched rest before them, and how many items
// the scan passed.
struct trimmed_end {
  std::vector<knuth> kept;
  items rest;
  std::size_t scanned = 0;
};
trimmed_end trim_line_end_parts(const items& line_reversed);
// Whether the scan stops at k, passing and keeping nothing: a line whose
// last item is k is trimmed to itself.
bool trim_stops_at(const knuth& k);
// The same scan over a line given in reading order and read where it lies:
// the items kept go to `kept` (latest first), and the count of items passed
// from the end is returned. A measure that trims many short lines would
// otherwise copy each line's end into a list of its own first.
std::size_t trim_line_end_scan(std::span<const knuth> line, std::vector<knuth>& kept);

// How the start of a line treats an item: dropped, kept with the scan
// going on past it, or the first item that stays with all after it.
enum class leading : std::uint8_t { drop, keep_going, stop };
leading leading_kind(const knuth& k);
// The line of the first `count` items of line_reversed (all by default).
items finish_line(std::int64_t n, const text_measurer& m, const items& line_reversed,
                  std::size_t count = static_cast<std::size_t>(-1));
// The items of finish_line's line of the same arguments, in reading order,
// handed to `see` one at a time until it returns false, without making the
// line: a joined word is mapped only when `see` comes to it. An item stays
// alive until `see` has been handed the one after it (or the call returns).
// For a reader of a line's first words, which finish_line would map and
// copy whole to read a few items of.
void see_finished(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count,
                  bool (*see)(void* state, const knuth& k), void* state);
// The same for a line that ends at the newest of the memo's records for
// line mode n (any other line is read as above): its front is read off
// the records below, only as far as `see` goes. Lines read from one start
// begin with the same words: the first joined word handed is kept in
// `front` and handed again while its records stand, not mapped anew for
// every line. A long run among the records is handed as a box of its
// width alone (no graphemes, no text), weighed through the memo as the
// walk's measures weigh it: for readers of widths only. A `front` holds
// fonts: its owner must not outlive the job.
class joined_width_memo;
struct front_joined {
  std::uint64_t table = 0;  // the records' table
  std::uint64_t made = 0;   // when the record of the word's last piece was made
  std::size_t first = 0;    // the record of its first piece
  std::size_t span = 0;     // its items
  std::int64_t n = 0;       // the line mode it was mapped in
  std::optional<knuth> box;
};
void see_finished(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count,
                  joined_width_memo& memo, front_joined& front, bool (*see)(void* state, const knuth& k),
                  void* state);
// A run of word pieces mapped in parts, as far as it has been: the pen
// after the parts' graphemes, how many there are, the last grapheme and
// character, and the script every part maps in (none before the first).
// Where the parts end at a seam only the font's pair adjustments read
// across, the pen has the last glyph as adjusted with the character after
// it: the next part must begin with that character, in the glyph it maps
// to alone (`kerned_head`, null otherwise). The last part's graphemes are
// kept for the seam after it to be told from the glyphs either side.
struct run_in_parts {
  double pen = 0;
  // Where the walk over the parts' graphemes left the last: a part whose
  // first glyph hangs on a cursive anchor is placed from there.
  std::optional<fonts::walk_last> walked;
  std::size_t count = 0;
  fonts::grapheme last;
  grapheme_view last_part;
  char32_t last_char = 0;
  std::optional<std::uint32_t> script;
  std::size_t chars = 0;  // the parts' characters
  // Under a first line's capitalize: whether the word's capital lies in a
  // piece the parts have passed.
  bool capital_given = false;
  char32_t kerned_char = 0;
  std::shared_ptr<const fonts::shaped_glyph> kerned_head;
  // Cut between syllables inside pieces (a run whose pieces meet inside
  // syllables): the parts go on from there, holding `into_next`, the
  // characters the piece after those counted begins with.
  bool by_syllables = false;
  std::u32string into_next;
};
// Maps on from `s` the pieces `texts` (reading order), whose joined text
// follows what s has mapped, with t's request and style: in parts cut where
// the seam between two is free (shaping reads nothing across it), so the
// parts map as their joined text does, the pen going on from part to part.
// Every part maps in the one script: a piece of common characters alone
// maps with its neighbours. `cut` is then how many of `texts` lie in the
// parts before the last (0 for none), or before the last two where the
// last is one grapheme, and `at_cut` the state after them: a longer run
// goes on from there. False where a seam needed is not free: for a run met
// anew (s empty) when its newest seam is not, when a part grows long past
// seams told by mapping it, and when the seam before the first part is
// refused.
// Where the pieces' own seams serve no cut (each piece ends inside a
// syllable that the next carries on), the run is cut at seams between
// syllables inside its pieces: `at_cut` then holds the characters of the
// piece after the `cut` ones that lie in its parts, and `texts` handed
// on from it begin with that whole piece (false where it does not begin
// with those characters).
bool map_run_in_parts(const font_measurer& fm, const text_common& t, std::span<const std::u32string* const> texts,
                      run_in_parts& s, std::size_t& cut, run_in_parts& at_cut);
// The texts of a run's pieces as map_run_in_parts reads them, in reading
// order: the pieces' own, or as a first line's case transform shows them,
// each transformed when first read, so that a run given up at its newest
// seam transforms none of the others. The transformed texts are held in
// one store for the thread: one run's texts at a time are read.
class run_texts {
 public:
  run_texts(std::span<const std::u32string* const> own) : own_(own) {}
  // `own` under transform tt, own[capital] the piece that takes the word's
  // capital (none past the end).
  run_texts(std::span<const std::u32string* const> own, css::text::text_transform tt, std::size_t capital);
  std::size_t size() const { return own_.size(); }
  // The piece that takes the word's capital; size() or more for none.
  std::size_t capital() const { return capital_; }
  bool empty() const { return own_.empty(); }
  const std::u32string& operator[](std::size_t j) const {
    return tt_ == css::text::text_transform::none ? *own_[j] : shown(j);
  }
  const std::u32string& back() const { return (*this)[size() - 1]; }

 private:
  const std::u32string& shown(std::size_t j) const;
  std::span<const std::u32string* const> own_;
  css::text::text_transform tt_ = css::text::text_transform::none;
  std::size_t capital_ = static_cast<std::size_t>(-1);
  std::uint64_t round_ = 0;  // this run's round in the thread's store
};
// The same with the request, style, direction and writing mode given
// apart from the pieces' own: a first line maps its pieces in its
// first-line styles.
bool map_run_in_parts(const font_measurer& fm, const req_ref& font_req, const css::style::style& style,
                      css::box::direction dir, css::box::writing_mode wm, const run_texts& texts, run_in_parts& s,
                      std::size_t& cut, run_in_parts& at_cut);
// The same through any measurer that maps runs in parts
// (text_measurer::maps_runs_in_parts): the product's as above, any other
// through its own map_run_on.
bool map_run_in_parts(const text_measurer& m, const req_ref& font_req, const css::style::style& style,
                      css::box::direction dir, css::box::writing_mode wm, const run_texts& texts, run_in_parts& s,
                      std::size_t& cut, run_in_parts& at_cut);
// How many pieces the widths of long joined runs have mapped on this
// thread, in parts or whole, for tests: the work of weighing such runs.
std::size_t run_pieces_mapped();
// Counts pieces of a long joined run mapped whole, for run_pieces_mapped.
void count_run_pieces(std::size_t n);
// How many records the walk's measures have read in long joined runs on
// this thread, past the first few of each run and of each search back
// through one, and how many pieces of long runs were matched against the
// run measured last, for tests: the work of cutting lines without spaces
// into parts.
std::size_t long_run_records_read();

// finish_line's items for the first `count` items of line_reversed where
// they follow the start of their line rather than begin it: nothing is
// dropped at their start, and their end is trimmed as the line's end.
// What finish_line makes of a line is what it makes of the line up to a
// word followed by a space, then this of the rest: a line is measured in
// pieces so, without finishing it whole at each break.
items finish_line_rest(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count);
// How many items the finishes above have read on this thread, for tests:
// the work of measuring a line at its breaks.
std::size_t finished_items_read();
// How many items finish_line's line of the first `count` items of
// line_reversed holds when it is exactly the deepest of them, in reading
// order: the untouched items below a trimmed end, or all of them when the
// end is kept whole (no item dropped or rewritten there), with no seam
// between two words (where pieces join) and a start the line keeps whole:
// a first item that stays, or items the start passes and keeps (an
// element's opens) up to one that stays; 0 for any other line, with
// `seam` set when a seam between two words was what told. `kept_end`:
// the end kept items but dropped or rewrote some among them, and the line
// is the `items` untouched ones (at least one) followed by
// finished_kept_end's.
struct untouched_line {
  std::size_t items = 0;
  bool seam = false;
  bool kept_end = false;
};
untouched_line finished_as_untouched(const items& line_reversed, std::size_t count);
// The items the trimmed end of the first `count` items of line_reversed
// keeps, as finish_line's line ends with them, in reading order: copies,
// a collapsible space set to width 0.
items finished_kept_end(const items& line_reversed, std::size_t count);
// Whether a finished line needs its word pieces joined.
bool has_word_pieces(const items& line);
bool has_word_pieces(std::span<const knuth> line);
items rejoin_word_pieces(std::int64_t n, const text_measurer& m, const items& line);

// What measuring a line reads of one item, read once: its kind as the line
// ends and the cutting into parts see it, the width it adds in the middle
// and at the end of a line, its stretch and shrink (added only for items
// that are no boxes, as line_measures adds them), and its share of the
// line's em sums.
struct item_record {
  item_record() noexcept : width_mid(0), stretch(0), shrink(0), em_weight(0) {}
  // The record of k, made when the table's count stood at `made_at`. Each
  // field is set once, in place: a table grows by a record at nearly every
  // item a walk reads, and a record made by default and filled in after
  // was first zeroed whole. The two pairs below are each stored whole, once.
  item_record(const knuth& k, std::uint64_t made_at);

  const knuth* item = nullptr;  // in its cell: the record is good for that cell only
  // In the order the sums take them (settled_sums, finished_totals), so
  // that sums paired in vector registers load each pair whole: width and
  // stretch, shrink and em weight. Plain doubles with no default of their
  // own, so that the constructor from an item stores each pair once rather
  // than over a zeroing of it (see store_pairs).
  double width_mid, stretch, shrink;
  double em_weight;  // text items only
  double em_weighted_size = 0;  // text items only
  double width_last = 0;
  double font_size = 16;  // text items: for a joined word's em share
  leading lead = leading::stop;
  bool word = false;        // a word or non_word box
  bool seam = false;        // a soft penalty or wrap opportunity, where pieces join
  bool glue = false;        // any glue
  bool plain_glue = false;  // an ordinary space
  // A word's first character, read while the walk has its text at hand: a
  // line measured from scratch asks for it when the text has long gone
  // cold. ask_text where the text must be read: no word, an empty text, or
  // one that starts with no code point below ask_text. In the three bytes
  // after the flags (the small `leading` leaves them), so that the record
  // keeps its size.
  static constexpr char32_t ask_text = 0xFFFFFF;
  char32_t first : 24 = ask_text;
  // Among a walk's records: when the record was made, and the width of the
  // joined word that starts here and spans `run_span` items, as long as
  // the record of its last item is still the one made at `run_made`.
  std::uint64_t made = 0;
  std::uint64_t run_made = 0;
  std::size_t run_span = 0;
  real run_advance = 0;
};
item_record record_of(const knuth& k);
namespace detail {
// The record of k made by the queries that answer for every kind, with no
// quick way for words and ordinary spaces: for tests, which require
// item_record's own to agree with it.
item_record record_by_queries(const knuth& k);
}  // namespace detail

// ---- A finished line seen without making it ----
//
// Total fit weighs many candidate lines for every line it keeps. Making
// each candidate with finish_line would copy it and shape its joined words
// again every time; a view lists the finished line's items in reading order
// as pointers into the candidate (only the trimmed end's few items are
// copied), with joined words as runs of their pieces. finish_line makes its
// line from the same view, so a measured candidate and the line made from
// it agree item for item. A view is scratch space reused from call to call.
struct finished_view {
  struct part {
    std::size_t from = 0, to = 0;  // a run of `order`; more than one item: word pieces and seams joined
  };
  std::vector<const knuth*> order;
  std::vector<knuth> kept;  // the trimmed end's items, which `order` points into
  std::vector<part> parts;
  std::vector<const knuth*> latest_first;  // scratch
  std::vector<item_record> records;  // scratch: `order`'s items as measuring reads them
};
// The view of the first `count` items of a line given reversed, its break
// item on top (the whole list when it is shorter).
void view_finished(const items& line_reversed, std::size_t count, finished_view& v);

// How a line starts, for the cost of its start: its first item's text.
struct line_start {
  bool empty = true;        // no items
  bool text = false;        // the first item is a word with text
  char32_t first = 0;       // its first character
  bool alone = false;       // nothing but a forced break after it
};
line_start line_start_of(const items& line);

// What the settled step (below) reads of a line's new items, the newest
// `taken` records: at a break every start whose front ends before the
// same items asks about the same records, so they are read once, for the
// first, and known again by the newest record's stamp (no record below it
// changes while it stands, but for the width of the joined word it starts,
// which the shape does not read) and by `taken`. The items: plain spaces and
// items that are neither words, glue nor seams (a span's open before its
// first word, the close of one ended before), up to word_at; a word or a
// joined word ending at word_end, then plain spaces to the end, or items
// kept whole up to kept_end (a span's close) and then plain spaces or none,
// or a soft hyphen (at_soft); `size` items stay after trimming but for the
// kept ones. `plain` is false for new items of any other shape.
struct step_shape {
  std::uint64_t top_made = 0;  // the newest record's stamp when read; 0: nothing read yet
  std::size_t taken = 0;
  std::size_t from = 0;         // where the new items start among the records
  std::uint64_t from_made = 0;  // the stamp of the record before them, 0 for none
  std::size_t word_at = 0, word_end = 0, size = 0;
  std::size_t kept_end = 0;  // 0: none
  bool at_soft = false;
  bool plain = false;
};

// The records of one list's cells for one paragraph's walk, in reading
// order: the walk measures every candidate line from every start over the
// same few cells, and each is read once. The records are the cells of one
// chain (each record's cell is the next of the one after it), the last
// being `top`'s head; `top` keeps them all alive, so a cell in a list being
// measured that is the one a record holds is that very cell, and the
// records below it are its list's. A walk that goes back and makes new
// cells cuts the records back to where the chains meet. A record never
// changes once made but for the width of the joined word it starts, which
// holds while the record of the word's last piece is the one it was made
// with (no record is made again without all after it).
struct item_records {
  std::vector<item_record> recs;
  items top;
  // Set while `top` is behind the chain: record_head adds the records of
  // the cells a walk's list gains one at a time without moving `top` up,
  // the walk's list holding those cells meanwhile; the walk hands `top`
  // that list (hold_top) before the list lets go of any cell. Moved up at
  // every item, `top` cost each item two atomic counts and a call. Every
  // other change of `top` goes through hold, which ends that.
  bool top_behind = false;
  // `top` made `list`, whose head is the newest record's cell (or empty).
  void hold(const items& list) {
    top = list;
    top_behind = false;
  }
  std::uint64_t made = 0;  // records made so far
  step_shape shape;        // of the newest records, for the settled step
  // Which table this is among all a process makes: a record is known by
  // its table and when it was made.
  std::uint64_t id = new_id();
  static std::uint64_t new_id();
};
// Lets go of t's records but the newest `keep`, for a walk whose lines no
// longer reach below those: the rest move down, and t becomes another
// table (its id), so that no front, place or shape read of the old one is
// taken up over the new; a line measured next starts from scratch.
void drop_oldest_records(item_records& t, std::size_t keep);
// finished_as_untouched of a line whose head may be the item of t's record
// at `head_at`: its k-th item down is then that of the record k below, so
// the untouched items' seams and the first one's leading kind are read
// from the records, in a row, where following the cells waited on each
// one in turn. The cells answer when the records do not hold the line
// (another head there, or a line reaching below the table's start).
untouched_line finished_as_untouched(const items& line_reversed, std::size_t count, const item_records& t,
                                     std::size_t head_at);

// The widths of joined words for one paragraph's walk: the same pieces in
// the same line mode are shaped once by the general measure (the passes
// over the walk's records keep a word's width with its first piece
// instead). The memo holds every entry's piece texts and each request and
// style met, so no key's addresses are reused while it lives.
class joined_width_memo {
 public:
  struct key {
    std::array<const void*, 8> texts{};  // the most pieces a remembered run has
    const void* req = nullptr;
    const void* style = nullptr;
    std::uint8_t count = 0, first_line = 0, dir = 0, wm = 0;
    friend bool operator==(const key&, const key&) = default;
  };
  struct key_hash {
    std::size_t operator()(const key& k) const;
  };
  // The widths known, in the order met, and an index of them by key, open
  // addressed (a power of two in size, at most half full; 0 for none, else
  // an entry's place plus one): a walk meets a hundred or so joined words,
  // nearly all once, and a node and eight references for each cost more
  // than shaping them again did.
  struct entry {
    key k;
    std::size_t hash = 0;
    real advance = 0;
  };
  std::vector<entry> entries;
  std::vector<std::uint32_t> index;
  // What keeps the keys' addresses from being reused while the memo lives:
  // every entry's piece texts, and each request and style met (in a row,
  // one entry for a run of the same).
  std::vector<shared_text> kept_texts;
  std::vector<req_ref> kept_reqs;
  std::vector<style_ref> kept_styles;
  // The width of a key, or null.
  const real* find(const key& k, std::size_t hash) const;
  // Adds a key that find has not: its texts, request and style are kept
  // by the caller.
  void add(const key& k, std::size_t hash, real advance);
  std::u32string text;  // scratch: a joined text being measured
  // The long run measured last in parts, through the cut it goes on from
  // (map_run_in_parts): its pieces' texts (held, so that an address matched is the text it
  // was), request and style, writing mode, and the parts' state.
  struct run_kept {
    std::vector<shared_text> texts;
    styles_ref styles;
    css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
    // Mapped in the pieces' first-line styles: the run kept is any line
    // mode's, and the same pieces are set otherwise on a first line.
    bool first_line = false;
    run_in_parts at_cut;
    // Runs read from the walk's records, known by the records alone: by when
    // the record of a run's first piece was made, in the table of first
    // lines or the other's, when that of the last piece through the cut
    // was, how many pieces that is, and their request, style, writing mode
    // and state. While the last is still the record it was, every record
    // before it is too (no record is made again without all after it), so
    // the pieces are the ones measured. The walk weighs lines from many
    // starts in turn, each through a run of its own: one run kept was
    // another start's at nearly every break.
    struct by_records {
      std::uint64_t last_made = 0;
      std::size_t known = 0;
      styles_ref styles;
      css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
      run_in_parts at_cut;
    };
    std::unordered_map<std::uint64_t, by_records> by_first[2];
  };
  // Made when first needed: few walks meet such a run.
  std::unique_ptr<run_kept> run;
  // The walk's item records, for its first lines and for the others (the
  // walk holds one list of each).
  item_records records[2];
  // Empties the memo as one made anew, its room kept for another walk:
  // the records' table is another (a front kept over the old records never
  // holds over the new), and nothing from before stays alive.
  void reset() noexcept;
  // The bytes the memo's room holds.
  std::size_t room_bytes() const noexcept;
};

// What total fit asks of a finished line, measured from its view: the
// measures of the line with `lead` (an indent box) in front, as
// line_measures gives them, and of the finished line alone its em sums
// (line_em's), whether it holds glue, and its start.
struct finished_totals {
  line_measure measure;
  double em_weight = 0, em_weighted_size = 0;
  bool any_glue = false;
  line_start start;
};
finished_totals measure_finished(std::int64_t n, const text_measurer& m, const finished_view& v, const knuth* lead,
                                 joined_width_memo& memo);

// Where measuring the lines from one start left off. Total fit measures a
// line from each break point at every break after it; the front of such a
// line that no longer line from the same start can trim or join
// differently is kept here with its totals, and the next measure adds only
// the items after it, in the same order, so its sums are those of a
// measure from scratch to the last bit. The front is taken up again only
// over the very records it was measured over, which the memo's records
// keep with their cells (a walk that went back and evaluated items anew
// starts over). One per start point.
struct measure_resume {
  bool valid = false;
  // The lead the front was measured under: an indent box by its width,
  // which is all its equality reads (the walk's leads are indents, and a
  // line measured compares them), any other item kept whole in `lead`.
  enum class lead_kind : std::uint8_t { none, indent, other };
  lead_kind lead_is = lead_kind::none;
  std::int64_t n = 0;
  real lead_width = 0;
  std::uint64_t records_id = 0;    // the records' table
  std::uint64_t settled_made = 0;  // when the record of the front's last item was made
  std::size_t settled = 0;         // the front's items
  std::size_t parts_before = 0;
  finished_totals totals;
  // Where the line's first item was among the memo's records when last
  // measured: where to look for its cells first.
  std::size_t records_first = static_cast<std::size_t>(-1);
  // Out of line: every break point of a walk holds a resume, and the walk
  // never sets this (its leads are indents); held inline, an item's room
  // was more than half of each point's record, between the fields the walk
  // reads at every break.
  std::shared_ptr<const knuth> lead;
};
// measure_finished of the first `count` items of a reversed line, through
// `resume`.
finished_totals measure_finished_from(std::int64_t n, const text_measurer& m, const items& line_reversed,
                                      std::size_t count, const knuth* lead, finished_view& scratch,
                                      joined_width_memo& memo, measure_resume& resume);
// The same, without a measurer, for a line whose records are the newest
// of the memo's and that needs no trimming but of the glue after its last
// word (or none, ending at a penalty), no copies of kept items, and no
// shaping (its joined words' widths are known from an earlier measure):
// the sums the call above gives, from the front's or from scratch, with
// `resume` moved on as it moves it. False, with nothing changed, for any
// other line.
bool measure_finished_extend(std::int64_t n, const items& line_reversed, std::size_t count, const knuth* lead,
                             joined_width_memo& memo, measure_resume& resume, finished_totals& out);
// The same for a line of more than long_line_records items, whose passes
// skip what is known of a long run of pieces (one word of many pieces on
// one line, weighed at every break one piece longer): read from its first
// piece at every break, such a line cost the square of its pieces. Apart,
// so that the passes over every other line stay as they are.
constexpr std::size_t long_line_records = 36;
bool measure_finished_extend_long(std::int64_t n, const items& line_reversed, std::size_t count, const knuth* lead,
                                  joined_width_memo& memo, measure_resume& resume, finished_totals& out);

// The sums measure_settled_step adds to (and extend_plain, for the soft
// hyphen a line ends at), as the general pass adds them: each item's width
// (in the middle or at the end), stretch, shrink and em shares (add is
// extend_from's add_item again, with the pass it copies).
struct settled_sums {
  double width, stretch, shrink, em_weight, em_weighted_size;
  bool any_glue;
  [[gnu::always_inline]] void add(const item_record& k, bool at_end) {
    width += at_end ? k.width_last : k.width_mid;
    stretch += k.stretch;
    shrink += k.shrink;
    em_weight += k.em_weight;
    em_weighted_size += k.em_weighted_size;
    any_glue |= k.glue;
  }
  [[gnu::always_inline]] void put(finished_totals& t) const {
    t.measure.width = width;
    t.measure.stretch = stretch;
    t.measure.shrink = shrink;
    t.em_weight = em_weight;
    t.em_weighted_size = em_weighted_size;
    t.any_glue = any_glue;
  }
};
enum class settled_step : std::uint8_t {
  summed,
  // A joined word among the new items has no known width yet: the line is
  // one measure_finished_extend declines too.
  width_unknown,
  other,
};

// Reads `t.shape` for the newest `taken` records (out of line: once a
// break for the lines from all its starts).
void read_step_shape(item_records& t, std::size_t taken);

// The walk's commonest measure, inline where the walk weighs its lines:
// measure_finished_extend of a line that goes on from its settled front (no
// lead, or an indent) over the newest records, whose new items are words,
// joined words whose widths are known, spaces and, before the word, items
// that are neither words, glue nor seams (a span's open or close, nearly
// always), and that ends in plain spaces after a word, in items kept whole
// after it (a span's close) and plain spaces or none, or at a soft hyphen.
// Nearly every line weighed is the one before it and a word more. Anything
// but `summed` leaves all as it was, for measure_finished_extend or, for a
// joined word not measured yet, the measure with a measurer. Total fit
// first learns that word's width with learn_step_width and steps again,
// which sums the line without that measure going over it from its front; a
// line it learns no width for still goes to the measure with a measurer.
//
// This is extend_plain's settled pass (line_ends.cpp) written out again on
// purpose, in fewer steps: the cut into parts (read_step_shape), the joined
// widths, the sums' order, and where the front moves are that pass's own,
// and the two are compared line for line by the line measure tests. A
// change to one is a change to both.
[[gnu::always_inline]] inline settled_step measure_settled_step(std::int64_t n, const items& line_reversed,
                                                                std::size_t count, const knuth* lead,
                                                                joined_width_memo& memo, measure_resume& r,
                                                                finished_totals& out) {
  if (!r.valid || r.n != n) return settled_step::other;
  // The table's address, made opaque to the compiler: otherwise GCC forms
  // it again from the line mode at each of the dozen reads below (three or
  // four instructions each, in every line total fit weighs: some 15 M
  // instructions over a long book) rather than keep it in a register.
  item_records* table_at = &memo.records[n == 1 ? 1 : 0];
  asm("" : "+r"(table_at));
  item_records& table = *table_at;
  const std::size_t settled = r.settled;
  if (settled == 0 || settled >= count || r.records_id != table.id || line_reversed.empty() || table.recs.empty())
    return settled_step::other;
  const item_record& top = table.recs.back();
  if (&line_reversed.head() != top.item) return settled_step::other;
  if (!lead) {
    if (r.lead_is != measure_resume::lead_kind::none) return settled_step::other;
  } else {
    const auto* i = box_as<box_alt::indent>(*lead);
    if (!i || r.lead_is != measure_resume::lead_kind::indent || !(r.lead_width == i->width)) return settled_step::other;
  }
  const std::size_t taken = count - settled;
  // Nearly every line weighed is its front and a space, a word and the
  // space it breaks at (no item is both a word and glue): the step below
  // for the shape read_step_shape gives those (the space's sums, the
  // word's at the end, the front moved after the word), taken here from
  // the three records without reading the shape or looping over leading
  // items. Through the shape, the step cost such a line a few dozen
  // instructions more, and the first line weighed at each break the
  // shape's call besides. The same sums in the same order as the step
  // below: a change to one is a change to both.
  if (const std::size_t all = table.recs.size(); taken == 3 && all > 3) {
    const item_record* const new_items = &top - 2;
    if (new_items[0].plain_glue && new_items[1].word && top.plain_glue) [[likely]] {
      if (settled > all - 3 || new_items[-1].made != r.settled_made) return settled_step::other;
      finished_totals& front = r.totals;
      settled_sums s{front.measure.width, front.measure.stretch, front.measure.shrink,
                     front.em_weight,     front.em_weighted_size, front.any_glue};
      s.add(new_items[0], false);
      s.add(new_items[1], true);
      s.put(out);
      out.start = front.start;
      r.records_first = all - count;
      s.put(front);
      r.parts_before += 2;
      r.settled = settled + 2;
      r.settled_made = new_items[1].made;
      return settled_step::summed;
    }
  }
  const step_shape& sh = table.shape;
  if (sh.top_made != top.made || sh.taken != taken) [[unlikely]]
    read_step_shape(table, taken);
  // The front must end just before the new items, on the record it was
  // measured over; `from` is then at least the front's length.
  if (!sh.plain || settled > sh.from || sh.from_made != r.settled_made) return settled_step::other;
  const std::size_t first = sh.from - settled;
  item_record* recs = table.recs.data() + sh.from;
  const std::size_t word_at = sh.word_at, word_end = sh.word_end, size = sh.size;
  const bool at_soft = sh.at_soft;
  // A joined word's width as its first piece keeps it.
  const item_record& w = recs[word_at];
  const bool joined = word_end - word_at > 1;
  if (joined) {
    const std::uint64_t last_made = recs[word_end - 1].made;
    if (!last_made || w.run_made != last_made || w.run_span != word_end - word_at) return settled_step::width_unknown;
  }
  finished_totals& front = r.totals;
  settled_sums s{front.measure.width, front.measure.stretch, front.measure.shrink,
                 front.em_weight,     front.em_weighted_size, front.any_glue};
  for (std::size_t i = 0; i < word_at; ++i) s.add(recs[i], false);
  // At a soft hyphen the front moves before the word, after the leading
  // items: the sums there.
  const settled_sums at_space = s;
  if (joined) {
    const double wd = w.run_advance;
    s.width += wd;
    const double wt = wd > 0 ? wd : 1.0;
    s.em_weight += wt;
    s.em_weighted_size += w.font_size * wt;
  } else {
    // Before kept items the other passes add the word as a middle item: a word's two widths are one.
    s.add(w, word_end == size);
  }
  // Before kept items the front moves after the word, as at a plain end.
  const settled_sums at_word = s;
  if (at_soft) {
    s.add(recs[taken - 1], true);
  } else if (const std::size_t kept_end = sh.kept_end) [[unlikely]] {
    for (std::size_t i = size; i < kept_end; ++i) s.add(recs[i], i + 1 == kept_end);
  }
  s.put(out);
  out.start = front.start;
  r.records_first = first;
  std::size_t settle_at;
  if (!at_soft) {
    at_word.put(front);
    settle_at = size;
    r.parts_before += word_at + 1;
  } else if (word_at) {
    at_space.put(front);
    settle_at = word_at;
    r.parts_before += word_at;
  } else {
    return settled_step::summed;
  }
  r.settled = settled + settle_at;
  r.settled_made = recs[settle_at - 1].made;
  return settled_step::summed;
}

// For a line measure_settled_step has just found `width_unknown`: the
// width of the joined word among the new items it read, measured with `m`
// and kept with the word's first piece, as the general passes measure and
// keep it (kept_joined_width, line_ends.cpp). The step then sums the line
// as those passes would, where measure_finished_declined would sum it again
// from its front to reach the word (the first line through each joined word
// in each walk comes here). False, with nothing changed, when the newest
// records are no longer the ones that step read.
bool learn_step_width(std::int64_t n, const text_measurer& m, joined_width_memo& memo);

// Whether the front `r` keeps may be taken up for the first `count` items
// of line_reversed in line mode n: the line ends at the newest of the
// memo's records, and the record the front ends with is still the one it
// was measured over (the records below it are then the same too). The
// lead is not asked: a front is only ever offered to the start it was
// measured from.
[[gnu::always_inline]] inline bool front_holds(const measure_resume& r, std::int64_t n, const items& line_reversed,
                                               std::size_t count, const joined_width_memo& memo) {
  if (!r.valid || r.n != n || r.settled == 0 || r.settled >= count) return false;
  const item_records& t = memo.records[n == 1 ? 1 : 0];
  if (r.records_id != t.id || t.recs.size() < count || line_reversed.empty() ||
      &line_reversed.head() != t.recs.back().item)
    return false;
  return t.recs[t.recs.size() - count + r.settled - 1].made == r.settled_made;
}

// measure_finished_from for a line measure_finished_extend has just
// declined: summed as it sums, with a joined word met for the first time
// measured there; otherwise the general measure.
finished_totals measure_finished_declined(std::int64_t n, const text_measurer& m, const items& line_reversed,
                                          std::size_t count, const knuth* lead, finished_view& scratch,
                                          joined_width_memo& memo, measure_resume& resume);

// The joiners a line takes at a break inside a joining word, as total fit
// adds them where it makes the line: one in front of the text of the
// line's first item when that is a word (in_front; the line after such a
// break), and one after the text of the word just before the break item
// (at_break; the line that ends there). Those items keep their measures
// and only their texts change; a piece joined into a run then changes the
// run's text, which is mapped again. `at_break_remapped`: the word before
// the break is mapped again with its joiner too (so its width changes
// where it stands alone).
struct line_joiners {
  bool in_front = false;
  bool at_break = false;
  bool at_break_remapped = false;
  // Set by the measure: the word before the break stands alone (no seam
  // joins it to a word before it), so its joiner changed nothing measured.
  bool at_break_alone = false;
  // Set by the measure: that word stands alone and was mapped again with
  // its joiner (at_break_remapped), so the line made maps it so too
  // (with_joiner_remapped).
  bool at_break_remapped_alone = false;
};
// The measures of the line finish_line makes of the first `count` items of
// line_reversed with the joiners `j` asks for added first, read from the
// memo's records as the general measure reads them: from the line's start,
// or with `from` (the start's front, read and never moved, so that it
// stays that of its lines without joiners) from there where it holds for
// the line. The line's records must be the newest of the memo's.
// On return j.in_front says whether that joiner was added (the first item
// is a word), and j.at_break_alone and j.at_break_remapped_alone are set.
// False, with nothing measured, where the records do not hold the line, or
// where the word before the break is the line's first, takes joiners on
// both sides and is mapped again with its joiner (a line only making it
// measures then).
//
// The widths of runs that take a joiner are kept with their first pieces'
// records and in the memo's runs like any other's: a run that starts at a
// line's first item after a joining break is a run in no line but those
// from that break, which all take the joiner, and a run that ends at a
// joining break is one in no line but those ending there, which all take
// theirs (the next piece is a word, so any longer line joins it on).
bool measure_joined(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count,
                    const knuth* lead, line_joiners& j, finished_view& scratch, joined_width_memo& memo,
                    finished_totals& out, const measure_resume* from = nullptr);
// How many records measure_joined has summed on this thread, for tests:
// the work of the lines with joiners it measures.
std::size_t joined_records_read();
// Records `list`'s head among the memo's records for line mode n: a walk
// calls it for each item it evaluates, so its lines' records are in place
// before the lines are measured. The head is added when the table is
// empty (it starts the chain), when the rest of the
// list is the chain the records end with, or when the list's second cell
// is among the 64 records before the newest (a walk that went back a few
// items to hyphenate): the records are then cut back to that cell first.
// Other lists leave the records alone. Returns the head's new record, or
// null when none was added (the walk's sums then make their own).
// Inline for the common case, the list going on from the newest record
// with room left for another: the walk calls it for every item it
// evaluates, and out of line the call and its register saves came to
// over half of its own instructions. Any other case (no records yet, a
// walk that went back, a table to grow) goes through record_head_rest,
// which answers for all of them.
const item_record* record_head_rest(std::int64_t n, joined_width_memo& memo, const items& list);
[[gnu::always_inline]] inline const item_record* record_head(std::int64_t n, joined_width_memo& memo,
                                                             const items& list) {
  item_records& t = memo.records[n == 1 ? 1 : 0];
  if (!t.recs.empty() && !list.empty() && t.recs.size() < t.recs.capacity()) {
    auto below = list.begin();
    ++below;
    if (below != list.end() && &*below == t.recs.back().item) {
      item_record& rec = t.recs.emplace_back(list.head(), ++t.made);
      // The caller's list holds the new cell (see top_behind).
      t.top_behind = true;
      return &rec;
    }
  }
  return record_head_rest(n, memo, list);
}
// Brings line mode n's records' top up to `list`, the list record_head
// was last handed for that mode, where record_head left it behind: to be
// called while `list` still holds every cell it held then, before it lets
// go of any.
inline void hold_top(std::int64_t n, joined_width_memo& memo, const items& list) {
  item_records& t = memo.records[n == 1 ? 1 : 0];
  if (t.top_behind) t.hold(list);
}
// A line's items without the discardable ones it opens with (those the
// line's start keeps stay). Nearly every line starts at a word, which has
// nothing before it to look through: that list is returned as it is.
items drop_leading_discardables_rest(const items& line);
inline items drop_leading_discardables(const items& line) {
  if (!line.empty() && is_word_or_non_word(line.head())) return line;
  return drop_leading_discardables_rest(line);
}
// The same for `rest`, where `opened` is a list this has already been
// applied to: when rest is opened's own tail and opened's head is an item
// the line's start keeps and passes, rest opens with nothing to drop and
// is returned as it is. A line that meets many out-of-flow blocks in a row
// places them one by one, each time going on from the tail of the rest
// before: walking each such rest to its first word made the run cost its
// length squared.
items drop_leading_discardables_after(const items& opened, const items& rest);
// How many items the drops above have read on this thread, for tests: the
// work of finding where lines start.
std::size_t leading_items_read();
// How many records measure_finished_declined has summed on this thread, for
// tests: the work of the lines it measures past their settled fronts.
std::size_t declined_records_read();
bool drops_real_glue(const items& line);

// A soft hyphen or a wrap opportunity: where word pieces join when the
// line does not break there, and the only breaks that may need joiners.
inline bool is_joinable_seam(const knuth& k) {
  if (const auto* p = std::get_if<knuth_alt::penalty>(&k)) return std::holds_alternative<penalty_alt::soft>(p->p);
  if (const auto* g = std::get_if<knuth_alt::glue>(&k)) return std::holds_alternative<glue_alt::wrap_opportunity>(g->g);
  return false;
}

struct joiner_flags {
  bool before = false, after = false;
};
namespace detail {
// The joining type joiners_needed reads (1 right, 2 left, 3 dual, 4 join
// causing, 5 none, 6 transparent), as unicode_props::joining_type gives it.
std::uint32_t joining_type_of(char32_t c);
}  // namespace detail
// None at a break that is no joinable seam.
joiner_flags joiners_needed(const items& line_reversed, const knuth& break_item, const items& after);

struct break_added {
  items line_reversed;  // with the break item on top
  items after;
};
break_added add_break_item(const text_measurer& m, std::int64_t n, const items& line_reversed,
                           const knuth& break_item, const items& after);
struct break_added_flags {
  items line_reversed;
  joiner_flags flags;
};
break_added_flags add_break_item_flags(const text_measurer& m, std::int64_t n, const items& line_reversed,
                                       const knuth& break_item, const items& after);

// The word at the head of a reversed line mapped again for line n with a
// joiner after its text, as add_break_item_flags maps the word before a
// break; the same line with it in place.
knuth joiner_remapped(const text_measurer& m, std::int64_t n, const knuth& box);
items with_joiner_remapped(const text_measurer& m, std::int64_t n, const items& line_reversed);

items append_joiner_if(bool flag, const items& l);
items prepend_joiner_if(bool flag, const items& l);
items prepend_joiner_reversed_if(bool flag, const items& l_reversed);

struct trailing_space {
  items taken;  // set at the end of the line the break ends
  items stay;   // the next line's items
};
trailing_space take_trailing_space_stuff(const items& after_break);

// The text a first-line style's text-transform makes of a word: box
// preparation's transform, so a first line changes case as other text does.
std::u32string first_line_transform(const css::style::style& s, const std::u32string& text);
// Whether that transform leaves every text as it is.
bool first_line_keeps_text(const css::style::style& s);
// A joined run's pieces `own` (reading order) as first-line style `s`
// shows them, for mapping the run in parts: each as its share of the
// joined word's transform, so that the parts map as the word transformed
// whole does. `from`: the run's parts mapped so far, before own[0], which
// tell whether the word's capital lies in a piece they passed.
run_texts first_line_run_texts(const css::style::style& s, const run_in_parts& from,
                               std::span<const std::u32string* const> own);

// The font request and style an item uses on line n: its first-line styles
// on line 1 when it has them, else its own.
struct line_styles {
  req_ref font_req;
  style_ref style;
  bool first_line = false;  // the first-line styles were taken
};
line_styles styles_for_line(std::int64_t n, const req_ref& own_req, const style_ref& own_style,
                            const maybe_first_line& fl);

// styles_for_line's choice, borrowed from the item: evaluating or mapping
// an item reads its font request and style, and only what is made from it
// takes references of its own. Valid while the item is.
struct borrowed_line_styles {
  const req_ref& font_req;
  const style_ref& style;
  bool first_line = false;
};
[[gnu::always_inline]] inline borrowed_line_styles borrowed_styles(std::int64_t n, const req_ref& own_req,
                                                                   const style_ref& own_style,
                                                                   const maybe_first_line& fl) {
  if (n == 1 && fl) return {fl->font_req, fl->style, true};
  return {own_req, own_style, false};
}
[[gnu::always_inline]] inline borrowed_line_styles borrowed_styles(std::int64_t n, const text_styles& s) {
  return borrowed_styles(n, s.font_req, s.style, s.first_line);
}

}  // namespace zelvar::pack::knuth
