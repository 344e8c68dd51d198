// Read-only access to the registry: keys are opened with KEY_READ alone (and
// a WOW64 view flag), nothing is ever created, changed or deleted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

// An open registry key, closed when it goes out of scope.
class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() { Reset(); }
  RegKey(RegKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  void Reset();

 private:
  HKEY key_ = nullptr;
};

enum class OpenStatus { Opened, NotFound, AccessDenied, Failed };

// viewFlag: 0, KEY_WOW64_32KEY or KEY_WOW64_64KEY.
OpenStatus OpenKey(HKEY parent, const std::wstring& subkey, REGSAM viewFlag, RegKey& key);

// The most bytes one value may hold to be read: a reference to a file is a
// few hundred characters, so anything larger is counted and passed over
// rather than read (its data never enters this process).
inline constexpr DWORD kMaxValueBytes = 16 * 1024 * 1024;

// What reading one key could not do. Nothing here stops a walk: an entry
// that cannot be read is counted and the walk goes on with the next one.
struct ReadProblems {
  size_t subkeysUnreadable = 0;  // subkey names the registry would not give
  size_t valuesUnreadable = 0;   // values whose name or data could not be read
  size_t valuesTooLarge = 0;     // string values over kMaxValueBytes
  size_t valuesNotText = 0;      // values where a text was expected, of another type
  // The enumeration ended on an error before the registry said "no more".
  bool enumerationCut = false;
};

// The names of the key's subkeys. A name longer than the buffer grows it (the
// registry accepts names longer than the documented 255 characters); an
// entry that cannot be read is counted and passed over.
std::vector<std::wstring> SubkeyNames(HKEY key, ReadProblems& problems);

struct StringValue {
  std::wstring name;
  std::wstring text;
};

// Every REG_SZ and REG_EXPAND_SZ value of the key, the text cut at its first
// NUL (a registry string need not end with one, and what follows a NUL is not
// part of the text any program reads); an odd last byte is no character and
// is dropped. Values of other types are counted as not text.
std::vector<StringValue> StringValues(HKEY key, ReadProblems& problems);

// The names of all values of the key, whatever their type.
std::vector<std::wstring> ValueNames(HKEY key, ReadProblems& problems);

enum class ReadStatus { Read, Absent, NotText, TooLarge, Unreadable };

// One REG_SZ or REG_EXPAND_SZ value, read as StringValues reads texts. An
// empty name is the key's default value. Absent: no value of that name.
ReadStatus ReadString(HKEY key, const std::wstring& name, std::wstring& text);

// The key's name in the kernel's namespace, such as
// \REGISTRY\MACHINE\SOFTWARE\Wow6432Node\Microsoft, upper-cased; empty when
// the system cannot say. Two views of a path that give the same name are one
// shared key.
std::wstring KernelKeyName(HKEY key);

}  // namespace host
