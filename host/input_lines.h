// The texts of `check -` and `check --input FILE`: one a line, read and
// decoded as the bytes come, so that an input of any length needs only the
// memory of its longest line. Where the bytes come from is each program's
// own (ByteSource): a Windows handle, a C++ stream.
//
// Decoding is strict: the bytes are UTF-16 (little- or big-endian) when they
// begin with that byte-order mark, otherwise UTF-8 (a UTF-8 byte-order mark is
// dropped) or, when the user asks for it, the system's ANSI code page. A line
// that is not valid in its encoding, that holds a NUL (what UTF-16 without a
// byte-order mark looks like) or that is longer than kMaxLineBytes ends the
// reading with a RuntimeError naming the line: no text is ever judged after a
// silent replacement of what it says.
//   "C:\\a.exe\r\n\r\nC:\\b.exe"  => L"C:\\a.exe" (line 1), L"C:\\b.exe" (line 3)
//   "a\nC:\\f\xFCr.txt\n"         => L"a", then "list.txt line 2 is not valid UTF-8 (byte 0xFC at column 5)"
//
// Lines end at LF; a CR before it is dropped; lines that are empty or only
// blanks carry no text and are passed over (they still count for the line
// numbers of the messages).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The longest line taken, in bytes: as much as scan reads of one value.
inline constexpr size_t kMaxLineBytes = 16 * 1024 * 1024;

// Bytes read in order, in pieces of any size.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `into`; 0 at the end. Throws RuntimeError when
  // the bytes cannot be read.
  virtual size_t Read(char* into, size_t size) = 0;
};

// The system's ANSI code page, where a program has one (refcheck.exe).
class CodePage {
 public:
  virtual ~CodePage() = default;
  virtual unsigned Number() const = 0;  // 1252
  // The bytes as text; false when they are not valid in the code page.
  virtual bool Decode(std::string_view bytes, std::wstring& text) const = 0;
};

class InputLines {
 public:
  // source: how messages name the input ("standard input", "list.txt").
  // codePage: the system's, or nullptr where the program has none; with
  // ansi (--ansi) the bytes without a byte-order mark are in it, otherwise
  // a message on bytes that are not UTF-8 points to --ansi.
  InputLines(ByteSource& bytes, std::wstring source, const CodePage* codePage, bool ansi);

  // The next text; false at the end of the input.
  bool Next(std::wstring& text);

  // The number of the line Next returned last (the first line is 1).
  size_t LineNumber() const { return line_; }

 private:
  enum class Form { Unknown, Utf8, Utf16Le, Utf16Be };

  bool Fill();  // reads more; false at the end
  bool NextRawLine(std::string& bytes);
  std::wstring Decode(const std::string& bytes) const;
  [[noreturn]] void Refuse(const std::wstring& what) const;

  ByteSource& bytes_;
  std::wstring source_;
  const CodePage* codePage_;
  bool ansi_;
  Form form_ = Form::Unknown;
  bool utf8Mark_ = false;  // a UTF-8 byte-order mark: UTF-8 even when ANSI was asked for
  std::string buffer_;  // bytes read and not yet split into lines
  size_t start_ = 0;    // where the next line begins in buffer_
  bool ended_ = false;
  size_t line_ = 0;
};

}  // namespace host
