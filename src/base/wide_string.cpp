#include "base/wide_string.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "base/ascii.h"

// The buffer: this header, then capacity + 1 characters. The characters
// [0, length) are the text and [length] is always NUL.
struct CString::Rep {
  explicit Rep(int cap) noexcept : refs(1), capacity(cap), length(0), bufferOut(false) {}

  std::atomic<int> refs;
  int capacity;  // characters, not counting the slot for the final NUL
  int length;
  // Set by GetBuffer, cleared by ReleaseBuffer. Only ever written while this
  // string is the buffer's one owner.
  bool bufferOut;

  char16_t* chars() noexcept { return reinterpret_cast<char16_t*>(this + 1); }

  static Rep* Allocate(int capacity);
  static Rep* Make(const char16_t* a, int aLength, const char16_t* b = nullptr, int bLength = 0);

  static Rep* Share(Rep* rep);
  static void Release(Rep* rep) noexcept;

  static constexpr int MaxLength() noexcept;
  static const int kMaxLength;
  // Throws CStringOutOfMemory past kMaxLength.
  static int CheckedLength(long long length);
  // The length of `s` by the pointer rules of the header.
  static int TextLength(const char16_t* s);

  // The acquire pairs with the release half of other owners' decrements: once
  // we see ourselves as the only owner, their reads of the buffer are over and
  // we may write to it.
  bool IsShared() const noexcept { return refs.load(std::memory_order_acquire) != 1; }
};

namespace {

using Traits = std::char_traits<char16_t>;

[[noreturn]] void ThrowInvalid() { throw CStringInvalidArgument(); }
[[noreturn]] void ThrowOutOfMemory() { throw CStringOutOfMemory(); }

// Null, and the values Windows callers use for resource identifiers, are not
// addresses we may read.
bool IsReadableText(const char16_t* s) noexcept {
  return reinterpret_cast<uintptr_t>(s) > 0xFFFFu;
}

// A pointer that is safe to hand to the character traits even for a count of
// 0 (they want a real address).
const char16_t* TextOrEmpty(const char16_t* s) noexcept { return IsReadableText(s) ? s : u""; }

bool IsAsciiSpace(char16_t c) noexcept { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

using base::AsciiLower;
using base::AsciiUpper;

// Positions handed back are below the string's length, so they fit an int.
int IndexOf(size_t position) noexcept {
  return position == std::u16string_view::npos ? -1 : static_cast<int>(position);
}

}  // namespace

// The longest string: the byte count of a buffer must fit a ptrdiff_t (no
// allocator hands out more), and length + 1 must still fit an int so that no
// index arithmetic in this file can overflow.
constexpr int CString::Rep::MaxLength() noexcept {
  static_assert(sizeof(Rep) % alignof(char16_t) == 0, "characters follow the header");
  const size_t byBytes = (static_cast<size_t>(PTRDIFF_MAX) - sizeof(Rep)) / sizeof(char16_t) - 1;
  return byBytes < static_cast<size_t>(INT_MAX - 1) ? static_cast<int>(byBytes) : INT_MAX - 1;
}

const int CString::Rep::kMaxLength = MaxLength();

int CString::Rep::CheckedLength(long long length) {
  if (length > kMaxLength) ThrowOutOfMemory();
  return static_cast<int>(length);
}

int CString::Rep::TextLength(const char16_t* s) {
  if (!IsReadableText(s)) return 0;
  const size_t length = Traits::length(s);
  if (length > static_cast<size_t>(kMaxLength)) ThrowOutOfMemory();
  return static_cast<int>(length);
}

// --- Buffers ----------------------------------------------------------------

CString::Rep* CString::Rep::Allocate(int capacity) {
  if (capacity < 0 || capacity > kMaxLength) ThrowOutOfMemory();
  const size_t bytes = sizeof(Rep) + (static_cast<size_t>(capacity) + 1) * sizeof(char16_t);
  void* memory;
  try {
    memory = ::operator new(bytes);
  } catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
  }
  Rep* rep = new (memory) Rep(capacity);
  rep->chars()[0] = u'\0';
  return rep;
}

