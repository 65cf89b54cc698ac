#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "base/abort.h"
#include "prepack/prepack.h"
#include "resource/locator.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace zelvar {
namespace prepack::detail {
// The line store's chunks held, for the tests only.
std::size_t store_chunks_held() noexcept;
}  // namespace prepack::detail
namespace {

using namespace prepack;

template <class T>
void expect_strictly_ascending(const std::vector<T>& values) {
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_TRUE(values[i] < values[i + 1]) << "position " << i;
    EXPECT_FALSE(values[i + 1] < values[i]) << "position " << i;
    EXPECT_FALSE(values[i] == values[i + 1]) << "position " << i;
  }
}

dom::document_ref make_doc() {
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_url_or_path(
      "/d/a.html", resource::locator::path_or_url::path_or_url, std::nullopt,
      resource::locator::locator_origin::command_line_origin));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, xml::element{xmlname::xmlname_html_html, {}, {}}};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           src);
}

dom::element_ref new_div(const dom::document_ref& d) {
  return dom::new_element(d, xml::element{xmlname::xmlname_html_div, {}, {}});
}

TEST(Records, FragmentTypesAndOriginsOrderByDeclaration) {
  using namespace element_type_alt;
  expect_strictly_ascending<element_type>({original{}, original_frag{}, remaining{}, remaining{prev_frag_size{1, 9}},
                                           remaining{prev_frag_size{2, 0}}, remaining{prev_frag_size{2, 1}},
                                           overflowing{}, repeating{}});

  auto doc = make_doc();
  expect_strictly_ascending<element_origin>(
      {element_origin_alt::unknown_origin{}, element_origin_alt::para_anonymous{},
       element_origin_alt::floats{page_float_region::page_float_region_top},
       element_origin_alt::floats{page_float_region::page_float_region_bottom}, origin_of_element(new_div(doc))});
}

// Nested spans hold their type compact: every type must read back as
// itself and compare and order exactly as the full type does, in a span
// as on its own.
TEST(Records, CompactFragmentTypesReadAndOrderAsTheFullType) {
  using namespace element_type_alt;
  const std::vector<element_type> types{original{},  original_frag{}, remaining{},  remaining{prev_frag_size{1, 9}},
                                        remaining{prev_frag_size{2, 0}}, overflowing{}, repeating{}};
  for (const element_type& a : types) {
    const compact_element_type ca(a);
    EXPECT_EQ(ca.get(), a);
    const element_type read = ca;
    EXPECT_EQ(read, a);
    for (const element_type& b : types) {
      const compact_element_type cb(b);
      EXPECT_EQ(ca == cb, a == b);
      EXPECT_EQ(ca < cb, a < b);
      EXPECT_EQ(cb < ca, b < a);
      nested_span sa, sb;
      sa.span_type = a;
      sb.span_type = b;
      EXPECT_EQ(span(sa) < span(sb), a < b);
      EXPECT_EQ(span(sa) == span(sb), a == b);
    }
  }
  EXPECT_EQ(compact_element_type{}.get(), element_type{original{}});
}

TEST(Records, ElementsOrderByCreationNotAddress) {
  auto first_doc = make_doc();
  auto second_doc = make_doc();
  // Made in an order that the arenas' addresses need not follow.
  auto b1 = new_div(second_doc);
  auto a1 = new_div(first_doc);
  auto a2 = new_div(first_doc);
  expect_strictly_ascending<element_key>({element_key{nullptr}, element_key{a1}, element_key{a2}, element_key{b1}});
  EXPECT_EQ(origin_of_element(a1), origin_of_element(a1));
  EXPECT_LT(origin_of_element(a1), origin_of_element(a2));
}

TEST(Records, SpansSeparatorsAndGeneratedContentOrder) {
  auto text = [](std::u32string s) { return textbuf::textbuf{codepoint::unicodes(s.begin(), s.end())}; };
  expect_strictly_ascending<span>({nested_span{}, span_alt::text{text(U"b")}, span_alt::text{text(U"ba")},
                                   span_alt::text_with_hyphen{text(U"a"), hyphen_type::soft},
                                   span_alt::text_with_hyphen{text(U"a"), hyphen_type::hard},
                                   span_alt::glyph_index{7}, span_alt::sep{separator_alt::newline{}},
                                   span_alt::sep{separator_alt::charlike_space{U' ', space_width_alt::zero{}}},
                                   span_alt::leader{text(U"."), std::nullopt}, span_alt::leader{text(U"."), 3.0}});
  expect_strictly_ascending<space_width>({space_width_alt::zero{}, space_width_alt::ems{0.25},
                                          space_width_alt::ems{0.5}, space_width_alt::equal_to{U'0'},
                                          space_width_alt::equal_to{U'a'}, space_width_alt::equal_to_half{U' '}});
  using css::content::page_policy;
  expect_strictly_ascending<gen_content>({gen_content_alt::string{"h", page_policy::page_policy_first},
                                          gen_content_alt::string{"h", page_policy::page_policy_last},
                                          gen_content_alt::string{"i", page_policy::page_policy_first}});
}

