#include "frame/options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace zelvar::zelvar_main::options {
namespace {

// Every long name the command line accepts, aliases included.
constexpr std::string_view all_long_names =
    "allow-assembly allow-copy-for-accessibility artificial-fonts attach auth auth-method "
    "auth-password auth-preemptive auth-scheme auth-server auth-user author-style baseurl capture "
    "compress control convert-colors cookie cookie-file cookiejar credits css-dpi curl-verbose "
    "debug default-style disallow-annotate disallow-copy disallow-modify disallow-print "
    "embed-fonts embed-sgray encrypt fail-dropped-content fail-missing-glyphs "
    "fail-missing-resources fail-pdf-profile-error fail-pdf-tag-error fail-safe "
    "fail-stripped-transparency fallback-cmyk-profile fileroot force-identity-encoding help "
    "http-password http-proxy http-timeout http-user iframes input input-list insecure javascript "
    "key-bits lax-colors local-files log max-passes media mirror-margins network object-streams "
    "output owner-password page-margin page-size parallel-downloads pdf-author pdf-creator "
    "pdf-event-script pdf-forms pdf-id pdf-keywords pdf-lang pdf-output-intent pdf-profile "
    "pdf-script pdf-subject pdf-title pdf-xmp prefetch-threads prefix producer profile "
    "raster-background raster-dpi raster-format raster-jpeg-quality raster-output raster-pages "
    "raster-threads redirects remap replay script scanfonts server shell silent "
    "ssl-blindly-trust-server ssl-ca-cert ssl-cacert ssl-capath ssl-cert ssl-cert-type ssl-key "
    "ssl-key-password ssl-key-type ssl-no-revoke ssl-revoke-best-effort ssl-version "
    "structured-log style subset-fonts system-fonts tagged-pdf user-agent user-password verbose "
    "version warn-css warn-css-unknown warn-css-unsupported xinclude xml-external-entities xxe";

TEST(OptionTable, LongNamesAreExactlyTheAcceptedOnes) {
  std::set<std::string> expected;
  std::istringstream in{std::string(all_long_names)};
  for (std::string name; in >> name;) expected.insert(name);
  ASSERT_EQ(expected.size(), 125u);
  std::set<std::string> actual;
  for (const auto& e : long_names()) actual.insert(std::string(e.name));
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(long_names().size(), 125u);  // no name listed twice
  for (const auto& name : expected) EXPECT_TRUE(long_option(name)) << name;
}

TEST(OptionTable, AliasesNameTheSameOption) {
  const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
      {"xxe", "xml-external-entities"}, {"http-user", "auth-user"},
      {"http-password", "auth-password"}, {"cookiejar", "cookie-file"},
      {"ssl-ca-cert", "ssl-cacert"}, {"ssl-blindly-trust-server", "insecure"},
      {"profile", "pdf-profile"}};
  for (const auto& [alias, name] : pairs) {
    ASSERT_TRUE(long_option(alias)) << alias;
    EXPECT_EQ(*long_option(alias), *long_option(name)) << alias;
    EXPECT_EQ(long_name(*long_option(alias)), name);
  }
}

TEST(OptionTable, NamesMatchExactly) {
  for (std::string_view name : {"Help", "helps", "hel", "", "--help", "no-help", "warn_css"})
    EXPECT_FALSE(long_option(name)) << name;
}

TEST(OptionTable, SevenShortLetters) {
  const std::vector<std::pair<char, option>> letters = {
      {'h', option::help},   {'i', option::input}, {'j', option::javascript},
      {'l', option::input_list}, {'o', option::output}, {'s', option::style},
      {'v', option::verbose}};
  int found = 0;
  for (int c = 0; c < 128; ++c)
    if (short_option(static_cast<char>(c))) ++found;
  EXPECT_EQ(found, 7);
  for (const auto& [letter, opt] : letters) EXPECT_EQ(short_option(letter), opt) << letter;
}

TEST(OptionTable, OneDefaultPerMemberOfTheRightKind) {
  const auto& defaults = option_default();
  ASSERT_EQ(defaults.size(), option_count);
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    const auto& [opt, value] = defaults[i];
    EXPECT_EQ(static_cast<std::size_t>(opt), i);
    const std::size_t expected_index = [&]() -> std::size_t {
      switch (kind_of(opt)) {
        case value_kind::boolean: return 1;
        case value_kind::integer: return 2;
        case value_kind::text: return 3;
        case value_kind::maybe_text: return 4;
        case value_kind::maybe_integer: return 5;
        case value_kind::list: return 6;
        default: return 0;  // validated options keep no value of their own
      }
    }();
    EXPECT_EQ(value.index(), expected_index) << long_name(opt) << " #" << i;
  }
}