// A new buffer holding a followed by b, or null when both are empty. Either
// may point into a buffer the caller is about to drop: it is read before the
// caller lets go of anything.
CString::Rep* CString::Rep::Make(const char16_t* a, int aLength, const char16_t* b, int bLength) {
  const int length = CheckedLength(static_cast<long long>(aLength) + bLength);
  if (length == 0) return nullptr;
  Rep* rep = Allocate(length);
  char16_t* out = rep->chars();
  if (aLength > 0) Traits::copy(out, a, static_cast<size_t>(aLength));
  if (bLength > 0) Traits::copy(out + aLength, b, static_cast<size_t>(bLength));
  out[length] = u'\0';
  rep->length = length;
  return rep;
}

CString::Rep* CString::Rep::Share(Rep* rep) {
  if (rep == nullptr) return nullptr;
  // The owner may still write through the pointer GetBuffer handed out, so a
  // copy taken meanwhile must not see those writes.
  if (rep->bufferOut) return Make(rep->chars(), rep->length);
  // A new owner only needs the count to stay above zero, which the reference
  // it copies from guarantees; nothing else is ordered by the increment.
  rep->refs.fetch_add(1, std::memory_order_relaxed);
  return rep;
}

void CString::Rep::Release(Rep* rep) noexcept {
  if (rep == nullptr) return;
  // Release: our reads and writes of the buffer happen before whoever frees
  // it. Acquire: when we are the one freeing, everyone else's happened before.
  if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep->~Rep();
    ::operator delete(rep);
  }
}

void CString::Adopt(Rep* rep) noexcept {
  Rep* old = rep_;
  rep_ = rep;
  Rep::Release(old);
}

char16_t* CString::MutableChars() {
  if (rep_->IsShared()) Adopt(Rep::Make(rep_->chars(), rep_->length));
  return rep_->chars();
}

// --- Construction and assignment -------------------------------------------

CString::CString(const char16_t* s) : rep_(nullptr) {
  const int length = Rep::TextLength(s);
  rep_ = Rep::Make(TextOrEmpty(s), length);
}

CString::CString(const char16_t* s, int length) : rep_(nullptr) {
  if (length < 0) ThrowInvalid();
  if (length == 0) return;
  if (!IsReadableText(s)) ThrowInvalid();
  rep_ = Rep::Make(s, length);
}

CString::CString(char16_t ch, int repeat) : rep_(nullptr) {
  if (repeat < 0) ThrowInvalid();
  if (repeat == 0) return;
  Rep* rep = Rep::Allocate(repeat);
  Traits::assign(rep->chars(), static_cast<size_t>(repeat), ch);
  rep->chars()[repeat] = u'\0';
  rep->length = repeat;
  rep_ = rep;
}

CString::CString(const CString& other) : rep_(Rep::Share(other.rep_)) {}

CString::CString(CString&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }

CString& CString::operator=(const CString& other) {
  // Share first: `other` may be this string, or share its buffer.
  Adopt(Rep::Share(other.rep_));
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    Rep* taken = other.rep_;
    other.rep_ = nullptr;
    Adopt(taken);
  }
  return *this;
}

CString& CString::operator=(const char16_t* s) {
  const int length = Rep::TextLength(s);
  Assign(TextOrEmpty(s), length);
  return *this;
}

CString& CString::operator=(char16_t ch) {
  Assign(&ch, 1);
  return *this;
}

CString::~CString() { Rep::Release(rep_); }

void CString::Assign(const char16_t* text, int count) {
  // `text` may point into our own buffer; Make reads it before Adopt lets go.
  Adopt(Rep::Make(text, count));
}

// --- Length and access -------------------------------------------------------

int CString::GetLength() const noexcept { return rep_ ? rep_->length : 0; }

bool CString::IsEmpty() const noexcept { return GetLength() == 0; }

void CString::Empty() noexcept { Adopt(nullptr); }

const char16_t* CString::c_str() const noexcept { return rep_ ? rep_->chars() : u""; }

CString::operator const char16_t*() const noexcept { return c_str(); }

char16_t CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) ThrowInvalid();
  return rep_->chars()[index];
}

void CString::SetAt(int index, char16_t ch) {
  if (index < 0 || index >= GetLength()) ThrowInvalid();
  MutableChars()[index] = ch;
}

char16_t CString::operator[](int index) const { return GetAt(index); }

// --- Comparison --------------------------------------------------------------

