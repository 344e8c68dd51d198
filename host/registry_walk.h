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

// The names of the key's subkeys. Enumeration stops quietly at an error.
std::vector<std::wstring> SubkeyNames(HKEY key);

struct StringValue {
  std::wstring name;
  std::wstring text;
};

// Every REG_SZ and REG_EXPAND_SZ value of the key, the text cut at its first
// NUL (a registry string need not end with one, and what follows a NUL is not
// part of the text any program reads).
std::vector<StringValue> StringValues(HKEY key);

// The names of all values of the key, whatever their type.
std::vector<std::wstring> ValueNames(HKEY key);

// One REG_SZ or REG_EXPAND_SZ value; false when it is missing, of another
// type or unreadable. An empty name is the key's default value.
bool ReadString(HKEY key, const std::wstring& name, std::wstring& text);

// The key's name in the kernel's namespace, such as
// \REGISTRY\MACHINE\SOFTWARE\Wow6432Node\Microsoft, upper-cased; empty when
// the system cannot say. Two views of a path that give the same name are one
// shared key.
std::wstring KernelKeyName(HKEY key);

}  // namespace host