TEST(OptionTable, SelectedDefaults) {
  option_table t;
  EXPECT_EQ(t.text(option::input), "auto");
  EXPECT_EQ(t.text(option::media), "print");
  EXPECT_EQ(t.text(option::auth_method), "basic");
  EXPECT_EQ(t.maybe_integer_value(option::http_timeout), 60);
  EXPECT_EQ(t.maybe_integer_value(option::raster_threads), -1);
  EXPECT_FALSE(t.maybe_integer_value(option::max_passes));
  EXPECT_EQ(t.integer(option::key_bits_value), 128);
  EXPECT_EQ(t.integer(option::raster_jpeg_quality_value), 92);
  EXPECT_EQ(t.integer(option::prefetch_threads), 6);
  EXPECT_EQ(t.text(option::ssl_version_value), "default");
  EXPECT_EQ(t.text(option::raster_pages_value), "all");
  EXPECT_EQ(t.text(option::raster_background_value), "white");
  EXPECT_TRUE(t.boolean(option::warn_css_other));
  EXPECT_TRUE(t.boolean(option::system_fonts));
  EXPECT_FALSE(t.boolean(option::pdf_forms));
  EXPECT_FALSE(t.maybe_text_value(option::pdf_profile_value));
}

result<parsed_arguments> parse(std::vector<std::string> args) { return parse_arguments(args); }

TEST(ParseArguments, Errors) {
  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<row> rows = {
      {{"--helps"}, "unrecognized option `--helps'"},
      {{"--Help"}, "unrecognized option `--Help'"},
      {{"--frobnicate=3"}, "unrecognized option `--frobnicate'"},
      {{"-x"}, "unrecognized option `-x'"},
      {{"--log"}, "option `--log' needs an argument"},
      {{"-o"}, "option `-o' needs an argument"},
      {{"--verbose=yes"}, "option `--verbose' does not allow an argument"},
      {{"--fail-safe=1"}, "option `--fail-safe' does not allow an argument"},
      {{"--no-log=x"}, "option `--no-log' does not allow an argument"},
      {{"-vv"}, "option `-v' does not allow an argument"},
      {{"--http-timeout=soon"},
       "option `--http-timeout' requires a numeric argument; `soon' is not numeric"},
      {{"--css-dpi", "9x"}, "option `--css-dpi' requires a numeric argument; `9x' is not numeric"},
      {{"--prefetch-threads=99999999999999999999"},
       "option `--prefetch-threads' requires a numeric argument; `99999999999999999999' is not "
       "numeric"},
      {{"--no-input"},
       "cannot negate option `--no-input' -- only boolean, maybe and accumulating options can be "
       "negated"},
      {{"--no-key-bits"},
       "cannot negate option `--no-key-bits' -- only boolean, maybe and accumulating options can "
       "be negated"},
      {{"-i-"},
       "cannot negate option `-i-' -- only boolean, maybe and accumulating options can be negated"},
      {{"--css-dpi=0"}, "invalid value for option `--css-dpi'"},
      {{"--ssl-cert-type=p12"}, "invalid value for option `--ssl-cert-type'"},
      {{"--ssl-key-type=x"}, "invalid value for option `--ssl-key-type'"},
      {{"--ssl-version=tlsv2"}, "invalid value for option `--ssl-version'"},
      {{"--profile=PDF/A-1b+PDF/UA-1"}, "invalid value for option `--pdf-profile'"},
      {{"--key-bits=56"}, "invalid value for option `--key-bits'"},
      {{"--raster-output="}, "invalid value for option `--raster-output'"},
      {{"--raster-output=p%065d.png"}, "invalid value for option `--raster-output'"},
      {{"--raster-format=gif"}, "invalid value for option `--raster-format'"},
      {{"--raster-jpeg-quality=101"}, "invalid value for option `--raster-jpeg-quality'"},
      {{"--raster-jpeg-quality=-1"}, "invalid value for option `--raster-jpeg-quality'"},
      {{"--raster-pages=0"}, "invalid value for option `--raster-pages'"},
      {{"--raster-pages=ALL"}, "invalid value for option `--raster-pages'"},
      {{"--raster-dpi=-5"}, "invalid value for option `--raster-dpi'"},
      {{"--raster-background=black"}, "invalid value for option `--raster-background'"},
      // The first error wins, even with --help on the line.
      {{"--help", "--css-dpi=0", "--bogus"}, "invalid value for option `--css-dpi'"},
  };
  for (const auto& r : rows) {
    auto got = parse(r.args);
    ASSERT_FALSE(got) << r.args.front();
    EXPECT_EQ(got.message(), r.message) << r.args.front();
  }
}

