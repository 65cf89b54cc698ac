// The engine over real small documents, with doubles for the layout stages
// that are still to come: a paginator whose target pages move for a number
// of passes, a script host whose post-layout function changes the document,
// and a painter that paints empty pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "base/thread_pool.h"
#include "engine/engine.h"
#include "log/lock.h"
#include "pack/wire/wire.h"
#include "paint/painter.h"
#include "resource/replay.h"
#include "support/kept_log.h"
#include "support/scratch.h"

namespace zelvar::engine {
namespace {

namespace targets = prepack::targets;

// A log at debug level whose lines land in a file the test reads back.
struct file_kept_log {
  // The path is built from dir, so dir has to stay declared first. Members are destroyed in
  // reverse order, so the log handle goes before the folder object it writes under.
  test::scratch_dir dir;
  std::string path = (dir.path / "log.txt").string();
  log::log handle;
  // Opens the log file under a new lock and sends nothing to standard error. A file that cannot be
  // opened throws, so a test stops at set-up instead of checking an empty text later. The
  // verbosity is debug because some tests count lines such as "debug: pack".
  explicit file_kept_log(log::fail_opts fail = {}) {
    auto file = log::file_log::open_file_log(path, log::lock::new_lock());
    if (!file) throw std::runtime_error(file.message());
    handle = log::new_log(fail, log::verbosity{log::verbosity_base::debug, {}}, *file, log::no_stderr_log{});
  }
  // Reads the file afresh at each call, so a check sees what was logged up to that moment; nothing
  // is kept between calls.
  std::string text() const {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts occurrences of a text, not lines. The next search starts one character after the last
  // match, so overlapping matches count too: "aa" is found twice in "aaa". Matching is by case and
  // by substring, so a short text also counts inside longer messages.
  int count(const std::string& what) const {
    const std::string t = text();
    int n = 0;
    for (auto at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  }
  // Whether the texts appear in this order.
  bool in_order(const std::vector<std::string>& texts) const {
    // The search for a text starts where the previous one was found, not behind it. Listing the
    // same text twice therefore does not ask for two occurrences; use count for that.
    const std::string t = text();
    std::size_t at = 0;
    for (const auto& what : texts) {
      at = t.find(what, at);
      if (at == std::string::npos) return false;
    }
    return true;
  }
};

// Puts a stage table in for one test and restores the previous one.
struct stage_doubles {
  // set_job_stages hands back the table it replaces, which is kept here for the destructor. Two of
  // these may be nested in one scope: the later one is destroyed first, so the tables come back in
  // the right order.
  stages previous;
  explicit stage_doubles(stages s) : previous(set_job_stages(std::move(s))) {}
  ~stage_doubles() { set_job_stages(std::move(previous)); }
};

// The one target the paginators below move. They store its page under this key, and the tests look
// it up under the same key in the finished layout.
const targets::target_name heading{targets::target_element{targets::target_docname_canon_path{"/a.html"}, "h"}};

// A paginator that lays out one page per document and puts the heading on
// page `pass` for the first `moving` passes, then keeps it there.
struct moving_paginator {
  // With moving = 2 the passes put the heading on pages 1, 2, 3, 3: the fourth pass is the first
  // to repeat its predecessor.
  int moving = 0;
  // Shared because the paginator is copied into the stage table's std::function. The test's own
  // object and that copy then count into the same int, and the const call operator can still raise
  // it.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  // Has to be set before the paginator is handed to with_paginator, which takes a copy. A throwing
  // call leaves before the count is raised.
  bool throws = false;
  pass_result operator()(pass_input in) const {
    if (throws) throw std::runtime_error("pack_docs: layout broke");
    const int pass = ++*calls;
    pass_result r;
    // At least one page even without documents, since several tests call layout_documents with an
    // empty list.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, in.documents.size()); ++i)
      r.pages.push_back(pack::annotated_packed_page{pack::plain_page(595, 842), {}});
    targets::page_num page;
    // The page follows the number of calls, not the table passed in, so the heading moves whatever
    // the engine does with earlier results. Once pass exceeds moving the minimum stays at moving +
    // 1.
    page.pdf_page_num = std::min(pass, moving + 1);
    r.target_pages.tpn[heading] = targets::target_page_num{page, 0, std::nullopt};
    // Only targets named here are compared between passes. Without this line the heading could
    // move and the engine would still treat the references as settled.
    r.targets_that_matter = {heading};
    r.page_totals = {static_cast<std::int64_t>(r.pages.size())};
    // The cache travels from pass to pass through the input and the result, so the double hands it
    // on as it came.
    r.image_cache = std::move(in.image_cache);
    return r;
  }
};

class blank_painter final : public writepdf::page_painter {
 public:
  // Returns an empty painted page and leaves the buffer and graphics state untouched. The writer
  // can then produce a complete file from pages that no layout stage filled.
  result<writepdf::painted_page> paint_page(const writepdf::write_page_info&, pdf::ref, const pack::packed_page&,
                                            std::int64_t, bool, pdf::buffer_t&, pdf::content::gs&,
                                            pdf::pdf_writer&) override {
    return writepdf::painted_page{};
  }
  void write_page_resources(const writepdf::write_page_info&, pdf::pdf_writer&) override {}
};

// Sets just the paginator and the painter; the margin-box refresh and the script host stay as a
// default stages value has them. Tests that need those set them on the result. The painter stage
// is a factory, so each call to it makes a new painter.
stages with_paginator(std::function<pass_result(pass_input)> p) {
  stages s;
  s.pack_docs = std::move(p);
  s.page_painter = [](const fonts::fonts&) { return std::make_unique<blank_painter>(); };
  return s;
}

// Binary mode keeps the PDF's bytes as written. A file that cannot be opened gives an empty
// string, not an error, so a test that compares two results also has to check their size.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

job::input_doc input_file(const std::string& path) {
  return job::input_doc_with_defaults(resource::locator::parse_absolute("file://" + path));
}

struct fixture {
  // Declared before loader, whose initialiser uses the log's handle. The constructor bodies run
  // after the member initialisers, so start() finds both ready.
  file_kept_log log;
  explicit fixture(log::fail_opts fail) : log(fail) { start(); }
  test::scratch_dir dir;
  resource::loader::loader loader = test::make_loader(log.handle);
  engine_options options;
  // Optional because the engine is made in start(), after the other members, and making it can
  // fail.
  std::optional<engine> e;
  fixture() { start(); }
  void start() {
    // Leaves the fonts installed on the machine out, so that results do not depend on where the
    // test runs.
    options.system_fonts = use_system_fonts_opt::dont_use_system_fonts;
    auto made = new_engine(log.handle, loader, options, std::nullopt);
    // Throwing here ends the constructor, and the destructor of a half-made fixture does not run.
    // That is what lets the destructor dereference e without a check.
    if (!made) throw std::runtime_error(made.message());
    e.emplace(std::move(made).value());
  }
  // Runs before the members are destroyed, so the log and the loader still exist while the engine
  // is freed.
  ~fixture() { free_engine(*e); }
  // The inputs keep the order of files. An empty list is allowed and gives a job without inputs,
  // to which a test can add its own, as the standard input test does.
  job::job job_for(const std::vector<std::string>& files, job::output_dest dest) const {
    job::job j;
    for (const auto& f : files) j.input_documents.push_back(input_file(f));
    j.output_dest = std::move(dest);
    j.pdf_options = metadata::default_pdf_options();
    return j;
  }
  // Makes a pool for this run alone and ends it on return, so runs on the same fixture share the
  // engine but no threads.
  job_result run(const job::job& j, job_results after = job_results::freed) {
    thread_pool::thread_pool pool;
    return run_job(log.handle, *e, pool, j, after);
  }
};

job::output_dest file_dest(const std::string& path) { return job::file{virtual_path::physical_path{path}}; }

// The bound is ten passes, and the cases stand on both sides of it. With moving = 8 the heading
// reaches page 9 in pass 9 and stays there in pass 10, which is just in time and gives no warning.
// With moving = 9 it reaches page 10 only in pass 10, so nothing has shown it to be settled and
// the warning is due.
TEST(CrossReferences, PassesRepeatWhileTargetsMoveUpToTheBound) {
  struct pass_case {
    int moving;  // passes in which the heading's page moves
    int passes;
    bool warned;
  };
  // The first pass always finds the heading new, so it takes one more.
  for (const pass_case c : {pass_case{0, 2, false}, pass_case{2, 4, false}, pass_case{8, 10, false},
                            pass_case{9, 10, true}, pass_case{1000, 10, true}}) {
    SCOPED_TRACE(c.moving);
    file_kept_log g;
    const auto loader = test::make_loader(g.handle);
    moving_paginator p{c.moving};
    stage_doubles doubles(with_paginator(p));
    const layout l = layout_documents(g.handle, loader, fonts::fonts{g.handle, loader, nullptr, nullptr, nullptr, nullptr},
                                      metadata::default_pdf_options(), {}, {}, images::init_images({}));
    EXPECT_EQ(*p.calls, c.passes);
    // The status line announces a repeat, so the first pass has none: four passes give three
    // lines.
    EXPECT_EQ(g.count("Resolving cross-references..."), c.passes - 1);
    EXPECT_EQ(g.count("cross-references did not settle after 10 passes"), c.warned ? 1 : 0);
    // The last layout is the one kept.
    EXPECT_EQ(l.pass.target_pages.tpn.at(heading).page_num.pdf_page_num, std::min(c.passes, c.moving + 1));
    EXPECT_EQ(l.pages.size(), 1u);
  }
}

// A paginator that puts the heading on page `next[p]` when the table it
// reads has it on page p, and on page 1 when the table lacks it.
struct cycling_paginator {
  // Has to hold an entry for each page the heading can reach, because it is read with at(), which
  // throws on a missing key.
  std::map<std::int64_t, std::int64_t> next;
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  // The result depends on the table read and on nothing else, so a table seen before leads to the
  // same pages again. With {1→2, 2→3, 3→2} the passes give 1, 2, 3, 2, 3 and so on.
  pass_result operator()(pass_input in) const {
    ++*calls;
    const auto read = in.target_pages.tpn.find(heading);
    targets::page_num page;
    page.pdf_page_num = read == in.target_pages.tpn.end() ? 1 : next.at(read->second.page_num.pdf_page_num);
    pass_result r;
    r.pages.push_back(pack::annotated_packed_page{pack::plain_page(595, 842), {}});
    r.target_pages.tpn[heading] = targets::target_page_num{page, 0, std::nullopt};
    r.targets_that_matter = {heading};
    r.page_totals = {1};
    r.image_cache = std::move(in.image_cache);
    return r;
  }
};

// The same paginator is run twice per case: once with a preparer, where a repeating layout may
// stop early, and once without, where it runs to the bound. Both must leave the heading on the
// same page, so stopping early saves passes without changing the result.
TEST(CrossReferences, PassesThatGoRoundStopAtThePassThatRepeatsTheOneAtTheBound) {
  struct round_case {
    const char* pages;  // the heading's, pass by pass
    std::map<std::int64_t, std::int64_t> next;
    int passes;
    int round;
  };
  // Each round is seen where a pass ends as an earlier one did; layout
  // goes on to the first pass that ends as pass 10 would. Documents laid
  // out again as they are carry more than the table from pass to pass,
  // and go on to the bound.
  for (const round_case& c : {
           // Take the row with a round of four. Ten passes would give 1 2 3 4 1 2 3 4 1 2, ending
           // on page 2. Pass 5 is the first to repeat an earlier one, but it ends on page 1, so
           // one more pass is made and layout stops at pass 6. In the last row the repeat shows at
           // pass 8 on page 3, and page 5 comes round again only at pass 10 itself.
           round_case{"1 2 1 2", {{1, 2}, {2, 1}}, 4, 2},
           round_case{"1 2 3 1", {{1, 2}, {2, 3}, {3, 1}}, 4, 3},
           round_case{"1 2 3 4 1 2", {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, 6, 4},
           round_case{"1 2 3 2, the first pass not in the round", {{1, 2}, {2, 3}, {3, 2}}, 4, 2},
           round_case{"1 2 3 4 5 6 7 3 4 5, the round first seen two passes before the bound",
                      {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 3}},
                      10,
                      5},
       }) {
    SCOPED_TRACE(c.pages);
    file_kept_log g;
    const auto loader = test::make_loader(g.handle);
    cycling_paginator p{c.next};
    stage_doubles doubles(with_paginator(p));
    // Passing any preparer is what lets layout stop at a repeat. This one returns no documents and
    // gives the image cache straight back, which is enough because the paginator ignores the
    // documents.
    const document_preparer again = [](images::images cache) {
      return std::pair{prepack::pack_documents(), std::move(cache)};
    };
    const layout l = layout_documents(g.handle, loader, fonts::fonts{g.handle, loader, nullptr, nullptr, nullptr, nullptr},
                                      metadata::default_pdf_options(), {}, {}, images::init_images({}), again);
    EXPECT_EQ(*p.calls, c.passes);
    EXPECT_EQ(g.count("Resolving cross-references..."), c.passes - 1);
    EXPECT_EQ(g.count("cross-references did not settle: layout repeats itself every " + std::to_string(c.round) +
                      " passes"),
              1)
        << g.text();
    // Works out the expected page without the engine: the first pass gives page 1, and each later
    // pass up to the bound takes one step through the map.
    std::int64_t at_bound = 1;
    for (int pass = 2; pass <= max_reference_passes; ++pass) at_bound = c.next.at(at_bound);
    EXPECT_EQ(l.pass.target_pages.tpn.at(heading).page_num.pdf_page_num, at_bound);
    // A new paginator, and so a new count; the first one's calls do not mix into the check below.
    cycling_paginator as_they_are{c.next};
    stage_doubles same_documents(with_paginator(as_they_are));
    const layout bound = layout_documents(g.handle, loader,
                                          fonts::fonts{g.handle, loader, nullptr, nullptr, nullptr, nullptr},
                                          metadata::default_pdf_options(), {}, {}, images::init_images({}));
    EXPECT_EQ(*as_they_are.calls, max_reference_passes);
    EXPECT_EQ(bound.pass.target_pages.tpn.at(heading).page_num.pdf_page_num, at_bound);
  }
}

TEST(CrossReferences, OnlyPassesAfterTheFirstLayOutDocumentsPreparedAgain) {
  for (const bool can_prepare : {true, false}) {
    SCOPED_TRACE(can_prepare);
    file_kept_log g;
    const auto loader = test::make_loader(g.handle);
    // Shared by the paginator and the preparer, both of which are copied into function objects, so
    // that one list records their calls in true order.
    auto events = std::make_shared<std::vector<std::string>>();
    // Moving for two passes gives four in all, on pages 1, 2, 3, 3, which leaves three repeats to
    // look at.
    moving_paginator moving{2};
    stages s = with_paginator(moving);
    // Wraps the paginator to note how many documents it was given before passing the input on. The
    // count must be read before the input is moved away.
    s.pack_docs = [moving, events](pass_input in) {
      events->push_back("pack " + std::to_string(in.documents.size()));
      return moving(std::move(in));
    };
    stage_doubles doubles(std::move(s));
    // The preparer makes two documents of the one first prepared, so that
    // each pass shows which it was given.
    document_preparer again;
    // Left empty in the other case, which tells layout to use the first documents for the later
    // passes as well.
    if (can_prepare)
      again = [events](images::images cache) {
        events->push_back("prepare");
        return std::pair{prepack::pack_documents(2), std::move(cache)};
      };
    layout_documents(g.handle, loader, fonts::fonts{g.handle, loader, nullptr, nullptr, nullptr, nullptr},
                     metadata::default_pdf_options(), prepack::pack_documents(1), {}, images::init_images({}), again);
    const std::vector<std::string> expected =
        can_prepare ? std::vector<std::string>{"pack 1", "prepare", "pack 2", "prepare", "pack 2", "prepare", "pack 2"}
                    : std::vector<std::string>{"pack 1", "pack 1", "pack 1", "pack 1"};
    EXPECT_EQ(*events, expected);
  }
}

// The PDF with the parts that name the moment of writing blanked.
std::string without_dates(std::string pdf) {
  for (const char* pattern : {R"(/ID\s*\[\s*<[0-9A-Fa-f]+>\s*<[0-9A-Fa-f]+>\s*\])", R"(\(D:[0-9Z+\-']*\))",
                              R"(uuid:[0-9a-fA-F-]+)", R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)?)"})
    pdf = std::regex_replace(pdf, std::regex(pattern), "-");
  return pdf;
}

// The real layout, margin-box and painting stages.
stages real_stages() {
  pack::wire::install_stages();
  stages s;
  s.pack_docs = paginate;
  s.refresh_margin_boxes = refresh_margin_boxes;
  s.page_painter = writepdf::painter::make_page_painter;
  return s;
}

// The real layout stages over a document whose contents show the pages of
// later headings: its second pass lays out documents prepared again, and
// gives the PDF that laying out the first preparation again gives.
TEST(CrossReferences, DocumentsPreparedAgainLayOutAsTheFirstPreparation) {
  fixture f;
  // Each link prints the page number of its heading. The first pass cannot know those pages, as
  // the list comes before the headings, so the text of the list changes in the second pass. The
  // forced break puts each heading on a new page.
  std::string html = "<!DOCTYPE html><style>a::after { content: ' ' target-counter(attr(href), page) }"
                     "h2 { break-before: page }</style><ol>";
  for (int i = 1; i <= 6; ++i) html += "<li><a href='#h" + std::to_string(i) + "'>" + std::to_string(i) + "</a>";
  html += "</ol>";
  // The runs of letters grow from 300 to 1800, so the six sections are not copies of one another.
  for (int i = 1; i <= 6; ++i)
    html += "<h2 id=h" + std::to_string(i) + ">Heading</h2>" + std::string(static_cast<std::size_t>(i) * 300, 'x') +
            " <p>text";
  const std::string path = f.dir.write("toc.html", html);
  stage_doubles doubles(real_stages());
  thread_pool::thread_pool pool;
  // Takes the job through its three steps by hand instead of calling run_job, because the preparer
  // has to be removed between loading and converting.
  auto convert_and_write = [&](bool prepare_again, const std::string& name) {
    const job::job j = f.job_for({path}, file_dest((f.dir.path / name).string()));
    auto inputs = load_and_prepare(f.log.handle, f.loader, f.e->fonts, j);
    EXPECT_TRUE(inputs && inputs->prepare_again);
    // An empty function makes the later passes lay out the first preparation again, which is the
    // result to compare with.
    if (!prepare_again) inputs->prepare_again = {};
    const write_outputs_info info = convert(f.log.handle, f.loader, f.e->fonts, std::move(*inputs));
    EXPECT_TRUE(write_outputs(f.log.handle, f.loader, f.e->fonts, pool, info, j));
    return without_dates(slurp((f.dir.path / name).string()));
  };
  const std::string again = convert_and_write(true, "again.pdf");
  const std::string whole = convert_and_write(false, "whole.pdf");
  // Two passes for each of the two conversions. The newline in the text keeps longer messages that
  // merely start with "pack" from being counted.
  EXPECT_EQ(f.log.count("debug: pack\n"), 4) << f.log.text();
  // Guards the comparison below: two files that were never written would both read as empty
  // strings and compare equal.
  EXPECT_GT(whole.size(), 1000u);
  EXPECT_TRUE(again == whole);
}

// A job whose results are kept until the process ends (the command line's
// one job) writes what a job that frees them writes, and fails as it does.
TEST(Job, ResultsKeptUntilExitWriteWhatFreedResultsWrite) {
  fixture f;
  const std::string html = f.dir.write("a.html", "<!DOCTYPE html><title>A</title><h1>Kept</h1><p>Hello <b>there</b>");
  stage_doubles doubles(real_stages());
  std::string written[2];
  for (const job_results after : {job_results::freed, job_results::kept_until_exit}) {
    // 0 for freed results and 1 for kept ones; it selects the slot in written and keeps the two
    // output names apart.
    const auto ix = static_cast<std::size_t>(after == job_results::kept_until_exit);
    SCOPED_TRACE(ix);
    const std::string out = (f.dir.path / ("out" + std::to_string(ix) + ".pdf")).string();
    EXPECT_EQ(f.run(f.job_for({html}, file_dest(out)), after), job_result::job_done);
    written[ix] = without_dates(slurp(out));
    // A missing input leaves no results to keep; an output that cannot be
    // written fails after they are made.
    const std::string missing = (f.dir.path / "missing.html").string();
    const std::string unwritable = (f.dir.path / "no-dir" / "out.pdf").string();
    // The first pair fails while loading, with a good input ahead of the missing one. The second
    // loads and lays out, and fails only on opening its output, whose folder does not exist.
    const std::pair<std::vector<std::string>, std::string> failing[] = {{{html, missing}, out + ".no"},
                                                                        {{html}, unwritable}};
    for (const auto& [inputs, dest] : failing) {
      EXPECT_EQ(f.run(f.job_for(inputs, file_dest(dest)), after), job_result::job_errored) << dest;
      EXPECT_FALSE(std::filesystem::exists(dest)) << dest;
    }
  }
  // Two empty strings would pass the comparison below, so the size is checked first.
  EXPECT_GT(written[0].size(), 500u);
  EXPECT_TRUE(written[0] == written[1]);
}

TEST(CrossReferences, PageTotalsRepeatOnlyWhenContentUsedThem) {
  // One result is changed step by step, so the order of the checks matters. At first neither flag
  // is set, and a total going from 1 to 3 does not count as a move.
  pass_result after;
  after.page_totals = {3};
  EXPECT_FALSE(references_moved(targets::empty_target_page_nums(), {1}, after));
  after.used_page_totals = true;
  EXPECT_TRUE(references_moved(targets::empty_target_page_nums(), {1}, after));
  EXPECT_TRUE(body_references_moved(targets::empty_target_page_nums(), {1}, after));
  EXPECT_FALSE(references_moved(targets::empty_target_page_nums(), {3}, after));
  // Totals shown only in margin boxes move the margin boxes, not the body.
  after.used_page_totals = false;
  after.margin_boxes_used_page_totals = true;
  EXPECT_TRUE(references_moved(targets::empty_target_page_nums(), {1}, after));
  EXPECT_FALSE(body_references_moved(targets::empty_target_page_nums(), {1}, after));
  EXPECT_FALSE(references_moved(targets::empty_target_page_nums(), {3}, after));
  // A target that moved but that no content shows does not count.
  after.target_pages.tpn[heading] = targets::target_page_num{};
  // The totals are equal and targets_that_matter is still empty, so the new table entry alone must
  // not ask for another pass.
  EXPECT_FALSE(references_moved(targets::empty_target_page_nums(), {3}, after));
}

// A paginator that lays out three pages whatever the totals it starts
// from, and says where content showed the totals.
struct totals_paginator {
  // The test fills this aggregate by position, so the order of the two flags must stay as it is.
  bool body_uses = false;
  bool margins_use = true;
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  // Sets no targets, which leaves the page totals as the only reason for another pass. The total
  // is 3 each time, so a second pass finds nothing moved.
  pass_result operator()(pass_input in) const {
    ++*calls;
    pass_result r;
    for (int i = 0; i < 3; ++i) r.pages.push_back(pack::annotated_packed_page{pack::plain_page(595, 842), {}});
    r.used_page_totals = body_uses;
    r.margin_boxes_used_page_totals = margins_use;
    r.page_totals = {3};
    r.image_cache = std::move(in.image_cache);
    return r;
  }
};

// Layout starts from an assumed total of one page and the first pass finds three, so the totals
// are wrong in each case. What differs is where they were shown, which decides between a cheap
// refresh of the margin boxes and a full second pass.
TEST(CrossReferences, TotalsShownOnlyInMarginBoxesRefreshThemInsteadOfLayingOutAgain) {
  struct refresh_case {
    const char* what;
    bool body_uses, margins_use, refresh_works;
    int packs, refreshes;
  };
  for (const refresh_case c : {
           refresh_case{"margin boxes only", false, true, true, 1, 1},
           // A refresh that cannot reproduce the pages leaves a full pass.
           refresh_case{"refresh refused", false, true, false, 2, 1},
           // Totals shown in the body may move the body: no refresh is tried.
           refresh_case{"body and margin boxes", true, true, true, 2, 0},
           refresh_case{"body only", true, false, true, 2, 0},
       }) {
    SCOPED_TRACE(c.what);
    file_kept_log g;
    const auto loader = test::make_loader(g.handle);
    totals_paginator p{c.body_uses, c.margins_use};
    auto refreshes = std::make_shared<int>(0);
    stages s;
    s.pack_docs = p;
    // Captures the case by reference, which holds because the stage table is put back before the
    // loop moves on to the next case. The check inside shows that the stage is given the totals
    // the pass started from, not those it found.
    s.refresh_margin_boxes = [&c, refreshes](pass_result& pass, const std::vector<std::int64_t>& before) {
      ++*refreshes;
      EXPECT_EQ(before, (std::vector<std::int64_t>{1}));
      // A refusal leaves the pages alone, and layout then has to run the paginator a second time.
      if (!c.refresh_works) return false;
      pass.pages.back().page.scaled = 2.0;  // marks the pages as refreshed
      return true;
    };
    stage_doubles doubles(std::move(s));
    const layout l = layout_documents(g.handle, loader, fonts::fonts{g.handle, loader, nullptr, nullptr, nullptr, nullptr},
                                      metadata::default_pdf_options(), {}, {}, images::init_images({}));
    EXPECT_EQ(*p.calls, c.packs);
    EXPECT_EQ(*refreshes, c.refreshes);
    // A refresh is no paginator run ("pack" is logged per run), but the
    // status is the same however the references are resolved.
    EXPECT_EQ(g.count("debug: pack\n"), c.packs) << g.text();
    EXPECT_EQ(g.count("Resolving cross-references..."), 1);
    EXPECT_EQ(g.count("margin boxes made again"), c.refresh_works && c.refreshes ? 1 : 0);
    EXPECT_EQ(l.pages.size(), 3u);
    EXPECT_EQ(l.pages.back().first.scaled.has_value(), c.refresh_works && c.refreshes);
    // The writer's pages are all the final layout keeps of them.
    EXPECT_TRUE(l.pass.pages.empty());
    EXPECT_EQ(l.pass.redos, nullptr);
  }
}

TEST(Job, ConvertsThroughTheStagesAndReplacesTheTargetOnlyWhenDone) {
  fixture f;
  const std::string html = f.dir.write("a.html", "<!DOCTYPE html><title>A</title><p id=h>Hello</p>");
  const std::string out = (f.dir.path / "out.pdf").string();
  // The heading is on page 1, then 2, then 2 again, so the run has repeats and the log has the
  // cross-reference line looked for below.
  moving_paginator p{1};
  stage_doubles doubles(with_paginator(p));
  EXPECT_EQ(f.run(f.job_for({html}, file_dest(out))), job_result::job_done);
  const std::string pdf = slurp(out);
  // Searching backwards from position 0 can match only at the start, so this checks that the file
  // begins with the PDF header.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  EXPECT_TRUE(f.log.in_order({"Loading document...", "loading HTML5 input: ", "Applying style sheets...",
                              "Preparing document...", "Converting document...", "Resolving cross-references...",
                              "writing PDF to file: " + out}));
  // Nothing but the target is left in the folder: the temporary file went.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(f.dir.path)) ++files;
  // The input and the output. The log is not among them, as it lives in a scratch folder of its
  // own.
  EXPECT_EQ(files, 2);
}

// Covers failures at different points: while loading, during layout, at the fail-safe check and on
// opening the output. Where the target's folder exists, a file is put there first, so the test can
// tell a target left alone from one emptied or replaced.
TEST(Job, FailuresWriteNothingAndLeaveTheTargetAsItWas) {
  struct failure_case {
    std::string name;
    bool missing_input = false;
    bool throwing_layout = false;
    bool fail_safe = false;
    bool missing_folder = false;
    std::vector<std::string> messages;
  };
  const std::vector<failure_case> cases = {
      {"second input missing", true, false, false, false,
       {"missing.html: error: could not load input file", "failed to load all input documents"}},
      {"layout throws", false, true, false, false, {"pack_docs: layout broke"}},
      {"fail-safe status set", false, false, true, false, {"not generating PDF due to fail-safe option"}},
      {"output folder missing", false, false, false, true, {"error opening output file: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture f;
    const std::string a = f.dir.write("a.html", "<p>A</p>");
    std::vector<std::string> inputs{a};
    if (c.missing_input) inputs.push_back((f.dir.path / "missing.html").string());
    const std::string out = c.missing_folder ? (f.dir.path / "no" / "out.pdf").string()
                                             : f.dir.write("out.pdf", "earlier file");
    moving_paginator p{0};
    // Set before with_paginator copies p; a later change would not reach the copy in the stage
    // table.
    p.throws = c.throwing_layout;
    stage_doubles doubles(with_paginator(p));
    // The status is set before the job starts, so even a job that meets no error of its own must
    // end without a PDF.
    if (c.fail_safe) log::set_fail_status(f.log.handle, true);
    EXPECT_EQ(f.run(f.job_for(inputs, file_dest(out))), job_result::job_errored);
    for (const auto& m : c.messages) EXPECT_EQ(f.log.count(m), 1) << m << "\n" << f.log.text();
    if (c.missing_folder) {
      EXPECT_NE(f.log.text().find(out + ": error: error opening output file: "), std::string::npos) << f.log.text();
      EXPECT_FALSE(std::filesystem::exists(out));
    } else {
      EXPECT_EQ(slurp(out), "earlier file");
    }
    if (c.missing_input) {
      // Loading failed, so the job must stop before layout although the first input was good.
      EXPECT_EQ(*p.calls, 0);
    }
  }
}

TEST(Job, WithoutAPaginatorTheJobStopsAfterPreparing) {
  fixture f;
  const std::string a = f.dir.write("a.html", "<p>A</p>");
  // A default table has no paginator. The job still loads and prepares its input, and only then
  // reports that it cannot go on.
  stage_doubles doubles{stages{}};
  EXPECT_EQ(f.run(f.job_for({a}, file_dest((f.dir.path / "out.pdf").string()))), job_result::job_errored);
  EXPECT_TRUE(f.log.in_order({"Preparing document...", "pagination is not built yet"}));
  EXPECT_FALSE(std::filesystem::exists(f.dir.path / "out.pdf"));
}

TEST(Job, AReplayedJobCannotReadStandardInputAgain) {
  fixture f;
  // Set on the finished engine, so the loader was made in the usual way and only the job run below
  // counts as a replay.
  f.e->loader.loader_replay_options = resource::replay::replay_load{f.dir.path.string()};
  moving_paginator p{0};
  stage_doubles doubles(with_paginator(p));
  job::job j = f.job_for({}, job::none{});
  // Added by hand because job_for makes inputs from file paths only. The job is expected to fail
  // while loading, so the paginator's count stays at 0.
  j.input_documents.push_back(job::input_doc_with_defaults(job::stdin_{}));
  EXPECT_EQ(f.run(j), job_result::job_errored);
  EXPECT_EQ(f.log.count("engine.process_document: Load"), 1) << f.log.text();
  EXPECT_EQ(*p.calls, 0);
}

// A script host whose post-layout function marks every document changed
// and registers itself again, or changes nothing.
struct changing_host final : script_host {
  // Filled by the test once the documents are prepared and before convert starts, since the
  // post-layout function runs inside convert.
  std::vector<dom::document_ref> docs;
  bool changes = true;
  int runs = 0;
  // Starts at a value no page count can have, so a host that was never told of completion is not
  // mistaken for one told of a real count.
  std::int64_t completed_with = -1;
  bool run_post_layout_func(std::int64_t) override {
    ++runs;
    if (changes)
      for (const auto& d : docs) dom::set_changed(d);
    return true;
  }
  void complete(std::int64_t pages) override { completed_with = pages; }
};

TEST(PostLayout, PassesRepeatWhileScriptsChangeTheDocumentUpToMaxPasses) {
  struct passes_case {
    std::optional<int> max_passes;
    bool changes;
    int layouts;
    std::vector<std::string> lines;
  };
  const std::vector<passes_case> cases = {
      {3, true, 3,
       {"Repeating layout (pass 2)...", "Repeating layout (pass 3)...",
        "maximum number of layout passes reached (3)"}},
      {1, true, 1, {"maximum number of layout passes reached (1)"}},
      {std::nullopt, false, 1, {"document unchanged; not repeating layout"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layouts);
    fixture f;
    const std::string a = f.dir.write("a.html", "<p>A</p>");
    job::job j = f.job_for({a}, job::none{});
    j.input_documents.front().input_options.doc_style_info.maybe_max_passes = c.max_passes;
    // Its count runs on across the repeated layouts, but with moving = 0 the heading stays on page
    // 1 however high it gets, so each layout needs the same two passes.
    moving_paginator p{0};
    auto host = std::make_shared<changing_host>();
    host->changes = c.changes;
    stages s = with_paginator(p);
    // Returns the same host at each call, so the test can read from its own pointer what the
    // engine told it.
    s.script_host_of = [host](const hostjs::opt_host_js&) { return host; };
    stage_doubles doubles(std::move(s));
    auto inputs = load_and_prepare(f.log.handle, f.loader, f.e->fonts, j);
    ASSERT_TRUE(inputs);
    // Has to come before convert, which takes the inputs by move.
    for (const auto& d : inputs->documents) host->docs.push_back(d.pack_doc);
    const write_outputs_info info = convert(f.log.handle, f.loader, f.e->fonts, std::move(*inputs));
    EXPECT_EQ(*p.calls, 2 * c.layouts);  // each layout finds the heading new once
    EXPECT_TRUE(f.log.in_order(c.lines)) << f.log.text();
    // The match is by case, so "not repeating layout" in the unchanged case is not counted.
    EXPECT_EQ(f.log.count("Repeating layout"), c.layouts - 1);
    // One document gives one page, and that final count is what the host must receive.
    EXPECT_EQ(host->completed_with, 1);
    EXPECT_EQ(info.document.pages_with_annots.size(), 1u);
  }
}

TEST(Tagging, TaggedOutputIsWrittenUntaggedAndAProfileNeedingTagsIsNotClaimed) {
  struct tagging_case {
    std::string profile;  // empty: none
    metadata::identify_pdf_profile identify;
    bool profile_error;
  };
  // PDF/UA-1 and PDF/A-1a require tags, so writing without them rules out claiming either.
  // PDF/A-1b does not, and may still be claimed although tagging was asked for.
  const std::vector<tagging_case> cases = {
      {"", metadata::identify_pdf_profile::may_identify_pdf_profile, false},
      {"PDF/UA-1", metadata::identify_pdf_profile::no_identify_pdf_profile, true},
      {"PDF/A-1a", metadata::identify_pdf_profile::no_identify_pdf_profile, true},
      {"PDF/A-1b", metadata::identify_pdf_profile::may_identify_pdf_profile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    log::fail_opts only_profile_errors;
    // Restricts failing to profile errors, so the fail status read below reflects the profile and
    // not the message about tagging, which appears in all four cases.
    only_profile_errors.fail_pdf_profile_error = true;
    fixture f(only_profile_errors);
    const std::string a = f.dir.write("a.html", "<p>A</p>");
    job::job j = f.job_for({a}, job::none{});
    j.pdf_options.pdf_tagged = metadata::tagged_pdf_option::tagged_pdf_yes;
    if (!c.profile.empty()) j.pdf_options.pdf_profile = *metadata::parse_pdf_profile(c.profile);
    stage_doubles doubles(with_paginator(moving_paginator{0}));
    auto inputs = load_and_prepare(f.log.handle, f.loader, f.e->fonts, j);
    ASSERT_TRUE(inputs);
    const write_outputs_info info = convert(f.log.handle, f.loader, f.e->fonts, std::move(*inputs));
    EXPECT_EQ(f.log.count("tagged PDF is not built yet: writing an untagged PDF"), 1);
    EXPECT_EQ(info.identify, c.identify);
    EXPECT_EQ(log::get_fail_status(f.log.handle), c.profile_error);
    // Without a profile the text searched for is just the prefix, so the expected 0 then means
    // that no profile at all was refused.
    EXPECT_EQ(f.log.count("not identifying as " + c.profile), c.profile_error ? 1 : 0);
  }
}

TEST(Loading, DoctypeComesFromTheExtensionElseTheContent) {
  struct sniff_case {
    std::string name;
    std::string content;
    doctype::doctype expected;
  };
  const std::string xml = "<?xml version='1.0'?><doc><p>x</p></doc>";
  const std::string html = "<!DOCTYPE html><p>x";
  // In the rows with a known extension the content is of the other type, so a result taken from
  // the content would fail. The upper-case ".XML" shows that case does not matter. Names without
  // an extension, and ".css", go by the content.
  const std::vector<sniff_case> cases = {
      {"a.xhtml", html, doctype::doctype::xml}, {"a.XML", html, doctype::doctype::xml},
      {"a.svg", html, doctype::doctype::xml},   {"a.html", xml, doctype::doctype::html5},
      {"noext", xml, doctype::doctype::xml},    {"noext2", html, doctype::doctype::html5},
      {"a.css", xml, doctype::doctype::xml},
  };
  file_kept_log g;
  const auto loader = test::make_loader(g.handle);
  test::scratch_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.content);
    EXPECT_EQ(sniff_doctype(g.handle, loader, resource::locator::parse_absolute("file://" + path)), c.expected);
  }
  // Without a locator there is neither a name nor content to go by, and HTML5 is the answer.
  EXPECT_EQ(sniff_doctype(g.handle, loader, std::nullopt), doctype::doctype::html5);
}

TEST(Loading, StandardInputIsReadWholePastTheFirstBuffer) {
  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::string data;
  // Makes 31,890 bytes in numbered paragraphs, so that a part lost, repeated or put in the wrong
  // place shows up in the comparison.
  for (int i = 0; i < 3000; ++i) data += "<p>" + std::to_string(i) + "</p>";
  std::fwrite(data.data(), 1, data.size(), in);
  // Goes back to the start; the stream also needs a repositioning between writing and reading.
  std::rewind(in);
  EXPECT_EQ(read_stdin(in).view(), data);
  std::fclose(in);
}

}  // namespace
}  // namespace zelvar::engine
