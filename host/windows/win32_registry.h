// The registry interface (registry.h) answered by the Win32 registry of this
// process: keys opened with KEY_READ alone and the view's WOW64 flag, nothing
// ever created, changed or deleted.
#pragma once

#include "registry.h"

namespace host {

// How often each Win32 call was made, for the scan's benchmark.
struct Win32RegistryCalls {
  size_t openKey = 0;        // RegOpenKeyExW
  size_t openKeyFailed = 0;  // of which did not open a key
  size_t enumKey = 0;        // RegEnumKeyExW
  size_t enumValue = 0;      // RegEnumValueW
  size_t queryValue = 0;     // RegQueryValueExW
  size_t queryInfo = 0;      // RegQueryInfoKeyW
  size_t queryName = 0;      // NtQueryKey (the key's kernel name)
  size_t closeKey = 0;       // RegCloseKey

  size_t Total() const { return openKey + enumKey + enumValue + queryValue + queryInfo + queryName + closeKey; }
};

class Win32Registry : public Registry {
 public:
  KeyHandle Root(RootKey root) override;
  OpenStatus Open(KeyHandle parent, const std::wstring& subkey, ViewKind view, KeyHandle& key) override;
  void Close(KeyHandle key) override;
  std::vector<std::wstring> SubkeyNames(KeyHandle key, ReadProblems& problems) override;
  std::vector<StringValue> StringValues(KeyHandle key, ReadProblems& problems) override;
  std::vector<std::wstring> ValueNames(KeyHandle key, ReadProblems& problems) override;
  ReadStatus ReadString(KeyHandle key, const std::wstring& name, std::wstring& text) override;
  ReadStatus ReadMultiString(KeyHandle key, const std::wstring& name, std::vector<std::wstring>& items) override;
  // The key's name in the kernel's namespace, such as
  // \REGISTRY\MACHINE\SOFTWARE\Wow6432Node\Microsoft, upper-cased; empty when
  // the system cannot say (a root's predefined handle).
  std::wstring Identity(KeyHandle key) override;

  const Win32RegistryCalls& Calls() const { return calls_; }

 private:
  Win32RegistryCalls calls_;
};

}  // namespace host