TEST(Records, ParagraphFromPreparationStartsFresh) {
  para p;
  EXPECT_EQ(p.current_line_number, 1);
  EXPECT_TRUE(std::holds_alternative<para_content_alt::initial>(p.para_content));
  EXPECT_FALSE(p.pass_in);
  block b{.block_content = bcontent_alt::para{p}};
  EXPECT_TRUE(std::holds_alternative<block_size_info::no_info>(b.block_size_info));
  EXPECT_STREQ(bcontent_name(b.block_content), "para");
  EXPECT_STREQ(bcontent_name(bcontent_alt::flex_rows{}), "flex_rows");
}

TEST(Records, CellsOrderRealBeforePlaceholders) {
  expect_strictly_ascending<cell>({cell_alt::cell{}, cell_alt::colspan{{}, {}, 5}, cell_alt::rowspan{{}, {}, 1, 9},
                                   cell_alt::rowspan{{}, {}, 2, 1}, cell_alt::rowspan{{}, {}, 2, 3}});
}

struct probe {
  int v = 0;
  friend auto operator<=>(const probe&, const probe&) = default;
};

TEST(Records, OpaqueHandlesCompareByTheMakersOrder) {
  auto a = opaque<probe>::make(std::make_shared<const probe>(probe{1}));
  auto a_copy = opaque<probe>::make(std::make_shared<const probe>(probe{1}));
  auto b = opaque<probe>::make(std::make_shared<const probe>(probe{2}));
  EXPECT_EQ(a, a_copy);
  expect_strictly_ascending<opaque<probe>>({opaque<probe>{}, a, b});
}

TEST(Records, SharedValuesKeepTheirValueOnSelfAssignment) {
  shared<std::vector<int>> a{std::vector<int>{1, 2}};
  shared<std::vector<int>>& same = a;
  a = same;
  EXPECT_EQ(*a, (std::vector<int>{1, 2}));
  a = std::move(same);
  EXPECT_EQ(*a, (std::vector<int>{1, 2}));
}

// Blocks and table rows, each told apart from its siblings by its fragment
// size alone.
struct numbered_blocks {
  using list = block_list;
  static block make(double n) { return block{.block_type = element_type_alt::remaining{prev_frag_size{n, 0}}}; }
  static const element_type& type_of(const block& b) { return b.block_type; }
};
struct numbered_rows {
  using list = row_seq;
  static row make(double n) { return row{.row_type = element_type_alt::remaining{prev_frag_size{n, 0}}}; }
  static const element_type& type_of(const row& r) { return r.row_type; }
};

template <class Kind>
class SharedTailLists : public testing::Test {
 public:
  using list = typename Kind::list;
  using element = typename list::value_type;

  static std::vector<element> numbered(std::initializer_list<double> ns) {
    std::vector<element> out;
    for (double n : ns) out.push_back(Kind::make(n));
    return out;
  }
  static list_of<element> shared_of(std::initializer_list<double> ns) { return list_of<element>(numbered(ns)); }
  static std::vector<double> numbers_of(const list& l) {
    std::vector<double> out;
    for (const element& x : l)
      out.push_back(std::get<element_type_alt::remaining>(Kind::type_of(x)).prev_frag_size->accum_height);
    return out;
  }
};
using list_kinds = testing::Types<numbered_blocks, numbered_rows>;
TYPED_TEST_SUITE(SharedTailLists, list_kinds);

