// CString: the library's string of UTF-16 code units (char16_t on every build).
//
// A CString is a value. Copies share one reference-counted heap buffer and a
// string makes its own copy of the buffer on its first change (copy-on-write),
// so copying, assigning and passing strings by value cost one atomic increment.
// Distinct CString objects that share a buffer may be read, copied, changed and
// destroyed on different threads at the same time; one CString object is not
// itself safe to change while another thread uses it. An empty string owns no
// buffer and never allocates.
//
// The text always ends in a NUL (c_str() is never null) but the length is
// stored, so a string may hold NUL characters of its own (see CString(s, n)).
//
// Text given as `const char16_t*` is read up to its first NUL. A null pointer
// reads as empty. A pointer value from 1 to 65535 is not an address: callers
// built for Windows pass the identifier of a string resource that way. The
// library holds no string resources, so such a value also reads as empty and
// the memory it would name is never read. Every `const char16_t*` parameter
// below is read by these rules.
//
// Errors throw CStringInvalidArgument (a negative or out-of-range index or
// count, except the counts documented as clamped) or CStringOutOfMemory (the
// allocation failed, or the length would pass what the type can hold). A
// throwing call leaves the string as it was.
//
// Case folding and white space are ASCII only, on purpose: they never depend on
// a locale, so results are the same on every machine.
#pragma once

#include <exception>

class CStringError : public std::exception {
 public:
  const char* what() const noexcept override;
};

class CStringInvalidArgument : public CStringError {
 public:
  const char* what() const noexcept override;
};

class CStringOutOfMemory : public CStringError {
 public:
  const char* what() const noexcept override;
};

class CString {
 public:
  CString() noexcept : rep_(nullptr) {}
  // `s` by the pointer rules above: null and 1..65535 give an empty string.
  CString(const char16_t* s);
  // Exactly `length` characters from `s`, NULs included. A length of 0 does
  // not read `s`, which may then be null. A negative length, or a positive one
  // with `s` null or 1..65535, throws CStringInvalidArgument.
  CString(const char16_t* s, int length);
  // `repeat` copies of `ch`; a negative count throws CStringInvalidArgument.
  // Explicit so that a stray character never turns into a string silently.
  explicit CString(char16_t ch, int repeat = 1);

  // Copying shares the buffer. The one exception is a string whose buffer is
  // out through GetBuffer: its copies get their own buffer at once (and so
  // may throw CStringOutOfMemory), because the owner may still be writing.
  CString(const CString& other);
  // Moving leaves `other` empty.
  CString(CString&& other) noexcept;
  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(const char16_t* s);
  CString& operator=(char16_t ch);
  ~CString();

  int GetLength() const noexcept;
  bool IsEmpty() const noexcept;
  // Makes the string empty and lets go of its buffer.
  void Empty() noexcept;

  // The characters followed by a NUL; never null. Valid until the string is
  // next changed, assigned or destroyed.
  const char16_t* c_str() const noexcept;
  operator const char16_t*() const noexcept;

  // Index within 0..GetLength()-1, else CStringInvalidArgument.
  char16_t GetAt(int index) const;
  void SetAt(int index, char16_t ch);
  char16_t operator[](int index) const;

  // Index of the first match starting at or after `start`, or -1. A start
  // past the end gives -1; a negative start throws CStringInvalidArgument. An
  // empty substring matches at `start` itself while start <= GetLength().
  int Find(char16_t ch, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  // The CString form also matches NUL characters inside `sub`.
  int Find(const CString& sub, int start = 0) const;

  // Substrings. Counts that run past the end are clamped to the end. A
  // negative count or first throws CStringInvalidArgument, and so does a first
  // past the end; first == GetLength() gives an empty string.
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // Replaces every occurrence of `oldText`, left to right, never overlapping
  // (replacing "aa" in "aaa" changes the first two). Returns the number of
  // occurrences replaced. An empty `oldText` replaces nothing and returns 0;
  // an empty `newText` deletes the occurrences.
  int Replace(const char16_t* oldText, const char16_t* newText);
  // Returns the number of characters that were `oldCh` (with oldCh == newCh
  // that count too, though nothing changes).
  int Replace(char16_t oldCh, char16_t newCh);

  // Deletes `count` characters from `index` and returns the new length. A
  // count running past the end is clamped; a negative index or count, or an
  // index past the end, throws CStringInvalidArgument.
  int Delete(int index, int count = 1);

  // Changes only 'a'..'z' / 'A'..'Z'; every other character stays as it is.
  CString& MakeUpperASCII();
  CString& MakeLowerASCII();

  // White space is the ASCII set: space, \t, \n, \v, \f, \r.
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();

  CString& operator+=(const CString& s);
  CString& operator+=(const char16_t* s);
  CString& operator+=(char16_t ch);

  // Makes the buffer this string's own with room for at least
  // max(minLength, GetLength()) characters plus a NUL, and returns it. The
  // caller may write up to that many characters, then must call ReleaseBuffer
  // before using the string in any other way. A negative minLength throws
  // CStringInvalidArgument.
  char16_t* GetBuffer(int minLength);
  // Takes the new length from the first NUL in the buffer; when the buffer
  // holds no NUL within its capacity the length is the whole capacity.
  void ReleaseBuffer();

  friend bool operator==(const CString& a, const CString& b) noexcept;
  friend bool operator==(const CString& a, const char16_t* b) noexcept;
  friend bool operator==(const char16_t* a, const CString& b) noexcept;
  friend bool operator!=(const CString& a, const CString& b) noexcept;
  friend bool operator!=(const CString& a, const char16_t* b) noexcept;
  friend bool operator!=(const char16_t* a, const CString& b) noexcept;

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char16_t* b);
  friend CString operator+(const char16_t* a, const CString& b);
  friend CString operator+(const CString& a, char16_t b);
  friend CString operator+(char16_t a, const CString& b);

 private:
  struct Rep;
  struct AdoptTag {};

  CString(Rep* rep, AdoptTag) noexcept : rep_(rep) {}

  static CString Concat(const char16_t* a, int aLength, const char16_t* b, int bLength);

  // Drops the current buffer and takes `rep` (which may be null) instead.
  void Adopt(Rep* rep) noexcept;
  // The characters, made this string's own first. Only for non-empty strings.
  char16_t* MutableChars();
  void Append(const char16_t* text, int count);
  void Assign(const char16_t* text, int count);
  // Shrinks the string to the range [first, first + count).
  void KeepRange(int first, int count);
  CString Sub(int first, int count) const;
  int FindText(const char16_t* sub, int subLength, int start) const;

  Rep* rep_;  // null while empty
};
