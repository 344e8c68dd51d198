#include "classes_reader_win.h"

#include <cstring>
#include <vector>

namespace host {
namespace {

class OpenKey {
 public:
  OpenKey(const std::wstring& subkey, REGSAM view)
      : status_(RegOpenKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_QUERY_VALUE | view, &key_)) {}
  ~OpenKey() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  LSTATUS status() const { return status_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  LSTATUS status_;
};

ClassValue ReadValue(const std::wstring& subkey, const std::wstring& valueName, REGSAM view) {
  ClassValue out;
  const OpenKey key(subkey, view);
  if (key.status() == ERROR_FILE_NOT_FOUND || key.status() == ERROR_PATH_NOT_FOUND) {
    out.status = ClassValue::Status::NoKey;
    return out;
  }
  if (key.status() != ERROR_SUCCESS) {
    out.status = ClassValue::Status::Unreadable;
    return out;
  }
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) {
    out.status = ClassValue::Status::NoValue;
    return out;
  }
  if (status != ERROR_SUCCESS || size > kMaxClassValueBytes) {
    out.status = ClassValue::Status::Unreadable;
    return out;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    out.status = ClassValue::Status::NoValue;
    return out;
  }
  // Room for a value that grows a little between the two calls; if it grew
  // more, the read fails with "more data" and the value counts as unreadable.
  std::vector<BYTE> data(size + 2 * sizeof(wchar_t), 0);
  DWORD got = static_cast<DWORD>(data.size());
  status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, data.data(), &got);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    out.status = status == ERROR_FILE_NOT_FOUND ? ClassValue::Status::NoValue : ClassValue::Status::Unreadable;
    return out;
  }
  // The text up to its first NUL: a registry string need not end with one,
  // and what follows one is no part of the text any program reads.
  std::wstring text(got / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(&text[0], data.data(), text.size() * sizeof(wchar_t));
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  out.status = ClassValue::Status::Read;
  out.text = std::move(text);
  return out;
}

}  // namespace

ClassValueReader ClassesRootReader(REGSAM view) {
  return [view](const std::wstring& subkey, const std::wstring& valueName) {
    return ReadValue(subkey, valueName, view);
  };
}

}  // namespace host