// A list that shares the tail of another reads, compares and shrinks as the
// elements it holds, whatever its shape: a front of its own, then the shared
// list from a place on.
TYPED_TEST(SharedTailLists, ActAsTheirElements) {
  using list = typename TestFixture::list;
  const auto shared_list = this->shared_of({1, 2, 3, 4});
  const list tail(this->shared_of({0}), shared_list, 2);
  EXPECT_EQ(this->numbers_of(tail), (std::vector<double>{0, 3, 4}));
  EXPECT_EQ(tail.size(), 3u);
  EXPECT_EQ(this->numbers_of(list(tail.whole())), (std::vector<double>{0, 3, 4}));
  EXPECT_EQ(this->numbers_of(list(tail.to_vector())), (std::vector<double>{0, 3, 4}));
  std::vector<double> backwards;
  for (auto it = tail.rbegin(); it != tail.rend(); ++it)
    backwards.push_back(this->numbers_of(list(std::vector{*it})).front());
  EXPECT_EQ(backwards, (std::vector<double>{4, 3, 0}));

  const struct {
    const char* what;
    list l;
    std::vector<double> want;
  } cases[] = {
      {"past the front", tail.drop(2), {4}},
      {"the front only", tail.drop(1), {3, 4}},
      {"past the end", tail.drop(9), {}},
      {"a place past the end", list({}, shared_list, 7), {}},
      {"a new front before the old", tail.with_front(this->numbered({9, 8})), {9, 8, 0, 3, 4}},
      {"an empty new front", tail.with_front({}), {0, 3, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(this->numbers_of(c.l), c.want) << c.what;
    EXPECT_EQ(c.l.size(), c.want.size()) << c.what;
  }
  // Dropping the front leaves the shared list shared, not copied; only a
  // whole list has an address of its own.
  EXPECT_TRUE(tail.drop(1).same(list({}, shared_list, 2)));
  EXPECT_TRUE(list(shared_list).whole().same(shared_list));
  EXPECT_EQ(list(shared_list).whole_address(), &*shared_list);
  EXPECT_EQ(tail.drop(1).whole_address(), nullptr);
  EXPECT_EQ(tail.whole_address(), nullptr);

  // Equal elements are equal lists in any shape; order is by the elements,
  // a shorter prefix first.
  const list copy(this->shared_of({0, 3, 4}));
  EXPECT_EQ(tail, copy);
  EXPECT_EQ(tail.drop(1), list(shared_list).drop(2));
  // Two rests of one list that meet in it differ only before they meet.
  const list two_then_shared(this->shared_of({2}), shared_list, 2);
  const list one_then_shared(this->shared_of({1}), shared_list, 2);
  EXPECT_EQ(two_then_shared, list(shared_list).drop(1));
  EXPECT_LT(one_then_shared, list(shared_list).drop(1));
  EXPECT_NE(one_then_shared, list(shared_list).drop(1));
  expect_strictly_ascending<list>(
      {list{}, tail, list(shared_list), list(this->shared_of({3})), tail.drop(1), tail.drop(2)});
}

// The rest of a table's rows after a break keeps only the rows the break
// made in front: rows of the old front already passed are dropped, so the
// front stays as short as one break makes it however many pages go by.
TEST(Records, RowsAfterABreakKeepTheFrontShort) {
  using rows_kind = SharedTailLists<numbered_rows>;
  row_seq seq(row_seq(rows_kind::shared_of({1, 2, 3, 4, 5})).after(0, rows_kind::numbered({0})));
  for (double page = 10; page < 14; ++page) {
    seq = seq.after(2, rows_kind::numbered({page}));
    EXPECT_EQ(seq.front_part()->size(), 1u) << page;
  }
  EXPECT_EQ(rows_kind::numbers_of(seq), (std::vector<double>{13, 5}));
  EXPECT_EQ(rows_kind::numbers_of(seq.after(1, {})), (std::vector<double>{5}));
  EXPECT_THROW(seq.after(3, {}), abort::program_error);
}

// Each level is one nested span holding the next one.
span nest(std::size_t depth, int leaf) {
  span s = span_alt::glyph_index{leaf};
  for (std::size_t i = 0; i < depth; ++i) s = nested_span{.span_content = spans{std::vector<span>{std::move(s)}}};
  return s;
}

TEST(Records, DeepTreesCompareAndFreeWithoutExhaustingTheStack) {
  constexpr std::size_t depth = 300000;
  {
    span a = nest(depth, 1);
    span b = nest(depth, 1);
    span c = nest(depth, 2);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a < c);
  }  // three deep trees freed here
  block deep;
  for (std::size_t i = 0; i < depth; ++i)
    deep = block{.block_content = bcontent_alt::blocks{.content = blocks{std::vector<block>{deep}}}};
  EXPECT_TRUE(deep == deep);
}

// A thread's objects are destroyed in the reverse order of their making,
// so an object made before the thread's first release outlives whatever
// that release set up; the records it holds must still free, nested ones
// included, when it goes (as a static holding them does at exit).
std::atomic<int> live_probes{0};
struct live_probe {
  live_probe() { ++live_probes; }
  live_probe(const live_probe&) { ++live_probes; }
  ~live_probe() { --live_probes; }
  friend bool operator==(const live_probe&, const live_probe&) = default;
  friend auto operator<=>(const live_probe&, const live_probe&) = default;
};
struct probe_holder {
  shared<live_probe> inner;
  friend bool operator==(const probe_holder&, const probe_holder&) = default;
  friend auto operator<=>(const probe_holder&, const probe_holder&) = default;
};

TEST(Records, RecordsHeldByObjectsOutlivingTheFirstReleaseStillFree) {
  std::thread([] {
    thread_local std::optional<shared<probe_holder>> kept;
    kept.emplace(probe_holder{shared<live_probe>{live_probe{}}});
    { shared<probe_holder> first{probe_holder{shared<live_probe>{live_probe{}}}}; }
    EXPECT_EQ(live_probes, 1);
  }).join();
  EXPECT_EQ(live_probes, 0);
}

// One level of a chain of records, each holding a probe and the next level.
struct probe_link {
  shared<live_probe> probe;
  list_of<probe_link> next;
};

// A release queues the records the freed one holds: each is freed, once,
// whether the queue holds a few of them at a time or more than its first
// entries take, side by side or nested.
TEST(Records, ReleaseFreesEveryHeldRecordOnce) {
  for (const std::size_t n : {1, 15, 16, 17, 40, 100}) {
    {
      std::vector<probe_holder> wide;
      for (std::size_t i = 0; i < n; ++i) wide.push_back(probe_holder{shared<live_probe>{live_probe{}}});
      const list_of<probe_holder> held{std::move(wide)};
      EXPECT_EQ(live_probes, static_cast<int>(n));
    }
    EXPECT_EQ(live_probes, 0) << n;
    {
      list_of<probe_link> chain;
      for (std::size_t i = 0; i < n; ++i)
        chain = list_of<probe_link>{std::vector<probe_link>{probe_link{shared<live_probe>{live_probe{}}, chain}}};
      EXPECT_EQ(live_probes, static_cast<int>(n));
    }
    EXPECT_EQ(live_probes, 0) << n;
  }
}

#if defined(__linux__) && ZELVAR_RECORD_POOL  // a sanitizer's allocator stops the run instead of failing
// A link of a chain of records, each holding the next.
struct chain_link {
  list_of<chain_link> next;
  shared<live_probe> leaf;
};

// Grows the stack as deep as an in-place free of the chain goes, before the
// address space is bounded: growing it past the bound would fault.
[[gnu::noinline]] int touch_stack(int depth) {
  volatile char room[4096];
  room[0] = static_cast<char>(depth);
  return depth == 0 ? room[0] : touch_stack(depth - 1) + room[0];
}

// Frees a record holding more records than the release queue's first
// entries take, one of them a chain of records 600 deep (deeper than the
// nesting that box preparation allows), with the address space bounded and
// every byte of the heap already taken, as when a run that ran out of memory
// unwinds: 0 when every held record was freed.
int free_wide_and_deep_records_with_the_heap_spent() {
  std::optional<list_of<chain_link>> held;
  {
    list_of<chain_link> deep;
    for (int i = 0; i < 600; ++i) {
      std::vector<chain_link> one;
      one.push_back(chain_link{std::move(deep), shared<live_probe>{live_probe{}}});
      deep = list_of<chain_link>{std::move(one)};
    }
    std::vector<chain_link> wide;
    for (int i = 0; i < 40; ++i) wide.push_back(chain_link{{}, shared<live_probe>{live_probe{}}});
    wide.push_back(chain_link{std::move(deep), shared<live_probe>{live_probe{}}});
    held.emplace(std::move(wide));
  }
  touch_stack(256);
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t bound = pages * 4096 + (rlim_t{16} << 20);
  const rlimit limit{bound, bound};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  void* taken = nullptr;  // the blocks taken, each holding the one before
  for (std::size_t size = std::size_t{1} << 20; size >= sizeof(void*); size /= 2)
    while (void* p = std::malloc(size)) {
      *static_cast<void**>(p) = taken;
      taken = p;
    }
  held.reset();
  const int left = live_probes;
  while (taken != nullptr) {
    void* next = *static_cast<void**>(taken);
    std::free(taken);
    taken = next;
  }
  return left == 0 ? 0 : 1;
}

TEST(Records, AReleaseWhoseQueueCannotGrowStillFreesEveryRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(free_wide_and_deep_records_with_the_heap_spent()), testing::ExitedWithCode(0), "");
}
#endif

