// Paths whose names end in dots and blanks, and what Windows finds at each:
// the one table the platforms that answer without Windows (the offline
// installation, the tests' platform) are held to, and that the Wine tests
// hold Windows' own answers to in both prefixes. Windows reads a name on
// the way (a folder followed by a separator, the last name too when the path
// ends in one) without one trailing dot, its blanks kept; the last name of a
// path that ends in no separator without all its trailing dots and blanks.
//
// Each path is below a folder that holds ZiDot\zidot.exe and ZiDot\Sub.
#pragma once

namespace trailing_dots {

enum class Found { kNothing, kFile, kFolder };

struct Case {
  const char16_t* below;  // the path below the folder
  Found found;
};

inline constexpr const char16_t* kFolder = u"ZiDot";
inline constexpr const char16_t* kFile = u"ZiDot\\zidot.exe";
inline constexpr const char16_t* kSubfolder = u"ZiDot\\Sub";

inline constexpr Case kCases[] = {
    // A folder on the way: one dot goes, blanks stay.
    {u"ZiDot.\\zidot.exe", Found::kFile},
    {u"ZiDot..\\zidot.exe", Found::kNothing},  // in "ZiDot."
    {u"ZiDot...\\zidot.exe", Found::kNothing},
    {u"ZiDot \\zidot.exe", Found::kNothing},
    {u"ZiDot. \\zidot.exe", Found::kNothing},
    {u"ZiDot .\\zidot.exe", Found::kNothing},  // in "ZiDot "
    {u"ZiDot. . .\\zidot.exe", Found::kNothing},
    {u"ZiDot.\\Sub.\\..\\zidot.exe", Found::kFile},
    {u"ZiDot.\\Sub..\\..\\zidot.exe", Found::kFile},
    {u"ZiDot.\\.\\zidot.exe", Found::kFile},
    {u".\\ZiDot.\\zidot.exe", Found::kFile},
    {u"ZiDot\\..\\ZiDot.\\zidot.exe", Found::kFile},
    // The last name: every trailing dot and blank goes.
    {u"ZiDot\\zidot.exe.", Found::kFile},
    {u"ZiDot\\zidot.exe..", Found::kFile},
    {u"ZiDot\\zidot.exe. . ", Found::kFile},
    {u"ZiDot\\zidot.exe ", Found::kFile},
    {u"ZiDot.", Found::kFolder},
    {u"ZiDot..", Found::kFolder},
    {u"ZiDot. .", Found::kFolder},
    {u"ZiDot.\\Sub. ", Found::kFolder},
    {u"ZiDot.\\Sub .", Found::kFolder},
    // A path that ends in a separator: its last name is one on the way.
    {u"ZiDot.\\", Found::kFolder},
    {u"ZiDot.\\Sub.\\", Found::kFolder},
    {u"ZiDot..\\", Found::kNothing},
    {u"ZiDot \\", Found::kNothing},
    {u"ZiDot. \\", Found::kNothing},
    {u"ZiDot.\\zidot.exe\\", Found::kNothing},
    {u"ZiDot.\\zidot.exe.\\", Found::kNothing},
};

}  // namespace trailing_dots
