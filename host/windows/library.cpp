#include "library.h"

#include <vector>

#include "errors.h"

namespace host {

std::wstring ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) throw RuntimeError{L"cannot find the program's own path (error " + std::to_wstring(GetLastError()) + L")"};
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      const size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// sfc.dll by its full path in the system folder, as the library loads it;
// null when it cannot be loaded (the library then lists nothing as
// protected either).
HMODULE LoadProtectionList() {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  return LoadLibraryW((std::wstring(folder, n) + L"\\sfc.dll").c_str());
}

}  // namespace

Library::Library() : path_(ProgramFolder() + L"\\refcheck.dll") {
  module_ = LoadLibraryW(path_.c_str());
  if (!module_) {
    throw RuntimeError{L"cannot load " + path_ + L" (error " + std::to_wstring(GetLastError()) + L")"};
  }
  protectionList_ = LoadProtectionList();
}

Library::~Library() {
  if (module_) FreeLibrary(module_);
  if (protectionList_) FreeLibrary(protectionList_);
}

void* Library::Export(int ordinal, const wchar_t* name) const {
  // GetProcAddress gives a FARPROC whatever the export's type; going through
  // void* says that the cast to the header's declaration is meant.
  void* fn = reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
  if (!fn) {
    throw RuntimeError{path_ + L" has no export " + name + L" (ordinal " + std::to_wstring(ordinal) + L")"};
  }
  return fn;
}

RefcheckCheckPathReferenceFn Library::CheckPathReference() const {
  return reinterpret_cast<RefcheckCheckPathReferenceFn>(
      Export(REFCHECK_ORDINAL_CHECK_PATH_REFERENCE, L"CheckPathReference"));
}

RefcheckJudgeReferenceFn Library::JudgeReference() const {
  return reinterpret_cast<RefcheckJudgeReferenceFn>(Export(REFCHECK_ORDINAL_JUDGE_REFERENCE, L"JudgeReference"));
}

RefcheckIsWow64Fn Library::IsWow64() const {
  return reinterpret_cast<RefcheckIsWow64Fn>(Export(REFCHECK_ORDINAL_IS_WOW64, L"IsWow64"));
}

RefcheckIsInternetConnectedFn Library::IsInternetConnected() const {
  return reinterpret_cast<RefcheckIsInternetConnectedFn>(
      Export(REFCHECK_ORDINAL_IS_INTERNET_CONNECTED, L"IsInternetConnected"));
}

RefcheckGetExecutableFingerprintFn Library::GetExecutableFingerprint() const {
  return reinterpret_cast<RefcheckGetExecutableFingerprintFn>(
      Export(REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT, L"GetExecutableFingerprint"));
}

RefcheckGetEntryPointFingerprintFn Library::GetEntryPointFingerprint() const {
  return reinterpret_cast<RefcheckGetEntryPointFingerprintFn>(
      Export(REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT, L"GetEntryPointFingerprint"));
}

RefcheckCrc64UpdateFn Library::Crc64Update() const {
  return reinterpret_cast<RefcheckCrc64UpdateFn>(Export(REFCHECK_ORDINAL_CRC64_UPDATE, L"Crc64Update"));
}

}  // namespace host