bool operator==(const CString& a, const CString& b) noexcept {
  if (a.rep_ == b.rep_) return true;
  const int length = a.GetLength();
  if (length != b.GetLength()) return false;
  return Traits::compare(a.c_str(), b.c_str(), static_cast<size_t>(length)) == 0;
}

bool operator==(const CString& a, const char16_t* b) noexcept {
  // Walks `b` no further than its NUL: `a` may itself hold NULs, so a match
  // on one must not carry the walk past the end of `b`.
  const char16_t* text = TextOrEmpty(b);
  const char16_t* chars = a.c_str();
  const int length = a.GetLength();
  for (int i = 0; i < length; ++i) {
    if (text[i] == u'\0' || text[i] != chars[i]) return false;
  }
  return text[length] == u'\0';
}

bool operator==(const char16_t* a, const CString& b) noexcept { return b == a; }
bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
bool operator!=(const CString& a, const char16_t* b) noexcept { return !(a == b); }
bool operator!=(const char16_t* a, const CString& b) noexcept { return !(b == a); }

// --- Searching ---------------------------------------------------------------

int CString::Find(char16_t ch, int start) const {
  if (start < 0) ThrowInvalid();
  const int length = GetLength();
  if (start >= length) return -1;
  const char16_t* chars = rep_->chars();
  const char16_t* found = Traits::find(chars + start, static_cast<size_t>(length - start), ch);
  return found ? static_cast<int>(found - chars) : -1;
}

int CString::Find(const char16_t* sub, int start) const {
  if (start < 0) ThrowInvalid();
  const int subLength = Rep::TextLength(sub);
  return FindText(TextOrEmpty(sub), subLength, start);
}

int CString::Find(const CString& sub, int start) const {
  if (start < 0) ThrowInvalid();
  return FindText(sub.c_str(), sub.GetLength(), start);
}

int CString::FindText(const char16_t* sub, int subLength, int start) const {
  const int length = GetLength();
  if (start > length) return -1;
  const std::u16string_view text(c_str(), static_cast<size_t>(length));
  return IndexOf(text.find(sub, static_cast<size_t>(start), static_cast<size_t>(subLength)));
}

// --- Substrings --------------------------------------------------------------

CString CString::Sub(int first, int count) const {
  if (count == 0) return CString();
  if (first == 0 && count == GetLength()) return *this;
  return CString(Rep::Make(rep_->chars() + first, count), AdoptTag{});
}

CString CString::Left(int count) const {
  if (count < 0) ThrowInvalid();
  const int length = GetLength();
  return Sub(0, count < length ? count : length);
}

CString CString::Mid(int first) const {
  if (first < 0 || first > GetLength()) ThrowInvalid();
  return Sub(first, GetLength() - first);
}

CString CString::Mid(int first, int count) const {
  const int length = GetLength();
  if (first < 0 || first > length || count < 0) ThrowInvalid();
  const int rest = length - first;
  return Sub(first, count < rest ? count : rest);
}

CString CString::Right(int count) const {
  if (count < 0) ThrowInvalid();
  const int length = GetLength();
  const int kept = count < length ? count : length;
  return Sub(length - kept, kept);
}

// --- Changing ----------------------------------------------------------------

void CString::KeepRange(int first, int count) {
  const int length = GetLength();
  if (first == 0 && count == length) return;
  if (count == 0) {
    Empty();
  } else if (rep_->IsShared()) {
    Adopt(Rep::Make(rep_->chars() + first, count));
  } else {
    char16_t* chars = rep_->chars();
    Traits::move(chars, chars + first, static_cast<size_t>(count));
    chars[count] = u'\0';
    rep_->length = count;
  }
}

