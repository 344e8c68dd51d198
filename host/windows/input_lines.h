// The texts of `check -` and `check --input FILE`: one a line, read and
// decoded as they come, so that an input of any length needs only the memory
// of its longest line.
//
// Decoding is strict: the bytes are UTF-16 (little- or big-endian) when they
// begin with that byte-order mark, otherwise UTF-8 (a UTF-8 byte-order mark is
// dropped) or, when the user asks for it, the system's ANSI code page. A line
// that is not valid in its encoding, that holds a NUL (what UTF-16 without a
// byte-order mark looks like) or that is longer than kMaxLineBytes ends the
// reading with a RuntimeError naming the line: no text is ever judged after a
// silent replacement of what it says.
//
// Lines end at LF; a CR before it is dropped; lines that are empty or only
// blanks carry no text and are passed over (they still count for the line
// numbers of the messages).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace host {

enum class InputEncoding { Utf8, Ansi };  // what bytes without a byte-order mark are

// The longest line taken, in bytes: as much as scan reads of one value.
inline constexpr size_t kMaxLineBytes = 16 * 1024 * 1024;

class InputLines {
 public:
  // h: an open file or pipe, read from where it stands. source: how messages
  // name it ("standard input", "list.txt").
  InputLines(HANDLE h, std::wstring source, InputEncoding encoding);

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

  HANDLE h_;
  std::wstring source_;
  InputEncoding encoding_;
  Form form_ = Form::Unknown;
  bool utf8Mark_ = false;  // a UTF-8 byte-order mark: UTF-8 even when ANSI was asked for
  std::string buffer_;  // bytes read and not yet split into lines
  size_t start_ = 0;    // where the next line begins in buffer_
  bool ended_ = false;
  size_t line_ = 0;
};

}  // namespace host