// A freed record's block is the next one taken for a record of its size,
// never for a larger size; a record made on a thread that has ended stays
// whole, and its block serves the thread that freed it.
TEST(Records, PoolBlocksComeBackAndOutliveTheirThread) {
  const void* first = nullptr;
  {
    auto a = make_record<std::array<char, 100>>();
    first = a.get();
  }
  auto other_size = make_record<std::array<char, 300>>();
  auto same_size = make_record<std::array<char, 100>>();
  std::shared_ptr<const std::vector<int>> made;
  std::thread([&] { made = make_record<const std::vector<int>>(std::vector<int>{1, 2, 3}); }).join();
  EXPECT_EQ(*made, (std::vector<int>{1, 2, 3}));
  const void* foreign = made.get();
  made.reset();
  auto again = make_record<const std::vector<int>>(std::vector<int>{4});
  EXPECT_EQ(*again, std::vector<int>{4});
#if ZELVAR_RECORD_POOL  // sanitizer builds take every block from the general allocator
  EXPECT_NE(static_cast<const void*>(other_size.get()), first);
  EXPECT_EQ(static_cast<const void*>(same_size.get()), first);
  EXPECT_EQ(static_cast<const void*>(again.get()), foreign);
#endif
}

// A thread that ends leaves its freed blocks to the next thread that needs
// blocks, instead of stranding them; records of every size and alignment
// come back aligned, pooled or not.
TEST(Records, EndedThreadsLeaveTheirBlocksAndEveryRecordIsAligned) {
  const void* freed = nullptr;
  std::thread([&] {
    auto r = make_record<std::array<char, 200>>();
    freed = r.get();
  }).join();
  const void* taken = nullptr;
  std::thread([&] {
    auto r = make_record<std::array<char, 200>>();
    taken = r.get();
  }).join();
#if ZELVAR_RECORD_POOL
  EXPECT_EQ(taken, freed);
#else
  (void)taken;
#endif

  // Sizes about the largest pooled block and alignments about the pool's step.
  struct alignas(8) a8 {
    char c[8];
  };
  struct alignas(16) a16 {
    char c[40];
  };
  struct alignas(16) a16_big {
    char c[512];
  };
  struct alignas(32) a32 {
    char c[40];
  };
  const auto aligned = [](const void* p, std::size_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; };
  for (int round = 0; round < 3; ++round) {
    auto small = make_record<a8>();
    auto mid = make_record<a16>();
    auto big = make_record<a16_big>();
    auto wide = make_record<a32>();
    auto odd = make_record<std::array<char, 17>>();
    auto last = make_record<std::array<char, 496>>();
    EXPECT_TRUE(aligned(small.get(), 8));
    EXPECT_TRUE(aligned(mid.get(), 16));
    EXPECT_TRUE(aligned(big.get(), 16));
    EXPECT_TRUE(aligned(wide.get(), 32));
    odd->fill('a');
    last->fill('b');
    mid->c[39] = 'c';
    EXPECT_EQ(odd->back(), 'a');
    EXPECT_EQ(last->front(), 'b');
  }
}