TEST(ParseArguments, ValuesAndInputs) {
  auto got = parse({"doc.html", "-v", "--output=out.pdf", "-", "-sa.css", "--style", "b.css",
                    "--no-network", "--http-timeout", "-3", "--", "--help", "-o"});
  ASSERT_TRUE(got) << got.message();
  const auto& t = got->table;
  EXPECT_EQ(got->inputs, (std::vector<std::string>{"doc.html", "-", "--help", "-o"}));
  EXPECT_TRUE(t.boolean(option::verbose));
  EXPECT_FALSE(t.boolean(option::help));
  EXPECT_EQ(t.maybe_text_value(option::output), "out.pdf");
  EXPECT_EQ(t.list(option::style), (text_list{"a.css", "b.css"}));
  EXPECT_FALSE(t.boolean(option::network));
  EXPECT_EQ(t.maybe_integer_value(option::http_timeout), -3);
}

TEST(ParseArguments, NegationForms) {
  auto got = parse({"--log=a.log", "--no-log", "--style=a", "--style=b", "--no-style",
                    "--style=c", "--no-http-timeout", "-v", "-v-", "--no-pdf-profile"});
  ASSERT_TRUE(got) << got.message();
  const auto& t = got->table;
  EXPECT_FALSE(t.maybe_text_value(option::log));
  EXPECT_EQ(t.list(option::style), (text_list{"c"}));
  EXPECT_FALSE(t.maybe_integer_value(option::http_timeout));
  EXPECT_FALSE(t.boolean(option::verbose));
  EXPECT_FALSE(t.maybe_text_value(option::pdf_profile_value));
}

TEST(ParseArguments, ValidatedOptionsApplyLeftToRight) {
  auto got = parse({"--fail-missing-resources", "--no-fail-safe", "--fail-missing-glyphs"});
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->table.boolean(option::fail_missing_resources));
  EXPECT_TRUE(got->table.boolean(option::fail_missing_glyphs));
  EXPECT_FALSE(got->table.boolean(option::fail_pdf_tag_error));

  got = parse({"--fail-safe"});
  ASSERT_TRUE(got);
  for (option f : {option::fail_dropped_content, option::fail_missing_resources,
                   option::fail_missing_glyphs, option::fail_stripped_transparency,
                   option::fail_pdf_profile_error, option::fail_pdf_tag_error})
    EXPECT_TRUE(got->table.boolean(f));

  got = parse({"--no-warn-css", "--warn-css-unknown"});
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->table.boolean(option::warn_css_unknown));
  EXPECT_FALSE(got->table.boolean(option::warn_css_unsupported));
  EXPECT_FALSE(got->table.boolean(option::warn_css_other));

  got = parse({"--xinclude", "--no-xxe"});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->table.text(option::xml_external_resources_value), "no");
  EXPECT_TRUE(got->table.boolean(option::xinclude));
  got = parse({"--xml-external-entities"});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->table.text(option::xml_external_resources_value), "yes");
}

TEST(ParseArguments, ValidatedValuesReachTheirCompanions) {
  auto got = parse({"--ssl-cert-type=pem", "--ssl-key-type", "Der", "--ssl-version=TLSv1.2",
                    "--profile=pdfa-2a+pdfua-1", "--tagged-pdf", "--key-bits=40",
                    "--raster-output=page%d.png", "--raster-format=JPG", "--raster-jpeg-quality=0",
                    "--raster-pages=first", "--raster-dpi=300", "--raster-background=Transparent",
                    "--css-dpi=72"});
  ASSERT_TRUE(got) << got.message();
  const auto& t = got->table;
  EXPECT_EQ(t.maybe_text_value(option::ssl_cert_type_value), "PEM");
  EXPECT_EQ(t.maybe_text_value(option::ssl_key_type_value), "DER");
  EXPECT_EQ(t.text(option::ssl_version_value), "tlsv1.2");
  EXPECT_EQ(t.maybe_text_value(option::pdf_profile_value), "pdfa-2a+pdfua-1");
  EXPECT_EQ(t.text(option::pdf_tagged_value), "yes");
  EXPECT_EQ(t.integer(option::key_bits_value), 40);
  EXPECT_EQ(t.maybe_text_value(option::raster_output_value), "page%d.png");
  EXPECT_EQ(t.text(option::raster_format_value), "JPG");
  EXPECT_EQ(t.integer(option::raster_jpeg_quality_value), 0);
  EXPECT_EQ(t.text(option::raster_pages_value), "first");
  EXPECT_EQ(t.integer(option::raster_dpi_value), 300);
  EXPECT_EQ(t.text(option::raster_background_value), "Transparent");
  EXPECT_EQ(t.integer(option::css_dpi_value), 72);

  got = parse({"--no-tagged-pdf", "--raster-output=-"});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->table.text(option::pdf_tagged_value), "no");
  EXPECT_EQ(got->table.maybe_text_value(option::raster_output_value), "-");
}

}  // namespace
}  // namespace zelvar::zelvar_main::options
