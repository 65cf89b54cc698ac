/*
 * Runs the PDF command-line tools and turns their printed reports into strings and lists that a
 * test can compare. Each question starts its own tool run through run_tool, and nothing is kept
 * between calls. Apart from qpdf_problems, the readers look only at standard output, so a tool
 * that fails shows up as an empty or short result, not as an error. solid_png and in_order start
 * no tool.
 */
#include "pdf_tools.h"

#include <zlib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/tools.h"

namespace zelvar::test {

namespace {

tool_run run_tool(const std::vector<std::string>& args) {
  // A named local, so that it outlives the call to run, which is handed a path inside it.
  const scratch_dir dir;
  return run(args, (dir.path / "tool").string());
}

}  // namespace

std::optional<std::string> missing_pdf_tool() {
  for (const char* tool : {"qpdf", "pdftotext", "pdfinfo", "pdfimages"})
    if (!have(tool)) return std::string(tool);
  return std::nullopt;
}

std::string qpdf_problems(const std::string& pdf) {
  const tool_run r = run_tool({"qpdf", "--check", pdf});
  // Anything on standard error counts as a problem, even with status 0.
  if (r.status == 0 && r.err.empty()) return "";
  return "qpdf status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

std::string pdf_text(const std::string& pdf) { return run_tool({"pdftotext", "-enc", "UTF-8", pdf, "-"}).out; }

std::vector<std::string> pdf_lines(const std::string& pdf) {
  const std::string text = run_tool({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}).out;
  std::vector<std::string> lines;
  std::string line;
  // The added newline flushes a last line that has none of its own. A form feed ends a line too,
  // so it never sticks to the first line of the next page.
  for (char c : text + "\n") {
    if (c != '\n' && c != '\f') {
      line += c;
      continue;
    }
    const auto first = line.find_first_not_of(' ');
    // For "  ab  " first is 2 and the last non-space is 3, so 3 + 1 - 2 = 2 characters are kept.
    if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(' ') + 1 - first));
    line.clear();
  }
  return lines;
}

std::vector<word_box> pdf_word_boxes(const std::string& pdf) {
  const std::string text = run_tool({"pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"}).out;
  std::vector<word_box> out;
  int page = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Counted before the line is searched for a word, so words on the first page get 1.
    if (line.find("<page ") != std::string::npos) ++page;
    const auto at = line.find("<word ");
    if (at == std::string::npos) continue;
    word_box b;
    b.page = page;
    const auto number = [&](const char* key) {
      // Searching from the word tag on; a missing attribute reads as 0. For xMin="56.8" the offset
      // skips the four letters, the equals sign and the quote, and stod stops at the closing
      // quote.
      const auto k = line.find(std::string(key) + "=\"", at);
      return k == std::string::npos ? 0.0 : std::stod(line.substr(k + std::string(key).size() + 2));
    };
    b.x_min = number("xMin");
    b.y_min = number("yMin");
    b.x_max = number("xMax");
    b.y_max = number("yMax");
    const auto open = line.find('>', at), close = line.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) continue;
    // Taken as it stands in the markup: entities such as &amp; are not decoded.
    b.word = line.substr(open + 1, close - open - 1);
    out.push_back(std::move(b));
  }
  return out;
}

std::string pdf_info(const std::string& pdf, const std::string& field) {
  const std::string report = run_tool({"pdfinfo", pdf}).out;
  // The leading newline ties the field to the start of a line, so "Size" does not match inside
  // "Page Size:". The report gets one in front as well, so that its first line can match.
  const std::string key = "\n" + field + ":";
  auto at = ("\n" + report).find(key);
  if (at == std::string::npos) return "";
  at += key.size() - 1;  // past the colon, in the report itself
  const auto end = report.find('\n', at);
  std::string value = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const auto first = value.find_first_not_of(' ');
  return first == std::string::npos ? "" : value.substr(first);
}

std::vector<std::string> pdf_links(const std::string& pdf) {
  // page type url; one heading line first.
  std::istringstream lines(run_tool({"pdfinfo", "-url", pdf}).out);
  std::vector<std::string> links;
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, type, url;
    // A line with fewer than three fields is passed over.
    if (fields >> page >> type >> url) links.push_back(url);
  }
  return links;
}

std::vector<std::string> pdf_images(const std::string& pdf) {
  // page num type width height ...; two heading lines first.
  std::istringstream lines(run_tool({"pdfimages", "-list", pdf}).out);
  std::vector<std::string> images;
  std::string line;
  // Stops early when the report is shorter than its headings, which leaves the list empty.
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, num, type, width, height;
    if (fields >> page >> num >> type >> width >> height) images.push_back(width + " x " + height);
  }
  return images;
}

// Puts together the PNG signature and the three chunks a minimal image needs, in the order the
// format demands: IHDR, IDAT, IEND.
std::string solid_png(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  auto u32 = [](std::uint32_t v) {
    // Most significant byte first, as PNG stores integers: 300 becomes 00 00 01 2C.
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    // The checksum covers the type and the data, while the length written in front counts the data
    // alone.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return u32(std::uint32_t(data.size())) + body + u32(std::uint32_t(crc));
  };
  std::string raw;
  // Each row is one filter byte and three bytes per pixel, so a 2 by 2 image gives 14 bytes before
  // compression.
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) raw += std::string{char(r), char(g), char(b)};
  }
  // Room for the worst case; compress then sets size to the bytes really written, and z is cut to
  // that.
  uLongf size = compressBound(uLong(raw.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  z.resize(size);
  // Eight bits per channel and colour type 2 (RGB), matching the rows above. The explicit length
  // keeps the zero bytes, at which a plain literal would end.
  const std::string header = u32(std::uint32_t(width)) + u32(std::uint32_t(height)) + std::string("\x08\x02\0\0\0", 5);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", z) + chunk("IEND", "");
}

bool in_order(const std::string& text, const std::initializer_list<std::string>& parts) {
  std::size_t at = 0;
  for (const auto& p : parts) {
    at = text.find(p, at);
    if (at == std::string::npos) return false;
    // Moves past the match, so parts cannot overlap: "aa" twice needs four letters. An empty list
    // counts as in order.
    at += p.size();
  }
  return true;
}

}  // namespace zelvar::test