int CString::Replace(const char16_t* oldText, const char16_t* newText) {
  const int oldLength = Rep::TextLength(oldText);
  if (oldLength == 0) return 0;
  const int newLength = Rep::TextLength(newText);
  const char16_t* oldChars = oldText;  // readable: its length is not 0
  const char16_t* newChars = TextOrEmpty(newText);

  const int length = GetLength();
  const std::u16string_view text(c_str(), static_cast<size_t>(length));
  const size_t step = static_cast<size_t>(oldLength);
  int count = 0;
  for (size_t at = text.find(oldChars, 0, step); at != text.npos;
       at = text.find(oldChars, at + step, step)) {
    ++count;
  }
  if (count == 0) return 0;

  const int resultLength = Rep::CheckedLength(
      length + static_cast<long long>(count) * (static_cast<long long>(newLength) - oldLength));
  // Built into a new buffer because either argument may point into ours.
  Rep* rep = nullptr;
  if (resultLength > 0) {
    rep = Rep::Allocate(resultLength);
    char16_t* out = rep->chars();
    size_t from = 0;
    for (size_t at = text.find(oldChars, 0, step); at != text.npos;
         at = text.find(oldChars, at + step, step)) {
      Traits::copy(out, text.data() + from, at - from);
      out += at - from;
      if (newLength > 0) Traits::copy(out, newChars, static_cast<size_t>(newLength));
      out += newLength;
      from = at + step;
    }
    Traits::copy(out, text.data() + from, text.size() - from);
    rep->chars()[resultLength] = u'\0';
    rep->length = resultLength;
  }
  Adopt(rep);
  return count;
}

int CString::Replace(char16_t oldCh, char16_t newCh) {
  const int length = GetLength();
  const char16_t* chars = c_str();
  int count = 0;
  int first = -1;
  for (int i = 0; i < length; ++i) {
    if (chars[i] == oldCh) {
      if (count++ == 0) first = i;
    }
  }
  if (count == 0 || oldCh == newCh) return count;
  char16_t* out = MutableChars();
  for (int i = first; i < length; ++i) {
    if (out[i] == oldCh) out[i] = newCh;
  }
  return count;
}

int CString::Delete(int index, int count) {
  const int length = GetLength();
  if (index < 0 || count < 0 || index > length) ThrowInvalid();
  const int rest = length - index;
  if (count > rest) count = rest;
  if (count == 0) return length;
  const int newLength = length - count;
  if (rep_->IsShared() || newLength == 0) {
    const char16_t* chars = rep_->chars();
    Adopt(Rep::Make(chars, index, chars + index + count, rest - count));
  } else {
    char16_t* chars = rep_->chars();
    Traits::move(chars + index, chars + index + count, static_cast<size_t>(rest - count));
    chars[newLength] = u'\0';
    rep_->length = newLength;
  }
  return newLength;
}

CString& CString::MakeUpperASCII() {
  const int length = GetLength();
  const char16_t* chars = c_str();
  int i = 0;
  while (i < length && AsciiUpper(chars[i]) == chars[i]) ++i;
  if (i < length) {  // otherwise nothing changes and the buffer stays shared
    char16_t* out = MutableChars();
    for (; i < length; ++i) out[i] = AsciiUpper(out[i]);
  }
  return *this;
}

CString& CString::MakeLowerASCII() {
  const int length = GetLength();
  const char16_t* chars = c_str();
  int i = 0;
  while (i < length && AsciiLower(chars[i]) == chars[i]) ++i;
  if (i < length) {
    char16_t* out = MutableChars();
    for (; i < length; ++i) out[i] = AsciiLower(out[i]);
  }
  return *this;
}

CString& CString::TrimLeft() {
  const int length = GetLength();
  const char16_t* chars = c_str();
  int first = 0;
  while (first < length && IsAsciiSpace(chars[first])) ++first;
  KeepRange(first, length - first);
  return *this;
}

CString& CString::TrimRight() {
  const char16_t* chars = c_str();
  int end = GetLength();
  while (end > 0 && IsAsciiSpace(chars[end - 1])) --end;
  KeepRange(0, end);
  return *this;
}

CString& CString::Trim() {
  TrimRight();
  return TrimLeft();
}

// --- Concatenation -----------------------------------------------------------

