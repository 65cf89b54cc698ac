// exiftool, an independent reader and writer of XMP, as the oracle: what we
// write it must read as the metadata we meant, and what it writes we must
// read and write back so that it finds the same tags again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "fixture.h"
#include "writepdf/xmp.h"

namespace zelvar::writepdf::xmp {
namespace {

namespace model = zelvar::xmp;

// Both tests check for this exact path and skip when it is absent, so a copy installed elsewhere
// does not count.
const char* const exiftool = "/usr/bin/exiftool";

// Gives back what the command prints on standard output. The exit status from pclose is dropped,
// so callers judge by the text or by the file that should exist afterwards. Standard error is
// caught where the command itself ends in 2>&1. The command passes through the shell, so callers
// do their own quoting.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// The XMP tags exiftool reads from the file, and its warnings and errors.
json::map tags_of(const std::string& path) {
  // The -G1 option puts the group before each tag, as in XMP-dc:Title, which the filter below and
  // the expected keys rely on; -a keeps duplicate tags.
  const std::string text = run(std::string(exiftool) + " -j -G1 -a '" + path + "' 2>&1");
  auto parsed = json::parse_string(text);
  // For one file a JSON list with one object is expected. Anything else, such as a message mixed
  // in by 2>&1, fails the test with the raw text and yields an empty map.
  if (!parsed.ok() || !parsed->get_list() || parsed->get_list()->size() != 1) {
    ADD_FAILURE() << "exiftool said: " << text;
    return {};
  }
  json::map out;
  // Tags of other groups, such as the file's own name and dates, are left out because they would
  // differ between the two files of the round trip.
  for (const auto& [key, value] : *(*parsed->get_list())[0].get_map())
    if (key.starts_with("XMP-") || key.find("Warning") != std::string::npos || key.find("Error") != std::string::npos)
      out.emplace(key, value);
  return out;
}

// Absence becomes a text of its own, so the caller's comparison shows it beside the key. A value
// that is not a string is printed as JSON, so a bare 2 still compares equal to "2".
std::string text_of(const json::map& tags, const std::string& key) {
  auto it = tags.find(key);
  if (it == tags.end()) return "<absent>";
  if (const auto* s = it->second.get_string()) return json::unescape_string(*s);
  return json::to_string(it->second);
}

// exiftool shows dates with colons in the date and a blank before the time.
std::string shown_date(const isodate::date& d) {
  // The date must carry a time, because the positions are those of the full form: 4 and 7 hold the
  // hyphens and 10 the T. 2024-02-29T13:05:09Z becomes 2024:02:29 13:05:09Z.
  std::string s = isodate::date_to_string(d);
  s[4] = s[7] = ':';
  s[10] = ' ';
  return s;
}

using fixture = test::files_fixture;

TEST(XmpByExiftool, ReadsWhatWeWrite) {
  if (!std::filesystem::exists(exiftool)) GTEST_SKIP() << exiftool << " is absent (libimage-exiftool-perl)";
  fixture f;
  metadata::metadata m;
  // One value gathers markup characters, a CDATA end, quotes, a tab, CR LF, a control character
  // and a byte that is not UTF-8. The expected title goes through xml_text, so the test asks for
  // the text as that conversion leaves it.
  m.title = "T & <x> ]]> \"q\" tab\there\r\nnext \x01\xff end";
  m.subject = "Subject";
  m.author = "Ann Author";
  m.keywords = {"one", "two"};
  m.creator = "Creator tool";
  m.creation_date = isodate::date{2024, 2, 29, isodate::time{13, 5, 9, isodate::utc{}}};
  // The offset is in minutes: -210 is -03:30.
  m.modification_date = isodate::date{2025, 1, 2, isodate::time{3, 4, 5, isodate::timezone_offset{-210}}};
  // Sixteen ASCII characters serve as the sixteen bytes: '0' is 30 in hex and 'f' is 66, hence the
  // DocumentID expected below.
  m.document_uuid = bytes::from_string("0123456789abcdef");
  auto o = metadata::default_pdf_options();
  o.pdf_profile = pdf::profile::make(pdf::profile::profile_kind::pdfa_2a, pdf::profile::maybe_pdfua::yes_pdfua_1);
  const auto packet = document_xmp(f.g, f.ld, o, m, metadata::identify_pdf_profile::may_identify_pdf_profile);
  const json::map tags = tags_of(f.dir.write("ours.xmp", model::xmp_packet(packet)));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"XMP-dc:Title", model::xml_text(*m.title)},
      {"XMP-dc:Description", "Subject"},
      {"XMP-dc:Creator", "Ann Author"},
      {"XMP-dc:Format", "application/pdf"},
      {"XMP-pdf:Keywords", "one, two"},
      {"XMP-pdf:Producer", *metadata::producer_text(o.producer)},
      {"XMP-xmp:CreatorTool", "Creator tool"},
      {"XMP-xmp:CreateDate", shown_date(*m.creation_date)},
      {"XMP-xmp:ModifyDate", shown_date(*m.modification_date)},
      {"XMP-xmp:MetadataDate", shown_date(*m.modification_date)},
      {"XMP-xmpMM:DocumentID", "uuid:30313233-3435-3637-3839-616263646566"},
      {"XMP-xmpMM:VersionID", "1"},
      {"XMP-xmpMM:RenditionClass", "default"},
      {"XMP-pdfaid:Part", "2"},
      {"XMP-pdfaid:Conformance", "A"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(text_of(tags, key), value) << key;
  // tags_of keeps warnings and errors so that this loop can fail on them.
  for (const auto& [key, value] : tags)
    EXPECT_TRUE(key.find("Warning") == std::string::npos && key.find("Error") == std::string::npos)
        << key << ": " << json::to_string(value);
}

TEST(XmpByExiftool, WeWriteBackWhatItWrites) {
  if (!std::filesystem::exists(exiftool)) GTEST_SKIP() << exiftool << " is absent (libimage-exiftool-perl)";
  fixture f;
  const std::string made = (f.dir.path / "made.xmp").string();
  // Repeated assignments build lists: two subjects, two creators and two history entries. The
  // single quotes keep the shell away from &, < and the blanks, and the \n is a real line break
  // inside them.
  run(std::string(exiftool) + " -q -o '" + made +
      "' '-XMP-dc:Title=T & <x> ]]> q' -XMP-dc:Title-de=Titel -XMP-dc:Subject=a -XMP-dc:Subject=b"
      " -XMP-dc:Creator=Ann -XMP-dc:Creator=Bob -XMP-xmp:Rating=3 -XMP-xmpMM:DerivedFromDocumentID=uuid:x"
      " -XMP-xmpMM:DerivedFromInstanceID=inst -XMP-photoshop:Headline=H -XMP-xmpRights:Marked=True"
      " '-XMP-iptcCore:CreatorWorkURL=http://a/?b=1&c' '-XMP-dc:Description=line one\nline two'"
      " -XMP-xmpMM:HistoryAction=saved -XMP-xmpMM:HistoryWhen=2024:01:02 -XMP-xmpMM:HistoryAction=converted"
      " -XMP-xmpMM:HistoryWhen=2024:01:03 2>&1");
  ASSERT_TRUE(std::filesystem::exists(made));
  auto read = model::read_xmp_file(f.g, f.ld, resource::locator::parse_command_line(made));
  ASSERT_TRUE(read);
  // A read can succeed and still complain, so the buffered log is searched for error and warning
  // lines too.
  for (const auto& line : log::take_buffered_lines(f.g))
    EXPECT_FALSE(line.starts_with("msg|err") || line.starts_with("msg|wrn")) << line;
  json::map original = tags_of(made);
  const json::map rewritten = tags_of(f.dir.write("again.xmp", model::xmp_packet(*read)));
  // The toolkit's name sits on x:xmpmeta, outside the packet's properties,
  // so only the original names it.
  const std::string toolkit = "XMP-x:XMPToolkit";
  EXPECT_TRUE(original.contains(toolkit));
  EXPECT_FALSE(rewritten.contains(toolkit));
  original.erase(toolkit);
  EXPECT_EQ(json::to_string(json::json(rewritten)), json::to_string(json::json(original)));
  // Two empty maps would also be equal, so a lower bound shows that tags really made the trip.
  EXPECT_GE(original.size(), 12u);
}

}  // namespace
}  // namespace zelvar::writepdf::xmp
