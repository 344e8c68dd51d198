#include "platform/offline/name_folding.h"

#include "base/ascii.h"

namespace offline {

char16_t UpperCaseForNames(char16_t c) {
  if (c < 0x80) return base::AsciiUpper(c);
  // Latin-1: à..þ but ÷; ÿ; the micro sign is the Greek mu.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  if (c == 0xFF) return 0x178;
  if (c == 0xB5) return 0x39C;
  // Latin Extended-A: pairs, upper case first, except where the runs shift.
  if (c == 0x131) return u'I';  // dotless i
  if (c == 0x17F) return u'S';  // long s
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c & ~1u);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    return (c & 1u) == 0 ? char16_t(c - 1) : c;
  }
  // Greek: final sigma is sigma.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return char16_t(c - 32);
  if (c >= 0x3AC && c <= 0x3AF) {
    static const char16_t kTonos[] = {0x386, 0x388, 0x389, 0x38A};
    return kTonos[c - 0x3AC];
  }
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return char16_t(c - 63);
  // Cyrillic.
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  // Fullwidth Latin letters.
  if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 32);
  return c;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = UpperCaseForNames(c);
  return out;
}

bool HasCaseBeyondTheTable(std::u16string_view name) {
  static const struct {
    char16_t first, last;
  } kCasedRanges[] = {
      {0x0180, 0x024F},  // Latin Extended-B
      {0x0370, 0x0385},  // Greek beyond the table's letters
      {0x03CF, 0x03FF},
      {0x0460, 0x052F},  // Cyrillic beyond the basic letters, Cyrillic Supplement
      {0x0531, 0x058F},  // Armenian
      {0x10A0, 0x10FF},  // Georgian
      {0x1E00, 0x1FFF},  // Latin Extended Additional, Greek Extended
      {0x2160, 0x2184},  // Roman numerals
      {0x24B6, 0x24E9},  // circled letters
      {0x2C00, 0x2CFF},  // Glagolitic, Latin Extended-C, Coptic
      {0xA640, 0xA69F},  // Cyrillic Extended-B
      {0xA720, 0xA7FF},  // Latin Extended-D
  };
  for (char16_t c : name) {
    for (const auto& range : kCasedRanges) {
      if (c >= range.first && c <= range.last) return true;
    }
  }
  return false;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseForNames(a[i]) != UpperCaseForNames(b[i])) return false;
  }
  return true;
}

}  // namespace offline
