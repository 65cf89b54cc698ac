#include <gtest/gtest.h>

#include <cstdio>

#include "frame/options.h"

namespace zelvar::zelvar_main::options {
namespace {

resource::locator::locator cmd(const char* text) { return resource::locator::parse_command_line(text); }

option_table table_of(std::vector<std::string> args) {
  auto parsed = parse_arguments(args);
  if (!parsed) ADD_FAILURE() << parsed.message();
  return parsed ? parsed->table : option_table{};
}

TEST(OutputPath, BesideTheInput) {
  const std::vector<std::pair<std::string_view, std::string_view>> rows = {
      {"doc.html", "doc.pdf"},
      {"doc.pdf", "doc.pdf.pdf"},
      {"README", "README.pdf"},
      {"name.", "name.pdf"},
      {".hidden", "hidden.pdf"},
      {"", ".pdf"},
      {"a.b.html", "a.b.pdf"},
      // The name stays in the input's directory.
      {"my.dir/file", "my.dir/file.pdf"},
      {"./doc", "./doc.pdf"},
      {"../x/doc.htm", "../x/doc.pdf"},
      {"dir/.hidden", "dir/hidden.pdf"},
      {"/abs/doc.xhtml", "/abs/doc.pdf"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(output_path_for_input(in), out) << in;
}

TEST(MakeMetadata, FromOptions) {
  auto m = make_metadata(table_of({"--pdf-title=T", "--pdf-author", "A", "--pdf-keywords=x, y,,z"}));
  EXPECT_EQ(m.title, "T");
  EXPECT_EQ(m.author, "A");
  EXPECT_FALSE(m.subject);
  EXPECT_EQ(m.keywords, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(make_metadata(option_table{}), metadata::empty_metadata());
}

TEST(MakePdfOptions, DefaultsMatchTheRecord) {
  EXPECT_EQ(make_pdf_options(option_table{}), metadata::default_pdf_options());
}

TEST(MakePdfOptions, Encryption) {
  using pdf::permit;
  auto p = make_pdf_options(table_of({"--user-password=u"}));
  EXPECT_TRUE(p.encrypt);
  EXPECT_EQ(p.encrypt_info.user_password, "u");
  EXPECT_EQ(p.encrypt_info.permissions, pdf::permissions{});

  p = make_pdf_options(table_of({"--disallow-copy", "--key-bits=40"}));
  EXPECT_TRUE(p.encrypt);
  EXPECT_EQ(p.encrypt_info.key_bits, pdf::key_bits::key_bits_40);
  EXPECT_EQ(p.encrypt_info.permissions.can_copy, permit::disallowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_copy_for_accessibility, permit::disallowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_assemble, permit::allowed);

  p = make_pdf_options(table_of({"--disallow-copy", "--allow-copy-for-accessibility",
                                 "--disallow-modify", "--disallow-print"}));
  EXPECT_EQ(p.encrypt_info.permissions.can_copy_for_accessibility, permit::allowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_assemble, permit::disallowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_print, permit::disallowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_annotate, permit::allowed);

  EXPECT_TRUE(make_pdf_options(table_of({"--encrypt"})).encrypt);
  EXPECT_FALSE(make_pdf_options(table_of({"--allow-assembly"})).encrypt);
}

TEST(MakePdfOptions, OutputSettings) {
  auto p = make_pdf_options(table_of(
      {"--no-embed-fonts", "--no-compress", "--no-producer", "--pdf-id=abc", "--attach=a.txt",
       "--attach", "http://x/b", "--pdf-script=s.js", "--pdf-xmp=m.xmp",
       "--pdf-event-script=will-print:p.js", "--pdf-event-script=nocolon",
       "--pdf-event-script=Will-Close:x.js", "--pdf-lang=EN-gb", "--tagged-pdf", "--pdf-forms",
       "--pdf-profile=PDF/UA-1", "--pdf-output-intent=o.icc", "--convert-colors",
       "--lax-colors"}));
  EXPECT_FALSE(p.embed_fonts);
  EXPECT_FALSE(p.compress);
  EXPECT_TRUE(std::holds_alternative<metadata::pdf_producer_none>(p.producer));
  EXPECT_EQ(p.pdf_id, "abc");
  ASSERT_EQ(p.attach.size(), 2u);
  EXPECT_EQ(p.attach[1], (metadata::pdf_attach{cmd("http://x/b"), std::nullopt, ""}));
  EXPECT_EQ(p.pdf_script, metadata::pdf_script{metadata::script_url{cmd("s.js")}});
  EXPECT_EQ(p.pdf_xmp, metadata::pdf_xmp{metadata::pdf_xmp_url{cmd("m.xmp")}});
  ASSERT_EQ(p.pdf_event_scripts.size(), 1u);
  EXPECT_EQ(p.pdf_event_scripts[0].first, metadata::pdf_event::will_print);
  ASSERT_TRUE(p.pdf_lang);
  EXPECT_EQ(p.pdf_lang->text(), "en-gb");
  EXPECT_EQ(p.pdf_tagged, metadata::tagged_pdf_option::tagged_pdf_yes);
  EXPECT_EQ(p.pdf_forms, metadata::pdf_forms_default::pdf_forms_default_on);
  EXPECT_EQ(p.pdf_profile, pdf::profile::make(pdf::profile::profile_kind::pdfua_1));
  EXPECT_EQ(p.pdf_output_intent, cmd("o.icc"));
  EXPECT_TRUE(std::holds_alternative<color_conversion::color_conversion_output_intent>(
      p.color_conversion));
  EXPECT_TRUE(p.lax_colors);
  EXPECT_EQ(make_pdf_options(table_of({"--no-tagged-pdf"})).pdf_tagged,
            metadata::tagged_pdf_option::tagged_pdf_no);
  // An empty language is no language.
  EXPECT_FALSE(make_pdf_options(table_of({"--pdf-lang="})).pdf_lang);
}

TEST(RasterChecks, Messages) {
  struct row {
    std::vector<std::string> args;
    std::optional<std::string> message;
  };
  const std::vector<row> rows = {
      {{}, std::nullopt},
      {{"--raster-output=-"}, "cannot write multiple raster images to standard output"},
      {{"--raster-output=page.png"},
       "--raster-output must include page number (%d) for multi-page output"},
      {{"--raster-output=page%d.png"}, std::nullopt},
      {{"--raster-output=-", "--raster-pages=first"}, "set image format with --raster-format"},
      {{"--raster-output=-", "--raster-pages=first", "--raster-format=png"}, std::nullopt},
      {{"--raster-output=page%d"}, "set image format with --raster-format"},
      {{"--raster-output=page%d.gif"}, "set image format with --raster-format"},
      {{"--raster-output=page%d.jpg", "--raster-background=transparent"},
       "transparent background incompatible with JPEG format"},
      {{"--raster-output=page%d.png", "--raster-format=jpeg", "--raster-background=transparent"},
       "transparent background incompatible with JPEG format"},
      {{"--raster-output=page%d.png", "--raster-background=transparent"}, std::nullopt},
  };
  for (const auto& r : rows)
    EXPECT_EQ(check_raster_options(make_raster_options(table_of(r.args))), r.message)
        << (r.args.empty() ? "" : r.args.front());
}

TEST(MakeRasterOptions, FromOptions) {
  auto r = make_raster_options(table_of({"--raster-output=p%02d.jpg", "--raster-jpeg-quality=70",
                                         "--raster-pages=3", "--raster-dpi=150",
                                         "--raster-threads=4", "--raster-format=Jpeg"}));
  ASSERT_TRUE(r.raster_output);
  EXPECT_EQ(r.raster_format, raster_options::raster_format::jpeg);
  EXPECT_EQ(r.raster_jpeg_quality, 70);
  EXPECT_EQ(r.raster_pages, raster_options::page_range{raster_options::range_single{3}});
  EXPECT_EQ(r.raster_output_dpi, 150.0);
  EXPECT_EQ(r.max_raster_threads, 4);
  // Without options the record carries -1 threads: one per processor.
  auto d = make_raster_options(option_table{});
  EXPECT_FALSE(d.raster_output);
  EXPECT_EQ(d.max_raster_threads, -1);
}

}  // namespace
}  // namespace zelvar::zelvar_main::options

namespace zelvar::zelvar_main::options {
namespace {

TEST(InstallationPrefix, FromTheProgramDirectory) {
  const std::vector<std::pair<std::string_view, std::string_view>> rows = {
      {"/opt/z/bin/", "/opt/z"}, {"/opt/z/bin", "/opt/z"}, {"", ".."},   {".", ".."},
      {"bin/", "."},             {"/bin/", "/"},          {"a/b//", "a"},
  };
  for (const auto& [dir, prefix] : rows) EXPECT_EQ(installation_prefix(option_table{}, dir), prefix) << dir;
  auto t = parse_arguments({"--prefix=/usr/local"});
  ASSERT_TRUE(t);
  EXPECT_EQ(installation_prefix(t->table, "/opt/z/bin/"), "/usr/local");
}

class InputList : public ::testing::Test {
 protected:
  std::string write(const std::string& content) {
    path_ = ::testing::TempDir() + "zelvar_input_list_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path_;
  }
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(InputList, NamesWithoutMarksAndBlankLines) {
  auto names = read_input_list(
      write("\xEF\xBB\xBF  a.html \n\n\xEF\xBB\xBF" "b.html\r\n   \n\tc d.html\t\nlast.html"));
  ASSERT_TRUE(names) << names.message();
  EXPECT_EQ(*names, (std::vector<std::string>{"a.html", "b.html", "c d.html", "last.html"}));
  auto empty = read_input_list(write(""));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(InputList, Errors) {
  auto bad = read_input_list(write("a.html\nb\xff.html\n"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.message(), "invalid string encoding");
  auto missing = read_input_list(::testing::TempDir() + "zelvar_no_such_list.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "No such file or directory");
}

}  // namespace
}  // namespace zelvar::zelvar_main::options
