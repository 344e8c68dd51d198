// ASCII-only letter questions and case folding, for every character type the
// code holds text in (char, wchar_t, char16_t). Only A-Z and a-z are letters
// here and only they fold: the standard tolower and towupper depend on the
// locale, and Windows folds file names by an upper-case table of its own
// (platform/offline/name_folding.h follows it where that matters).
//
//     AsciiUpper(u'a') => u'A'     AsciiUpper(u'\u00e4') => u'\u00e4'
#pragma once

#include <string>
#include <string_view>

namespace base {

template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

template <typename Char>
constexpr Char AsciiUpper(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

template <typename Char>
constexpr Char AsciiLower(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

namespace ascii_detail {
template <typename Char, Char (*Fold)(Char)>
std::basic_string<Char> Folded(std::basic_string_view<Char> text) {
  std::basic_string<Char> out(text);
  for (Char& c : out) c = Fold(c);
  return out;
}
}  // namespace ascii_detail

// The text with AsciiUpper (AsciiLower) applied to every character.
inline std::u16string ToUpperAscii(std::u16string_view text) {
  return ascii_detail::Folded<char16_t, AsciiUpper<char16_t>>(text);
}
inline std::wstring ToUpperAscii(std::wstring_view text) {
  return ascii_detail::Folded<wchar_t, AsciiUpper<wchar_t>>(text);
}
inline std::u16string ToLowerAscii(std::u16string_view text) {
  return ascii_detail::Folded<char16_t, AsciiLower<char16_t>>(text);
}
inline std::wstring ToLowerAscii(std::wstring_view text) {
  return ascii_detail::Folded<wchar_t, AsciiLower<wchar_t>>(text);
}

}  // namespace base
