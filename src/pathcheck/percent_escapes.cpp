#include "pathcheck/percent_escapes.h"

#include <cstdint>


namespace pathcheck {

namespace {

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The byte of the escape "%XX" at `at`, or -1 when there is none.
int EscapedByte(const CString& text, int at) {
  if (at + 2 >= text.GetLength() || text.GetAt(at) != u'%') return -1;
  const int high = HexDigitValue(text.GetAt(at + 1));
  const int low = HexDigitValue(text.GetAt(at + 2));
  if (high < 0 || low < 0) return -1;
  return high * 16 + low;
}

// The code point of the UTF-8 sequence of escapes that begins at `at` with
// the lead byte `lead`, or 0 when the escapes there form no valid sequence.
// `*next` is set behind the sequence.
uint32_t DecodeUtf8Escapes(const CString& text, int at, int lead, int* next) {
  int trailing = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
  } else {
    return 0;  // a continuation byte, or a lead byte UTF-8 does not use
  }
  uint32_t codePoint = static_cast<uint32_t>(lead) & (0x3Fu >> trailing);
  int position = at + 3;
  for (int i = 0; i < trailing; ++i, position += 3) {
    const int byte = EscapedByte(text, position);
    if (byte < 0 || (byte & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (static_cast<uint32_t>(byte) & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if (trailing == 2 && codePoint < 0x800) return 0;
  if (trailing == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return 0;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
  *next = position;
  return codePoint;
}

}  // namespace

CString DecodePercentEscapes(const CString& text) {
  if (text.Find(u'%') < 0) return text;
  CString decoded;
  const int length = text.GetLength();
  int at = 0;
  while (at < length) {
    const int byte = EscapedByte(text, at);
    // Not an escape, or "%00": a NUL would end the path wherever it is
    // handed on, so that escape is kept as written.
    if (byte <= 0) {
      decoded += text.GetAt(at);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      decoded += static_cast<char16_t>(byte);
      at += 3;
      continue;
    }
    int next = at + 3;
    const uint32_t codePoint = DecodeUtf8Escapes(text, at, byte, &next);
    if (codePoint == 0) {
      // Not UTF-8: the byte stands for the character of that number, as the
      // shell's own unescaping reads it.
      decoded += static_cast<char16_t>(byte);
      at += 3;
      continue;
    }
    if (codePoint >= 0x10000) {
      const uint32_t offset = codePoint - 0x10000;
      decoded += static_cast<char16_t>(0xD800 + (offset >> 10));
      decoded += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    } else {
      decoded += static_cast<char16_t>(codePoint);
    }
    at = next;
  }
  return decoded;
}

}  // namespace pathcheck