// Blocks freed at one size serve records of smaller sizes once those have
// no freed blocks of their own: a large block is split and its rest listed
// at the rest's size, rather than fresh blocks being cut beside it while it
// lies unused. Every block taken, split or fresh, is whole and apart from
// the others. A fresh thread, so that the blocks freed here are its own.
TEST(Records, FreedBlocksOfOneSizeServeSmallerSizes) {
#if ZELVAR_RECORD_POOL
  std::thread([] {
    constexpr std::size_t large = 480;
    std::vector<char*> freed(4000);
    for (char*& b : freed) b = static_cast<char*>(detail::pool_take(large));
    for (char* b : freed) detail::pool_give(b, large);
    std::vector<char*> sorted = freed;
    std::sort(sorted.begin(), sorted.end());
    const auto inside_freed = [&](const char* p) {
      auto after = std::upper_bound(sorted.begin(), sorted.end(), p);
      return after != sorted.begin() && p < *std::prev(after) + large;
    };
    // Sizes in no step with one another, so that the rests come in many
    // sizes, and the two largest, which no larger freed size can serve;
    // each block is filled with its own number and read back once all are
    // taken.
    const std::array<std::size_t, 8> sizes{16, 48, 100, 208, 300, 400, 496, 512};
    struct taken {
      char* p;
      std::size_t size;
      char mark;
    };
    std::vector<taken> blocks;
    std::size_t from_freed = 0;
    for (std::size_t i = 0; i < 200000 && from_freed < 2000; ++i) {
      const std::size_t size = sizes[i % sizes.size()];
      auto* p = static_cast<char*>(detail::pool_take(size));
      const char mark = static_cast<char>('a' + i % 26);
      std::fill(p, p + size, mark);
      if (inside_freed(p)) ++from_freed;
      blocks.push_back({p, size, mark});
    }
    EXPECT_EQ(from_freed, 2000u);
    for (const taken& b : blocks)
      EXPECT_TRUE(std::all_of(b.p, b.p + b.size, [&](char c) { return c == b.mark; }));
    for (const taken& b : blocks) detail::pool_give(b.p, b.size);
  }).join();
#endif
}

