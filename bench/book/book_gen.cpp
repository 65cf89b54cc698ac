/*
 * Writes an HTML book as one growing string, drawing its words and its variations from a single
 * seeded random engine. The book emits a fixed head and then its chapters, which call down through
 * sections, paragraphs, lists and tables to single words and tags. All of them append to the same
 * output and add to the same counts, so the order of calls is the order of the text. Every draw
 * moves the engine on, so one draw more or less changes everything random that follows it. The
 * chapter total has to be set before the first paragraph, because links pick their targets from
 * it.
 */
#include "book_gen.h"

#include <iterator>
#include <random>
#include <string_view>

namespace zelvar::bench::book {

namespace {

// Real words of every length, so that hyphenation meets what a book has.
constexpr std::string_view words[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on", "not",
    "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you", "were",
    "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will", "would",
    "who", "so", "no", "time", "people", "water", "history", "between", "government", "development", "information",
    "understanding", "particularly", "responsibility", "international", "characteristic", "environmental",
    "administration", "nevertheless", "approximately", "communication", "circumstances", "experimental",
    "independence", "organization", "representative", "technological", "unfortunately", "architecture",
    "measurement", "relationship", "significantly", "temperature", "transformation", "philosophical",
    "mathematics", "population", "especially", "individual", "consideration", "interpretation", "literature",
    "manufacturing", "opportunity", "performance", "photograph", "possibility", "professional", "recommendation",
    "satisfactory", "traditional", "university", "vocabulary", "wonderful", "yesterday", "zoological",
    "agriculture", "beautiful", "celebration", "democratic", "electricity", "fundamental", "geography",
    "hospitality", "imagination", "journalism", "knowledge", "laboratory", "magnificent", "neighbourhood",
    "observation", "parliament", "quantitative", "revolutionary", "scientific", "telephone", "uncomfortable",
    "vegetable", "comfortable", "river", "mountain", "village", "morning", "evening", "letter", "window",
    "garden", "station", "question", "answer", "number", "paper", "study", "chapter", "figure", "table",
    "section", "reading", "writing", "printing", "margin", "column", "page", "line", "word", "book", "library",
    "city", "country", "market", "engine", "system", "method", "result", "process", "material", "structure",
    "surface", "pressure", "distance", "direction", "movement", "language", "machine"};

// The first 48 entries of the table, "the" to "so", are the short words. A word added to or taken
// from that part has to change this number too.
constexpr std::uint32_t short_words = 48;

// Holds the state of one book. Tags go through open and close, which do not check nesting, so each
// method closes what it opens.
class writer {
 public:
  explicit writer(std::uint32_t seed) : rng_(seed) {}

  // Gives a number from 0 to n - 1, at the cost of exactly one draw. n must not be 0. The slight
  // bias of the remainder does not matter for filler text.
  std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  void word() {
    // Short function words are about half of running text.
    out += words[pick(2) ? pick(short_words) : pick(std::size(words))];
    ++counts.words;
  }

  void words_n(int n) {
    for (int i = 0; i < n; ++i) {
      // The space goes before every word but the first, so the text ends without one and a closing
      // tag can follow directly.
      if (i) out += ' ';
      word();
    }
  }

  // The attributes are copied as they stand, with no escaping, so the caller passes them ready
  // quoted. Elements are counted here and not in close, which makes one count for each pair of
  // tags.
  void open(std::string_view tag, std::string_view attrs = {}) {
    out += '<';
    out += tag;
    if (!attrs.empty()) {
      out += ' ';
      out += attrs;
    }
    out += '>';
    ++counts.elements;
  }

  void close(std::string_view tag) {
    out += "</";
    out += tag;
    out += '>';
  }

  // About 85 words, with a few inline elements and a sentence break now
  // and then.
  void paragraph() {
    open("p");
    const int pieces = 12 + static_cast<int>(pick(3));
    for (int i = 0; i < pieces; ++i) {
      if (i) out += ' ';
      // Three of the eight results give an inline element, and the other five give a plain run of
      // 7 to 9 words.
      switch (pick(8)) {
        case 0:
          open("em");
          words_n(2);
          close("em");
          break;
        case 1:
          open("strong");
          words_n(1);
          close("strong");
          break;
        case 2:
          // A link may point forward to a chapter that is not written yet, since only the total is
          // needed. The number of draws does not depend on that total, so with one seed a larger
          // book opens with the same chapters as a smaller one, apart from link targets.
          open("a", "href=\"#c" + std::to_string(pick(chapters_ + 1)) + "\"");
          words_n(2);
          close("a");
          break;
        default:
          words_n(7 + static_cast<int>(pick(3)));
          if (pick(3) == 0) out += '.';
          break;
      }
    }
    out += '.';
    close("p");
    out += '\n';
  }

