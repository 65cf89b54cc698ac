// The job records, the job description JSON and the memory sink.
#include <gtest/gtest.h>

#include "job/job.h"
#include "job/job_json.h"
#include "base/io_error.h"
#include "base/json.h"
#include "pdf/bulkio.h"

namespace zelvar::job {
namespace {

namespace locator = resource::locator;

json::json parse(std::string_view text) {
  auto r = json::parse_string(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.value();
}

result<job> decode(std::string_view text) { return job_from_json(locator::stdin_locator(), parse(text)); }

TEST(JobJson, SingleInputObjectDefaults) {
  auto j = decode(R"J({"input": {}})J");
  ASSERT_TRUE(j.ok());
  ASSERT_EQ(j->input_documents.size(), 1u);
  // The defaults, except that an absent "max-passes" leaves the passes open.
  input_options expected = default_input_options();
  expected.doc_style_info.maybe_max_passes.reset();
  EXPECT_EQ(j->input_documents[0].input_options, expected);
  EXPECT_EQ(locator::url_string(input_src_locator(j->input_documents[0].input_src)), "job-resource:0");
  EXPECT_TRUE(std::holds_alternative<none>(j->output_dest));
  EXPECT_EQ(j->pdf_options, metadata::default_pdf_options());
  EXPECT_EQ(j->metadata, metadata::empty_metadata());
  EXPECT_EQ(j->raster_options, raster_options::default_raster_options());
}

TEST(JobJson, DecodedMembers) {
  auto j = decode(R"J({"input": [{"src": "a.html", "type": "html4", "xinclude": true, "max-passes": null},
                                {"src": "b.xml", "type": "xml", "xinclude": true, "xml-external-entities": false,
                                 "styles": ["s.css"], "media": "screen", "javascript": true, "max-passes": 3}],
                      "pdf": {"encrypt": {}, "tagged-pdf": false, "pdf-lang": "EN-gb", "producer": "me",
                              "pdf-event-scripts": {"will-print": "x()", "nonsense": "y()"},
                              "color-conversion": "output-intent perceptual-bpc",
                              "attach": ["f.txt", {"url": "g.txt", "filename": "G", "description": "d"}]},
                      "metadata": {"title": "T", "keywords": "a, b,,c"},
                      "raster": {"raster-output": "ignored"}})J");
  ASSERT_TRUE(j.ok());
  ASSERT_EQ(j->input_documents.size(), 2u);
  const auto& a = j->input_documents[0].input_options;
  EXPECT_EQ(a.input_doctype, doctype::doctype::html4);
  EXPECT_TRUE(a.xml_options.xml_external_resources.value);
  EXPECT_FALSE(a.doc_style_info.maybe_max_passes);
  const auto& b = j->input_documents[1].input_options;
  EXPECT_FALSE(b.xml_options.xml_external_resources.value);
  EXPECT_EQ(b.doc_style_info.media_type, "screen");
  EXPECT_EQ(b.doc_style_info.maybe_max_passes, 3);
  ASSERT_EQ(b.doc_style_info.user_style_sheets.size(), 1u);