// A chunk of the line store goes back to the general allocator once every
// block cut from it is freed, on whichever thread, and not before; the
// block cut last, given back at once, is cut again; the thread's own chunk
// goes once the thread ends and its blocks are gone. Each block is filled
// with its own mark and read back, so that blocks that overlap show.
TEST(Records, StoreChunksGoBackOnceTheirBlocksAreFreed) {
#if ZELVAR_RECORD_POOL
  const std::size_t before = detail::store_chunks_held();
  struct taken {
    char* p;
    std::size_t size;
    char mark;
  };
  std::vector<taken> blocks;
  const auto intact = [](const taken& b) { return std::all_of(b.p, b.p + b.size, [&](char c) { return c == b.mark; }); };
  // The blocks cut until a second chunk is taken; the last is its first.
  std::size_t in_first = 0;
  std::thread([&] {
    const std::array<std::size_t, 3> sizes{200, 408, 1000};
    for (std::size_t i = 0; detail::store_chunks_held() < before + 2; ++i) {
      ASSERT_LT(i, 1000u);
      const std::size_t size = sizes[i % sizes.size()];
      auto* p = static_cast<char*>(detail::store_take(size));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % detail::store_step, 0u);
      const char mark = static_cast<char>('a' + i % 26);
      std::fill(p, p + size, mark);
      blocks.push_back({p, size, mark});
    }
    in_first = blocks.size() - 1;
    ASSERT_GT(in_first, 2u);
    // Two chunks now: the first full, the second the thread's own.
    EXPECT_EQ(detail::store_chunks_held(), before + 2);

    // The last block given back at once is cut again; one behind it is not.
    const taken last = blocks.back();
    detail::store_give(last.p, last.size);
    EXPECT_EQ(detail::store_take(last.size), last.p);
    auto* later = static_cast<char*>(detail::store_take(last.size));
    std::fill(later, later + last.size, '#');
    detail::store_give(last.p, last.size);
    auto* again = static_cast<char*>(detail::store_take(last.size));
    EXPECT_NE(again, last.p);
    std::fill(again, again + last.size, '$');
    blocks.back() = {later, last.size, '#'};
    blocks.push_back({again, last.size, '$'});

    // The full chunk's blocks freed, the middle first and its first last.
    std::vector<taken> first(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(in_first));
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(in_first));
    std::rotate(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(first.size() / 2), first.end());
    for (std::size_t i = 0; i + 1 < first.size(); ++i) {
      EXPECT_TRUE(intact(first[i]));
      detail::store_give(first[i].p, first[i].size);
    }
    EXPECT_EQ(detail::store_chunks_held(), before + 2);
    detail::store_give(first.back().p, first.back().size);
    EXPECT_EQ(detail::store_chunks_held(), before + 1);
    for (const taken& b : blocks) EXPECT_TRUE(intact(b));
  }).join();
  // The thread has ended; its chunk stays while its blocks are held, and
  // goes with the last of them, freed here.
  EXPECT_EQ(detail::store_chunks_held(), before + 1);
  for (const taken& b : blocks) detail::store_give(b.p, b.size);
  EXPECT_EQ(detail::store_chunks_held(), before);
#endif
}

}  // namespace
}  // namespace zelvar