  void list() {
    const std::string_view tag = pick(2) ? "ul" : "ol";
    open(tag);
    for (int i = 0; i < 5; ++i) {
      open("li");
      words_n(8 + static_cast<int>(pick(5)));
      close("li");
    }
    close(tag);
    out += '\n';
  }

  // Every table has the same shape, one header row and six body rows of four cells, which makes 38
  // elements. The first column holds words and the others hold numbers up to 99999.
  void table() {
    open("table");
    open("thead");
    open("tr");
    for (int c = 0; c < 4; ++c) {
      open("th");
      word();
      close("th");
    }
    close("tr");
    close("thead");
    open("tbody");
    for (int r = 0; r < 6; ++r) {
      open("tr");
      for (int c = 0; c < 4; ++c) {
        open("td");
        if (c == 0)
          word();
        else
          out += std::to_string(pick(100000));
        ++counts.words;
        close("td");
      }
      close("tr");
    }
    close("tbody");
    close("table");
    out += '\n';
  }

  void chapter(int n) {
    open("section", "class=\"chapter\"");
    // The id is what the links in the paragraphs refer to, so both have to keep the form "c" and
    // number.
    open("h1", "id=\"c" + std::to_string(n) + "\"");
    out += "Chapter " + std::to_string(n) + ": ";
    words_n(3);
    close("h1");
    out += '\n';
    for (int s = 0; s < 9; ++s) {
      open("section");
      open("h2");
      words_n(4);
      close("h2");
      out += '\n';
      for (int p = 0; p < 4; ++p) paragraph();
      // Sections 1, 3, 5 and 7 get a list, and 3 and 7 a table after it. With four paragraphs in
      // each of the nine sections, a chapter has 36 paragraphs, 4 lists and 2 tables.
      if (s % 2 == 1) list();
      if (s % 4 == 3) table();
      close("section");
      out += '\n';
    }
    close("section");
    out += '\n';
  }

  void book(int scale) {
    chapters_ = 40 * scale;
    // Reserving the expected size up front avoids repeated regrowth. It is no limit: a longer book
    // still grows the string.
    out.reserve(static_cast<std::size_t>(scale) * 950'000);
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>A generated book</title>\n"
        "<style>\n"
        "@page { size: A4; margin: 2.5cm 2cm;\n"
        "  @top-center { content: string(chapter); font-style: italic }\n"
        "  @bottom-center { content: counter(page) \" of \" counter(pages) } }\n"
        "body { font-family: serif; font-size: 11pt; line-height: 1.35 }\n"
        "p { text-align: justify; hyphens: auto; margin: 0 0 0.5em }\n"
        "h1 { string-set: chapter content(); break-before: page; font-size: 20pt }\n"
        "h2 { font-size: 14pt; break-after: avoid }\n"
        "table { border-collapse: collapse; margin: 1em 0 }\n"
        "th, td { border: 0.5pt solid #444; padding: 2pt 6pt }\n"
        "</style>\n</head>\n<body>\n";
    // The head is written as raw text and not through open, so its elements are added by hand. A
    // tag added to that text has to raise this number.
    counts.elements += 6;  // html, head, meta, title, style, body
    for (int c = 1; c <= chapters_; ++c) chapter(c);
    out += "</body>\n</html>\n";
  }

  std::string out;
  book_counts counts;

 private:
  std::mt19937 rng_;
  int chapters_ = 0;
};

}  // namespace

// A scale below 1 counts as 1. The counts are overwritten, not added to, and may be null when the
// caller does not want them.
std::string make_book(std::uint32_t seed, int scale, book_counts* counts) {
  writer w(seed);
  w.book(scale < 1 ? 1 : scale);
  if (counts) *counts = w.counts;
  // The string is a member and not a local variable, so without the move it would be copied.
  return std::move(w.out);
}

}  // namespace zelvar::bench::book
