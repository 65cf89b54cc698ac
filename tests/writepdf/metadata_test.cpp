/*
 * Checks the rules for document metadata and PDF options: how keywords and profile names are
 * parsed, how two metadata records merge, when tagging applies, and what the defaults are. Parsers
 * are run over tables of accepted and refused spellings, and names are read back through their
 * parser where both directions exist. No state passes from one test to another, so each can be
 * changed alone. The last two tests cover the encryption helpers and the ISO date text.
 */
#include "writepdf/metadata.h"

#include <gtest/gtest.h>

#include "base/keyword.h"
#include "base/product.h"

namespace zelvar::metadata {
namespace {

using pdf::profile::make;
using pdf::profile::maybe_pdfua;
using pdf::profile::pdf_profile_name_alt;
using pdf::profile::profile_kind;

// Case is ignored, and the slash and hyphen may be left out, but not doubled: pdf/a1b is accepted
// while pdf/a--1b is not.
TEST(ParsePdfProfile, Spellings) {
  const auto ua = maybe_pdfua::yes_pdfua_1;
  // A PDF/X name without a year means the 2003 edition, so the 2001 and 2002 editions have to be
  // spelled out. A combined name sets the PDF/UA flag on the PDF/A profile.
  const std::vector<std::pair<std::string_view, pdf::profile::pdf_profile>> good = {
      {"PDF/A-1b", make(profile_kind::pdfa_1b)},
      {"pdfa1b", make(profile_kind::pdfa_1b)},
      {"pdf/a1b", make(profile_kind::pdfa_1b)},
      {"PDFA-1B", make(profile_kind::pdfa_1b)},
      {"PDF/A-3a", make(profile_kind::pdfa_3a)},
      {"PDF/UA-1", make(profile_kind::pdfua_1)},
      {"pdfua1", make(profile_kind::pdfua_1)},
      {"PDF/X-3", make(profile_kind::pdfx_3_2003)},
      {"PDF/X-1a", make(profile_kind::pdfx_1a_2003)},
      {"pdf/x-4", make(profile_kind::pdfx_4)},
      {"PDF/X-1a:2001", make(profile_kind::pdfx_1a_2001)},
      {"PDF/X-3:2002", make(profile_kind::pdfx_3_2002)},
      {"PDF/A-2a+PDF/UA-1", make(profile_kind::pdfa_2a, ua)},
      {"pdfa1a+pdfua1", make(profile_kind::pdfa_1a, ua)},
  };
  for (const auto& [text, profile] : good) {
    auto got = parse_pdf_profile(text);
    // Must stop the test here, because dereferencing an empty optional on the next line is
    // undefined behaviour.
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, profile) << text;
  }
  // Near misses of accepted names. A combination needs PDF/A first, a level that can carry PDF/UA
  // (1a and 2a can, 1b can't), no spaces around the plus and nothing after the second name.
  for (std::string_view bad :
       {"", "pdf", "PDF/A", "PDF/A-4", "PDF/A-1c", "pdf/x-4:2008", "pdf/x-1a:2002",
        "PDF/A-1b+PDF/UA-1", "PDF/UA-1+PDF/A-1a", "PDF/A-2a + PDF/UA-1", "PDF/A-2a+PDF/UA-1+x",
        "PDF/A-2a+PDF/A-2a", "PDF/UA-2", "PDF/A-1b ", "PDF//A-1b", "pdf/a--1b"})
    EXPECT_FALSE(parse_pdf_profile(bad)) << bad;
}

TEST(ProfileNames, ByForm) {
  const auto combined = make(profile_kind::pdfa_2a, maybe_pdfua::yes_pdfua_1);
  EXPECT_EQ(profile_name(pdf_profile_name_alt::full, combined), "PDF/A-2a+PDF/UA-1");
  EXPECT_EQ(profile_name(pdf_profile_name_alt::only_pdfa, combined), "PDF/A-2a");
  EXPECT_EQ(profile_name(pdf_profile_name_alt::only_pdfua, combined), "PDF/UA-1");
  // With no PDF/UA part to pick out, the profile's own name is returned instead of an empty one.
  EXPECT_EQ(profile_name(pdf_profile_name_alt::only_pdfua, make(profile_kind::pdfx_1a_2001)),
            "PDF/X-1a:2001");
  // Every name reads back as its profile.
  for (int k = 0; k <= static_cast<int>(profile_kind::pdfx_4); ++k)
    for (auto flag : {maybe_pdfua::no_pdfua_1, maybe_pdfua::yes_pdfua_1}) {
      // The cast relies on the enumerators running without gaps from 0 to pdfx_4. A kind added
      // after pdfx_4 would not be visited until the loop bound moves.
      const auto p = make(static_cast<profile_kind>(k), flag);
      // This holds for kinds that can't carry the flag too, since make has already dropped it from
      // p before the name is formed.
      EXPECT_EQ(parse_pdf_profile(profile_name(pdf_profile_name_alt::full, p)), p) << k;
    }
  // The flag is kept only where it means something.
  EXPECT_EQ(make(profile_kind::pdfa_1b, maybe_pdfua::yes_pdfua_1), make(profile_kind::pdfa_1b));
}

// PDF/UA is included either by its own kind or by the flag; level a of PDF/A alone doesn't count.
// Action names are compared with case. PDF/A-2a refuses Print, which PDF/UA-1 allows, and PDF/X-4
// refuses even FirstPage.
TEST(ProfileRules, PdfuaAndNamedActions) {
  EXPECT_TRUE(includes_pdfua(make(profile_kind::pdfua_1)));
  EXPECT_TRUE(includes_pdfua(make(profile_kind::pdfa_3a, maybe_pdfua::yes_pdfua_1)));
  EXPECT_FALSE(includes_pdfua(make(profile_kind::pdfa_3a)));
  EXPECT_TRUE(named_action_allowed(make(profile_kind::pdfa_1b), "NextPage"));
  EXPECT_FALSE(named_action_allowed(make(profile_kind::pdfa_1b), "nextpage"));
  EXPECT_FALSE(named_action_allowed(make(profile_kind::pdfa_2a), "Print"));
  EXPECT_TRUE(named_action_allowed(make(profile_kind::pdfua_1), "Print"));
  EXPECT_FALSE(named_action_allowed(make(profile_kind::pdfx_4), "FirstPage"));
}

TEST(KeywordParsers, ColourOptionsAndEvents) {
  // For colours, auto is not a value of its own: it gives true black, the same as the default
  // options.
  EXPECT_EQ(parse_color_options("AUTO"), color_options::use_true_black);
  EXPECT_EQ(parse_color_options("Use-Rich-Black"), color_options::use_rich_black);
  EXPECT_EQ(parse_color_options("use-true-black"), color_options::use_true_black);
  EXPECT_FALSE(parse_color_options("rich"));
  // Each event name must read back as the same event.
  for (auto e : {pdf_event::will_close, pdf_event::will_save, pdf_event::did_save,
                 pdf_event::will_print, pdf_event::did_print})
    EXPECT_EQ(parse_pdf_event(pdf_event_name(e)), e);
  EXPECT_EQ(pdf_event_name(pdf_event::did_print), "did-print");
  // Event names, unlike the colour keywords above, must match exactly, in case as well as in the
  // hyphen.
  EXPECT_FALSE(parse_pdf_event("Will-Close"));
  EXPECT_FALSE(parse_pdf_event("will_close"));
}

// Every keyword in three spellings of case; anything else fails.
TEST(KeywordParsers, ViewerAndPrintSettings) {
  // For one-column this gives one-column, ONE-COLUMN and One-column. The key must not be empty,
  // because its first character is overwritten.
  auto spellings = [](std::string_view k) {
    std::string upper = keyword::ascii_upper(k);
    std::string first(k);
    first[0] = upper[0];
    return std::vector<std::string>{std::string(k), upper, first};
  };
  using pl = pdf_page_layout;
  // The short names two-column and two-page are aliases for the left variants, so two keywords
  // lead to one value.
  const std::vector<std::pair<std::string_view, pl>> layouts = {
      {"auto", pl::default_page_layout},     {"single-page", pl::single_page},
      {"one-column", pl::one_column},        {"two-column-left", pl::two_column_left},
      {"two-column", pl::two_column_left},   {"two-column-right", pl::two_column_right},
      {"two-page-left", pl::two_page_left},  {"two-page", pl::two_page_left},
      {"two-page-right", pl::two_page_right},
  };
  for (const auto& [k, v] : layouts)
    for (const auto& text : spellings(k)) EXPECT_EQ(parse_page_layout(text), v) << text;
  const std::vector<std::pair<std::string_view, pdf_page_mode>> modes = {
      {"auto", pdf_page_mode::auto_},
      {"show-bookmarks", pdf_page_mode::show_bookmarks},
      {"fullscreen", pdf_page_mode::fullscreen},
      {"show-attachments", pdf_page_mode::show_attachments},
  };
  for (const auto& [k, v] : modes)
    for (const auto& text : spellings(k)) EXPECT_EQ(parse_page_mode(text), v) << text;
  using dv = std::optional<pdf_duplex_value>;
  // The parser returns an optional inside an optional: the outer one says whether the text was
  // understood, the inner one holds the setting. For auto the outer one is filled and the inner
  // one is empty.
  const std::vector<std::pair<std::string_view, dv>> duplexes = {
      {"auto", std::nullopt},  // no preference at all, not simplex
      {"simplex", pdf_duplex_value::duplex_simplex},
      {"duplex-flip-short-edge", pdf_duplex_value::duplex_flip_short_edge},
      {"duplex-flip-long-edge", pdf_duplex_value::duplex_flip_long_edge},
  };
  for (const auto& [k, v] : duplexes)
    for (const auto& text : spellings(k)) {
      auto got = parse_duplex(text);
      // Tests the outer optional alone, so auto passes here and its empty inner value is compared
      // below.
      ASSERT_TRUE(got) << text;
      EXPECT_EQ(*got, v) << text;
    }
  for (const auto& text : spellings("none")) EXPECT_EQ(parse_print_scaling(text), pdf_print_scaling::none);
  EXPECT_EQ(parse_print_scaling("Auto"), pdf_print_scaling::auto_);
  for (const auto& text : spellings("pick-tray-by-pdf-size"))
    EXPECT_EQ(parse_paper_tray(text), pdf_paper_tray::pick_tray_by_pdf_size);
  EXPECT_EQ(parse_paper_tray("AUTO"), pdf_paper_tray::auto_);
  EXPECT_EQ(parse_pdf_bool("TRUE"), true);
  EXPECT_EQ(parse_pdf_bool("False"), false);
  // Each of these goes through all six parsers, so an entry must be invalid for every one: adding
  // none, for example, would break the print scaling check. Surrounding spaces are not trimmed.
  for (std::string_view bad : {"", "yes", "1", " true", "two-columns", "two_page", "fullscreen ", "duplex"}) {
    EXPECT_FALSE(parse_pdf_bool(bad)) << bad;
    EXPECT_FALSE(parse_page_layout(bad)) << bad;
    EXPECT_FALSE(parse_page_mode(bad)) << bad;
    EXPECT_FALSE(parse_duplex(bad)) << bad;
    EXPECT_FALSE(parse_print_scaling(bad)) << bad;
    EXPECT_FALSE(parse_paper_tray(bad)) << bad;
  }
  // Only ASCII capitals fold: a dotted capital I is not an i.
  EXPECT_FALSE(parse_page_mode("fullscreen\xc4\xb0"));
  // The bytes C4 98 are a capital E with an ogonek, which must not be taken for the final e of
  // true.
  EXPECT_FALSE(parse_pdf_bool("tru\xc4\x98"));
}

// The first argument is the base and the second the override. An optional field of the override
// wins whenever it is present. Keywords are a plain list that can't tell absent from empty, so an
// override can replace them but not clear them.
TEST(MergeMetadata, OverrideWinsFieldByField) {
  metadata head;
  head.title = "Head title";
  head.subject = "Head subject";
  head.keywords = {"a", "b"};
  head.creator = "Generator";
  head.creation_date = isodate::date{2024, 1, 2, std::nullopt};
  metadata job;
  job.title = "";  // present, so it wins even though empty
  job.author = "Job author";
  job.modification_date = isodate::date{2025, 3, 4, std::nullopt};
  job.document_uuid = bytes::adopt(std::string(16, 'u'));
  const metadata m = merge_metadata(head, job);
  EXPECT_EQ(m.title, "");
  EXPECT_EQ(m.subject, "Head subject");
  EXPECT_EQ(m.author, "Job author");
  EXPECT_EQ(m.keywords, (std::vector<std::string>{"a", "b"}));  // empty override list keeps the base's
  EXPECT_EQ(m.creator, "Generator");
  EXPECT_EQ(m.creation_date, head.creation_date);
  EXPECT_EQ(m.modification_date, job.modification_date);
  EXPECT_EQ(m.document_uuid, job.document_uuid);
  // A list that isn't empty replaces the base's list as a whole; the two are not joined.
  job.keywords = {"c"};
  EXPECT_EQ(merge_metadata(head, job).keywords, std::vector<std::string>{"c"});
  // Empty metadata changes nothing on either side of the merge.
  EXPECT_EQ(merge_metadata(head, empty_metadata()), head);
  EXPECT_EQ(merge_metadata(empty_metadata(), head), head);
}

TEST(ProducerText, ByKind) {
  // No producer and an empty producer are different results: none gives no value, while a custom
  // empty text gives a present, empty string.
  EXPECT_FALSE(producer_text(pdf_producer_none{}));
  EXPECT_EQ(producer_text(pdf_producer_custom{"My tool"}), "My tool");
  EXPECT_EQ(producer_text(pdf_producer_custom{""}), "");
  EXPECT_EQ(producer_text(pdf_producer_default{}),
            "Zelvar " + std::string(product::version_number) + " (" + std::string(product::web_address) + ")");
}

// Runs of commas are cut before blanks are trimmed. So ",,a,,,b," gives two pieces, but the lone
// space in "a, ,b" is a piece and becomes an empty string. A byte that isn't valid UTF-8 turns
// into the replacement character, EF BF BD.
TEST(SplitKeywords, Pieces) {
  const std::vector<std::pair<std::string_view, std::vector<std::string>>> rows = {
      {"", {}},
      {"a", {"a"}},
      {" a , b ,c", {"a", "b", "c"}},
      {",,a,,,b,", {"a", "b"}},
      {"a, ,b", {"a", "", "b"}},
      {"\tx\r\n", {"x"}},
      {"caf\xc3\xa9, \xff", {"caf\xc3\xa9", "\xef\xbf\xbd"}},
  };
  for (const auto& [text, pieces] : rows) EXPECT_EQ(split_keywords(text), pieces) << text;
}

TEST(TaggedPdfVersion, Decision) {
  using pdf::tagged_pdf_version;
  using tv = std::optional<tagged_pdf_version>;
  // The option is weighed before the profile. No always gives no tagging, even under PDF/UA-1. Yes
  // still gives none for the 2001 and 2002 editions of PDF/X, and 1.4 for PDF/X-1a:2003. Auto tags
  // for PDF/A-1a and PDF/UA-1, but not for PDF/A-1b or without a profile.
  struct row {
    tagged_pdf_option tagged;
    std::optional<pdf::profile::pdf_profile> profile;
    tv expected;
  };
  const std::vector<row> rows = {
      {tagged_pdf_option::tagged_pdf_no, make(profile_kind::pdfua_1), std::nullopt},
      {tagged_pdf_option::tagged_pdf_yes, std::nullopt, tagged_pdf_version::tagged_pdf_1_5_or_above},
      {tagged_pdf_option::tagged_pdf_yes, make(profile_kind::pdfx_1a_2001), std::nullopt},
      {tagged_pdf_option::tagged_pdf_yes, make(profile_kind::pdfx_3_2002), std::nullopt},
      {tagged_pdf_option::tagged_pdf_yes, make(profile_kind::pdfx_1a_2003),
       tagged_pdf_version::tagged_pdf_1_4},
      {tagged_pdf_option::tagged_pdf_auto, std::nullopt, std::nullopt},
      {tagged_pdf_option::tagged_pdf_auto, make(profile_kind::pdfa_1b), std::nullopt},
      {tagged_pdf_option::tagged_pdf_auto, make(profile_kind::pdfa_1a), tagged_pdf_version::tagged_pdf_1_4},
      {tagged_pdf_option::tagged_pdf_auto, make(profile_kind::pdfua_1),
       tagged_pdf_version::tagged_pdf_1_5_or_above},
  };
  for (const auto& r : rows) {
    // Starting from fresh defaults keeps one row's settings out of the next.
    pdf_options o = default_pdf_options();
    o.pdf_tagged = r.tagged;
    o.pdf_profile = r.profile;
    // The full name is needed: the using declaration above makes the bare name mean the type in
    // pdf, which hides the function.
    EXPECT_EQ(zelvar::metadata::tagged_pdf_version(o), r.expected);
  }
}

TEST(Defaults, PdfOptionsAndMetadata) {
  const pdf_options o = default_pdf_options();
  EXPECT_EQ(o.color_options, color_options::use_true_black);
  EXPECT_EQ(o.filter_dpi, 96.0);
  EXPECT_TRUE(o.embed_fonts && o.subset_fonts && o.artificial_fonts && o.compress && o.object_streams);
  EXPECT_FALSE(o.force_identity_encoding || o.encrypt || o.lax_colors || o.embed_sgray);
  // The encryption settings are filled in even though encryption itself is off by default.
  EXPECT_EQ(o.encrypt_info, default_encrypt_info());
  EXPECT_EQ(o.encrypt_info.key_bits, pdf::key_bits::key_bits_128);
  EXPECT_EQ(o.encrypt_info.permissions, pdf::permissions{});
  EXPECT_TRUE(std::holds_alternative<pdf_producer_default>(o.producer));
  EXPECT_EQ(o.pdf_tagged, tagged_pdf_option::tagged_pdf_auto);
  EXPECT_EQ(o.pdf_forms, pdf_forms_default::pdf_forms_default_off);
  EXPECT_TRUE(std::holds_alternative<no_pdf_xmp>(o.pdf_xmp));
  EXPECT_TRUE(std::holds_alternative<color_conversion::color_conversion_none>(o.color_conversion));
  // An unset pdf_duplex is the same state that the keyword auto produces.
  EXPECT_FALSE(o.pdf_profile || o.pdf_lang || o.pdf_script || o.pdf_duplex);
  const metadata m = empty_metadata();
  EXPECT_FALSE(m.title || m.subject || m.author || m.creator || m.creation_date ||
               m.modification_date || m.document_uuid);
  EXPECT_TRUE(m.keywords.empty());
  // Records order field by field.
  pdf_options other = o;
  other.compress = false;
  // The two records differ in compress alone, and false sorts before true, so the changed copy
  // comes first.
  EXPECT_LT(other, o);
}

TEST(Encrypt, KeyBitsAndPermits) {
  EXPECT_EQ(pdf::key_bits_from_int(40), pdf::key_bits::key_bits_40);
  EXPECT_EQ(pdf::key_bits_from_int(128), pdf::key_bits::key_bits_128);
  // An unsupported key length gives no value; it is not rounded to a supported one.
  EXPECT_FALSE(pdf::key_bits_from_int(56));
  EXPECT_FALSE(pdf::key_bits_from_int(0));
  EXPECT_EQ(pdf::permit_from_bool(true), pdf::permit::allowed);
  // The argument has the opposite sense to permit_from_bool: true here takes the permission away.
  EXPECT_EQ(pdf::permit_from_disallow(true), pdf::permit::disallowed);
}

TEST(IsoDate, TextForms) {
  using namespace isodate;
  EXPECT_EQ(date_to_string(date{2024, 2, 9, std::nullopt}), "2024-02-09");
  // A time without a zone ends after the seconds, so local time can be told apart from UTC, which
  // adds a Z.
  EXPECT_EQ(date_to_string(date{2024, 2, 9, time{7, 5, 3, std::nullopt}}), "2024-02-09T07:05:03");
  EXPECT_EQ(date_to_string(date{2024, 2, 9, time{7, 5, 3, utc{}}}), "2024-02-09T07:05:03Z");
  // The offset is in minutes. Here -330 splits by its magnitude into 5 hours and 30 minutes, with
  // the sign written once in front.
  EXPECT_EQ(date_to_string(date{2024, 2, 9, time{7, 5, 3, timezone_offset{-(5 * 60 + 30)}}}),
            "2024-02-09T07:05:03-05:30");
  EXPECT_EQ(date_to_string(date_from_time(0)), "1970-01-01T00:00:00Z");
  // A leap day in a year divisible by 100: 2000 keeps February 29 because it is also divisible by
  // 400.
  EXPECT_EQ(date_to_string(date_from_time(951782400)), "2000-02-29T00:00:00Z");
}

}  // namespace
}  // namespace zelvar::metadata
