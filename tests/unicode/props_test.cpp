#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

#include "unicode/bidi.h"
#include "unicode/emoji.h"
#include "unicode/script.h"
#include "unicode/unicode_category.h"
#include "unicode/unicode_joining.h"
#include "unicode/unicode_props.h"

using namespace zelvar;

TEST(UnicodeProps, Scripts) {
  const std::pair<uint32_t, uint32_t> rows[] = {
      {0x41, 69},     {0x627, 4},      {0x4E00, 48},    {0x3042, 52},   {0x30A2, 60},
      {0x300, 160},   {0x20, 161},     {0x378, 162},    {0xE01EF, 160}, {0xE01F0, 162},
      {0xD800, 162},  {0x110000, 162}, {0xFFFFFFFF, 162},
      {0x11F00, 162},  // Kawi, a script after the pinned list
      {0x1E4D0, 162},  // Nag Mundari
  };
  for (auto [c, n] : rows) EXPECT_EQ(unicode_props::script(c), n) << std::hex << c;
  EXPECT_EQ(unicode::script::script_name(unicode::script::script::aghb), "Caucasian Albanian");
  EXPECT_EQ(unicode::script::script_name(unicode::script::script::copt), "Coptic, Qaac");
  EXPECT_EQ(unicode::script::script_name(unicode::script::script::hmnp), "Nyiakeng Puachue Hmong");
  EXPECT_EQ(unicode::script::script_name(unicode::script::script::zzzz), "Unknown");
  EXPECT_EQ(unicode::script::script_name(unicode::script::script::sgnw), "SignWriting");
}

TEST(UnicodeProps, BidiClasses) {
  const std::pair<uint32_t, uint32_t> rows[] = {
      {0x41, 1},    {0x5D0, 2},    {0x590, 2},    {0x627, 3},   {0x30, 4},     {0x2B, 5},     {0x23, 6},
      {0x660, 7},   {0x2C, 8},     {0x300, 9},    {0x200B, 10}, {0xE0001, 10}, {0x2029, 11},  {0x9, 12},
      {0x20, 13},   {0x21, 14},    {0x202A, 15},  {0x202D, 16}, {0x202B, 17},  {0x202E, 18},  {0x202C, 19},
      {0x2066, 20}, {0x2067, 21},  {0x2068, 22},  {0x2069, 23}, {0xD800, 1},   {0x110000, 1},
  };
  for (auto [c, n] : rows) EXPECT_EQ(unicode_props::bidi_class(c), n) << std::hex << c;
  EXPECT_EQ(unicode::bidi::bidi_mirror(0x41), std::nullopt);
  const std::pair<char32_t, char32_t> pairs[] = {{0x28, 0x29}, {0x3C, 0x3E}, {0xAB, 0xBB},
                                                 {0x2264, 0x2265}, {0x300C, 0x300D}, {0xFF62, 0xFF63}};
  for (auto [a, b] : pairs) {
    EXPECT_EQ(unicode::bidi::bidi_mirror(a), b);
    EXPECT_EQ(unicode::bidi::bidi_mirror(b), a);
  }
  EXPECT_EQ(unicode_props::bidi_mirror(0xD800), 0u);
  EXPECT_EQ(unicode_props::bidi_mirror(0x2201), 0u);  // mirrored, but no partner glyph
}

TEST(UnicodeProps, CategoriesJoiningEmoji) {
  EXPECT_EQ(unicode_props::general_category(0x870), 5u);
  EXPECT_EQ(unicode_props::general_category(0x11F00), 6u);  // Mn since Unicode 15.0
  EXPECT_EQ(unicode_props::general_category(0x1F1E6), 22u);
  EXPECT_EQ(unicode_props::general_category(0x110000), 30u);
  EXPECT_EQ(unicode_props::general_category(0xDC00), 30u);
  const std::pair<uint32_t, uint32_t> joining[] = {{0x628, 3}, {0x627, 1}, {0x200D, 4}, {0x64B, 6},
                                                   {0x41, 5},  {0xA872, 2}, {0x110000, 5}};
  for (auto [c, n] : joining) EXPECT_EQ(unicode_props::joining_type(c), n) << std::hex << c;
  for (uint32_t c : {0x23u, 0x30u, 0xA9u, 0x2764u}) {
    EXPECT_EQ(unicode_props::is_emoji(c), 1u) << std::hex << c;
    EXPECT_EQ(unicode_props::is_emoji_presentation(c), 0u) << std::hex << c;
  }
  for (uint32_t c : {0x231Au, 0x1F600u, 0x1F1E6u}) {
    EXPECT_EQ(unicode_props::is_emoji(c), 1u) << std::hex << c;
    EXPECT_TRUE(unicode::emoji::is_emoji_presentation(c)) << std::hex << c;
  }
  EXPECT_EQ(unicode_props::is_emoji(0x41), 0u);
  EXPECT_EQ(unicode_props::is_emoji_presentation(0x41), 0u);

  using unicode_category::is_punctuation, unicode_category::is_alphanumeric, unicode_category::is_word_char;
  EXPECT_TRUE(is_punctuation(0x2D));
  EXPECT_TRUE(is_punctuation(0xAB));
  EXPECT_FALSE(is_punctuation(0x2B));
  EXPECT_TRUE(is_alphanumeric(0xBD));  // No
  EXPECT_FALSE(is_alphanumeric(0x20));
  EXPECT_TRUE(is_word_char(0x301));
  EXPECT_TRUE(is_word_char(0x200D));
  EXPECT_FALSE(is_word_char(0x30));
}

// Every code point: our numbers name the values of the platform's data, so
// a slip in one of the translation tables cannot hide in a rare character.
TEST(UnicodeProps, NumbersNameTheCharacterData) {
  static const char* const bidi_names[] = {"", "L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B",
                                           "S", "WS", "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI",
                                           "FSI", "PDI"};
  static const char* const category_names[] = {"", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                               "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc",
                                               "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};
  static const char* const joining_names[] = {"", "R", "L", "D", "C", "U", "T"};
  auto short_name = [](UProperty p, int32_t v) {
    const char* n = u_getPropertyValueName(p, v, U_SHORT_PROPERTY_NAME);
    return std::string(n ? n : "?");
  };
  int failures = 0;
  for (UChar32 c = 0; c <= 0x10FFFF && failures < 20; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    auto u = static_cast<uint32_t>(c);
    UErrorCode status = U_ZERO_ERROR;
    std::string script = uscript_getShortName(uscript_getScript(c, &status));
    for (char& ch : script) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    uint32_t n = unicode_props::script(u);
    bool known = false;
    for (uint32_t k = 1; k <= unicode::script::script_count; ++k) known |= script == unicode::script::script_code(k);
    std::string ours = unicode::script::script_code(n);
    if (known ? ours != script : n != 162) ++failures, ADD_FAILURE() << "script " << std::hex << c;
    if (bidi_names[unicode_props::bidi_class(u)] != short_name(UCHAR_BIDI_CLASS, u_charDirection(c)))
      ++failures, ADD_FAILURE() << "bidi class " << std::hex << c;
    if (category_names[unicode_props::general_category(u)] != short_name(UCHAR_GENERAL_CATEGORY, u_charType(c)))
      ++failures, ADD_FAILURE() << "category " << std::hex << c;
    if (joining_names[unicode_props::joining_type(u)] !=
        short_name(UCHAR_JOINING_TYPE, u_getIntPropertyValue(c, UCHAR_JOINING_TYPE)))
      ++failures, ADD_FAILURE() << "joining type " << std::hex << c;
  }
}
