/*
 * Links script numbers, four-letter codes and readable names. char_script gets the number from
 * unicode_props, script_code turns it into a code, and script_name passes that code to ICU to get
 * the long name.
 */
#include "unicode/script.h"

#include <unicode/uchar.h>

#include <array>

#include "unicode/unicode_props.h"

namespace zelvar::unicode::script {

namespace {
// The position carries the meaning: script number n is at index n - 1, so "arab" at index 3 is
// number 4. An entry inserted or moved here shifts the numbers and must be matched in the script
// enum.
constexpr std::array<const char*, script_count> codes = {"adlm", "aghb", "ahom", "arab", "armi", "armn", "avst", "bali", "bamu", "bass", "batk", "beng", "bhks", "bopo", "brah", "brai", "bugi", "buhd", "cakm", "cans", "cari", "cham", "cher", "chrs", "copt", "cpmn", "cprt", "cyrl", "deva", "diak", "dogr", "dsrt", "dupl", "egyp", "elba", "elym", "ethi", "geor", "glag", "gong", "gonm", "goth", "gran", "grek", "gujr", "guru", "hang", "hani", "hano", "hatr", "hebr", "hira", "hluw", "hmng", "hmnp", "hung", "ital", "java", "kali", "kana", "khar", "khmr", "khoj", "kits", "knda", "kthi", "lana", "laoo", "latn", "lepc", "limb", "lina", "linb", "lisu", "lyci", "lydi", "mahj", "maka", "mand", "mani", "marc", "medf", "mend", "merc", "mero", "mlym", "modi", "mong", "mroo", "mtei", "mult", "mymr", "nand", "narb", "nbat", "newa", "nkoo", "nshu", "ogam", "olck", "orkh", "orya", "osge", "osma", "ougr", "palm", "pauc", "perm", "phag", "phli", "phlp", "phnx", "plrd", "prti", "rjng", "rohg", "runr", "samr", "sarb", "saur", "sgnw", "shaw", "shrd", "sidd", "sind", "sinh", "sogd", "sogo", "sora", "soyo", "sund", "sylo", "syrc", "tagb", "takr", "tale", "talu", "taml", "tang", "tavt", "telu", "tfng", "tglg", "thaa", "thai", "tibt", "tirh", "tnsa", "toto", "ugar", "vaii", "vith", "wara", "wcho", "xpeo", "xsux", "yezi", "yiii", "zanb", "zinh", "zyyy", "zzzz"};
}  // namespace

script char_script(codepoint::unicode c) { return static_cast<script>(unicode_props::script(c)); }

// Zero and numbers past script_count fall back to "zzzz", the code for an unknown script.
const char* script_code(uint32_t n) { return n >= 1 && n <= script_count ? codes[n - 1] : "zzzz"; }

std::string script_name(script s) {
  if (s == script::copt) return "Coptic, Qaac";
  // ICU ignores case when matching property value names, so the lower-case codes work. A code it
  // does not know gives a negative value and ends as "Unknown".
  int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, script_code(static_cast<uint32_t>(s)));
  const char* name = code < 0 ? nullptr : u_getPropertyValueName(UCHAR_SCRIPT, code, U_LONG_PROPERTY_NAME);
  std::string out = name ? name : "Unknown";
  // ICU's long names join words with underscores: "Old_Italic" becomes "Old Italic".
  for (char& ch : out)
    if (ch == '_') ch = ' ';
  return out;
}

}  // namespace zelvar::unicode::script