  const auto& p = j->pdf_options;
  EXPECT_TRUE(p.encrypt);
  EXPECT_EQ(p.encrypt_info.key_bits, pdf::key_bits::key_bits_128);
  EXPECT_EQ(p.encrypt_info.permissions.can_print, pdf::permit::allowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_copy_for_accessibility, pdf::permit::disallowed);
  EXPECT_EQ(p.encrypt_info.permissions.can_assemble, pdf::permit::disallowed);
  EXPECT_EQ(p.pdf_tagged, metadata::tagged_pdf_option::tagged_pdf_no);
  ASSERT_TRUE(p.pdf_lang);
  EXPECT_EQ(language_tag::to_string(*p.pdf_lang), "en-gb");
  EXPECT_EQ(p.producer, metadata::pdf_producer{metadata::pdf_producer_custom{"me"}});
  ASSERT_EQ(p.pdf_event_scripts.size(), 1u);
  EXPECT_EQ(p.pdf_event_scripts[0].first, metadata::pdf_event::will_print);
  EXPECT_EQ(p.color_conversion,
            color_conversion::color_conversion{color_conversion::color_conversion_output_intent{
                color_conversion::rendering_intent::perceptual_bpc}});
  ASSERT_EQ(p.attach.size(), 2u);
  EXPECT_EQ(p.attach[1].attach_filename, "G");
  EXPECT_EQ(j->metadata.title, "T");
  EXPECT_EQ(j->metadata.keywords, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(JobJson, FailingCases) {
  for (const char* text : {
           R"J([])J",
           R"J({})J",
           R"J({"input": 3})J",
           R"J({"input": [{"type": "html"}]})J",
           R"J({"input": [{"src": 1}]})J",
           R"J({"input": {"src": ["a", 2]}})J",
           R"J({"input": {"type": "html5"}})J",
           R"J({"input": {"max-passes": 0}})J",
           R"J({"input": {"max-passes": -1}})J",
           R"J({"input": {"max-passes": "2"}})J",
           R"J({"input": {"javascript": "yes"}})J",
           R"J({"input": {}, "pdf": {"encrypt": {"key-bits": 56}}})J",
           R"J({"input": {}, "pdf": {"pdf-lang": ""}})J",
           R"J({"input": {}, "pdf": {"tagged-pdf": "yes"}})J",
           R"J({"input": {}, "pdf": {"color-options": "grey"}})J",
           R"J({"input": {}, "pdf": {"pdf-profile": "PDF/Z-9"}})J",
           R"J({"input": {}, "pdf": {"color-conversion": "perceptual"}})J",
           R"J({"input": {}, "pdf": {"color-conversion": "none perceptual"}})J",
           R"J({"input": {}, "pdf": {"color-conversion": "url(p.icc) no-embed no-embed"}})J",
           R"J({"input": {}, "pdf": {"color-conversion": "full;"}})J",
           R"J({"input": {}, "pdf": {"attach": [{"filename": "x"}]}})J",
           R"J({"input": {}, "pdf": {"pdf-script": {"text": "x"}}})J",
           R"J({"input": {}, "pdf": {"compress": 1}})J",
           R"J({"input": {}, "pdf": []})J",
           R"J({"input": {}, "metadata": {"title": 5}})J",
           R"J({"input": {}, "raster": []})J",
       }) {
    EXPECT_FALSE(decode(text).ok()) << text;
  }
}

TEST(JobJson, ControlModeSettings) {
  auto d = control_job_options_from_json(parse(R"J({"input": {}})J"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, (control_job_options{1, false}));
  auto set = control_job_options_from_json(parse(R"J({"job-resource-count": 0, "keep-cache": true})J"));
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(*set, (control_job_options{0, true}));
  EXPECT_FALSE(control_job_options_from_json(parse(R"J({"job-resource-count": -1})J")).ok());
  EXPECT_FALSE(control_job_options_from_json(parse(R"J({"keep-cache": 1})J")).ok());
  EXPECT_FALSE(control_job_options_from_json(parse(R"J([])J")).ok());
}

TEST(JobJson, SharedOptionsAreWrittenAsOneInputObject) {
  auto j = decode(R"J({"input": {"src": ["a.html", "http://example.com/b.html"], "media": "screen"}})J");
  ASSERT_TRUE(j.ok());
  ASSERT_EQ(j->input_documents.size(), 2u);
  EXPECT_EQ(j->input_documents[0].input_options, j->input_documents[1].input_options);
  const json::json written = job_to_json(*j);
  const json::map& top = *written.get_map();
  EXPECT_EQ(top.size(), 4u);
  const json::map* input = top.at("input").get_map();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(json::to_string(input->at("src")), R"J(["a.html","http://example.com/b.html"])J");
  EXPECT_EQ(top.at("raster"), json::json(json::map{}));
  auto again = job_from_json(locator::stdin_locator(), written);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *j);
}

TEST(JobJson, RichJobRoundTrips) {
  const char* text = R"J({"input": [{"src": "a.html", "type": "html", "base": "http://base.test/",
                                    "scripts": ["s.js"], "iframes": true, "default-style": false},
                                   {"src": "b.html", "type": "auto", "author-style": false}],
                         "pdf": {"encrypt": {"key-bits": 40, "user-password": "u", "disallow-copy": true,
                                             "allow-assembly": true},
                                 "pdf-profile": "PDF/A-1a+PDF/UA-1", "pdf-script": {"url": "doc.js"},
                                 "pdf-xmp": "m.xmp", "pdf-id": "id", "producer": false, "pdf-lang": "de",
                                 "pdf-output-intent": "o.icc", "fallback-cmyk-profile": "c.icc",
                                 "pdf-event-scripts": {"did-save": "saved()"}, "tagged-pdf": true,
                                 "pdf-forms": true, "color-options": "use-rich-black", "color-conversion": "full",
                                 "attach": [{"url": "x.txt", "description": "about x"}]},
                         "metadata": {"title": "T", "subject": "S", "author": "A", "creator": "C",
                                      "keywords": "k1, k2"}})J";
  auto j = decode(text);
  ASSERT_TRUE(j.ok());
  const json::json written = job_to_json(*j);
  auto again = job_from_json(locator::stdin_locator(), written);
  ASSERT_TRUE(again.ok()) << json::to_string(written);
  EXPECT_EQ(*again, *j);
  EXPECT_EQ(job_to_json(*again), written);
  const json::map& pdf = *written.get_map()->at("pdf").get_map();
  EXPECT_EQ(json::to_string(pdf.at("pdf-profile")), R"J("PDF/A-1a+PDF/UA-1")J");
  EXPECT_EQ(json::to_string(pdf.at("producer")), "false");
}

TEST(JobJson, ColorConversionProfileResolvesAgainstTheBase) {
  const auto base = locator::parse_absolute("file:///jobs/run1/");
  auto j = job_from_json(base, parse(R"J({"input": {}, "pdf": {"color-conversion": "url(p.icc) no-embed saturation"}})J"));
  ASSERT_TRUE(j.ok());
  const color_conversion::color_conversion expected{color_conversion::color_conversion_target{
      locator::resolve(base, "p.icc"), color_conversion::rendering_intent::saturation,
      color_conversion::maybe_embed_icc_profile::no_embed_icc_profile}};
  EXPECT_EQ(j->pdf_options.color_conversion, expected);
  const json::json written = job_to_json(*j);
  EXPECT_EQ(json::to_string(written.get_map()->at("pdf").get_map()->at("color-conversion")),
            R"J("url(\"/jobs/run1/p.icc\") saturation no-embed")J");
  // Written as an absolute path, the profile reads back as the same file.
  auto again = job_from_json(locator::stdin_locator(), written);
  ASSERT_TRUE(again.ok());
  const auto* target = std::get_if<color_conversion::color_conversion_target>(&again->pdf_options.color_conversion);
  ASSERT_TRUE(target);
  EXPECT_EQ(locator::url_string(target->profile), "/jobs/run1/p.icc");
  EXPECT_EQ(job_to_json(*again), written);
}

TEST(JobJson, StandardInputIsWrittenAsDash) {
  job j;
  j.input_documents.push_back(input_doc_with_defaults(stdin_{}));
  j.metadata = metadata::empty_metadata();
  j.pdf_options = metadata::default_pdf_options();
  const json::json written = job_to_json(j);
  EXPECT_EQ(json::to_string(written.get_map()->at("input").get_map()->at("src")), R"J(["-"])J");
  EXPECT_EQ(json::to_string(written.get_map()->at("pdf").get_map()->at("color-conversion")), R"J("none")J");
  // Read back, "-" names a file.
  auto again = job_from_json(locator::stdin_locator(), written);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(std::holds_alternative<locator::locator>(again->input_documents[0].input_src));
  EXPECT_EQ(locator::url_string(input_src_locator(stdin_{})), "-");
  // No documents: an empty list.
  j.input_documents.clear();
  EXPECT_EQ(json::to_string(job_to_json(j).get_map()->at("input")), "[]");
}

TEST(Job, StripUrlPasswords) {
  auto j = decode(R"J({"input": {"src": ["http://u:secret@host.test/a.html", "b.html"],
                                "base": "https://u:secret@host.test/", "styles": ["http://v:pw@h.test/s.css"]}})J");
  ASSERT_TRUE(j.ok());
  const job stripped = strip_url_passwords(*j);
  const std::string text = json::to_string(job_to_json(stripped));
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("pw@"), std::string::npos) << text;
  EXPECT_NE(text.find("u@host.test"), std::string::npos) << text;

  auto plain = decode(R"J({"input": {"src": ["http://host.test/a.html", "b.html"], "styles": ["s.css"]}})J");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(strip_url_passwords(*plain), *plain);
}

TEST(Job, OutputDestinationsCompare) {
  auto sink = bulkio::buffer::new_memory_buffer(4);
  const output_dest a = buffer{sink};
  const output_dest b = buffer{sink};
  const output_dest c = buffer{bulkio::buffer::new_memory_buffer(4)};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_LT(output_dest{none{}}, output_dest{stdout_{}});
  EXPECT_LT(output_dest{stdout_{}}, a);
}

TEST(MemoryBuffer, GrowsAndRefusesWritesAfterClose) {
  auto sink = bulkio::buffer::new_memory_buffer(2);
  sink->write_string("%PDF-");
  sink->write_string(std::string(1000, 'x'));
  EXPECT_EQ(sink->length(), 1005u);
  bulkio::buffer::close(*sink);
  EXPECT_EQ(sink->contents().length(), 1005);
  EXPECT_TRUE(sink->contents().view().starts_with("%PDF-x"));
  EXPECT_THROW(sink->write_string("late"), io_error::io_error);
}

}  // namespace
}  // namespace zelvar::job