void CString::Append(const char16_t* text, int count) {
  if (count == 0) return;
  const int length = GetLength();
  const int total = Rep::CheckedLength(static_cast<long long>(length) + count);
  if (rep_ != nullptr && !rep_->IsShared() && rep_->capacity >= total) {
    // `text` may lie inside [0, length) of this very buffer; the target
    // [length, total) lies beyond it, so the copy cannot clobber its source.
    char16_t* chars = rep_->chars();
    Traits::move(chars + length, text, static_cast<size_t>(count));
    chars[total] = u'\0';
    rep_->length = total;
    return;
  }
  // Grow by half again when appending to text we already have, so a loop of
  // appends copies each character a bounded number of times.
  long long capacity = total;
  if (length > 0) {
    const long long grown = static_cast<long long>(length) + length / 2;
    if (grown > capacity) capacity = grown < Rep::kMaxLength ? grown : Rep::kMaxLength;
  }
  Rep* rep = Rep::Allocate(static_cast<int>(capacity));
  char16_t* out = rep->chars();
  if (length > 0) Traits::copy(out, rep_->chars(), static_cast<size_t>(length));
  Traits::copy(out + length, text, static_cast<size_t>(count));
  out[total] = u'\0';
  rep->length = total;
  Adopt(rep);
}

CString& CString::operator+=(const CString& s) {
  Append(s.c_str(), s.GetLength());
  return *this;
}

CString& CString::operator+=(const char16_t* s) {
  const int length = Rep::TextLength(s);
  Append(TextOrEmpty(s), length);
  return *this;
}

CString& CString::operator+=(char16_t ch) {
  Append(&ch, 1);
  return *this;
}

CString CString::Concat(const char16_t* a, int aLength, const char16_t* b, int bLength) {
  return CString(Rep::Make(a, aLength, b, bLength), AdoptTag{});
}

CString operator+(const CString& a, const CString& b) {
  if (b.IsEmpty()) return a;
  if (a.IsEmpty()) return b;
  return CString::Concat(a.c_str(), a.GetLength(), b.c_str(), b.GetLength());
}

CString operator+(const CString& a, const char16_t* b) {
  const int bLength = CString::Rep::TextLength(b);
  return CString::Concat(a.c_str(), a.GetLength(), TextOrEmpty(b), bLength);
}

CString operator+(const char16_t* a, const CString& b) {
  const int aLength = CString::Rep::TextLength(a);
  return CString::Concat(TextOrEmpty(a), aLength, b.c_str(), b.GetLength());
}

CString operator+(const CString& a, char16_t b) {
  return CString::Concat(a.c_str(), a.GetLength(), &b, 1);
}

CString operator+(char16_t a, const CString& b) {
  return CString::Concat(&a, 1, b.c_str(), b.GetLength());
}

// --- Direct buffer access ----------------------------------------------------

char16_t* CString::GetBuffer(int minLength) {
  if (minLength < 0) ThrowInvalid();
  // Asked again before ReleaseBuffer: what the caller wrote so far stays.
  if (rep_ != nullptr && rep_->bufferOut) ReleaseBuffer();
  const int length = GetLength();
  const int wanted = minLength > length ? minLength : length;
  if (rep_ == nullptr || rep_->IsShared() || rep_->capacity < wanted) {
    Rep* rep = Rep::Allocate(wanted);
    if (length > 0) Traits::copy(rep->chars(), rep_->chars(), static_cast<size_t>(length));
    rep->length = length;
    Adopt(rep);
  }
  // Everything past the text reads as NUL, so ReleaseBuffer's scan for the
  // end only ever sees what the caller wrote or these zeros.
  char16_t* chars = rep_->chars();
  Traits::assign(chars + length, static_cast<size_t>(rep_->capacity - length) + 1, u'\0');
  rep_->bufferOut = true;
  return chars;
}

void CString::ReleaseBuffer() {
  if (rep_ == nullptr) return;
  const char16_t* chars = rep_->chars();
  const char16_t* nul = Traits::find(chars, static_cast<size_t>(rep_->capacity), u'\0');
  const int newLength = nul ? static_cast<int>(nul - chars) : rep_->capacity;
  if (rep_->bufferOut) {
    // Handed out by GetBuffer, so this string is the only owner.
    rep_->bufferOut = false;
    rep_->chars()[newLength] = u'\0';
    rep_->length = newLength;
  } else if (newLength != rep_->length) {
    // Not handed out, so nobody wrote past the text and the scan stopped at
    // or before its final NUL; the buffer may be shared, so change a copy.
    KeepRange(0, newLength);
  }
}

// --- Exceptions --------------------------------------------------------------

const char* CStringError::what() const noexcept { return "string error"; }
const char* CStringInvalidArgument::what() const noexcept { return "string: invalid argument"; }
const char* CStringOutOfMemory::what() const noexcept { return "string: out of memory"; }
