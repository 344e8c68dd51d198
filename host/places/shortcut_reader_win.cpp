#include "shortcut_reader_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <vector>

#include "com_ref_win.h"

namespace host {
namespace {

// Longer than any path or argument text a shortcut can store, so nothing is
// cut: a path cut short would name another file.
constexpr int kTextBuffer = 32768;

std::wstring HresultText(const wchar_t* what, HRESULT hr) {
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%ls failed with 0x%08lX", what, static_cast<unsigned long>(hr));
  return buffer;
}

}  // namespace

ComApartment::ComApartment() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  mustUninitialize_ = SUCCEEDED(hr);
  // RPC_E_CHANGED_MODE: COM is up in the multithreaded model on this thread,
  // in which the shell link object works as well.
  ok_ = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment() {
  if (mustUninitialize_) CoUninitialize();
}

ShortcutLink ReadShortcut(const std::wstring& file) {
  ShortcutLink link;
  ComRef<IShellLinkW> shellLink;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.PutVoid());
  if (FAILED(hr)) {
    link.error = HresultText(L"creating the shell link object", hr);
    return link;
  }
  ComRef<IPersistFile> persist;
  hr = shellLink.As(IID_IPersistFile, persist);
  if (FAILED(hr)) {
    link.error = HresultText(L"IPersistFile", hr);
    return link;
  }
  hr = persist->Load(file.c_str(), STGM_READ | STGM_SHARE_DENY_NONE);
  if (FAILED(hr)) {
    link.error = HresultText(L"loading the shortcut", hr);
    return link;
  }

  ComRef<IShellLinkDataList> dataList;
  DWORD flags = 0;
  if (SUCCEEDED(shellLink.As(IID_IShellLinkDataList, dataList)) && SUCCEEDED(dataList->GetFlags(&flags)) &&
      (flags & SLDF_HAS_DARWINID)) {
    link.target = ShortcutLink::Target::Advertised;
    return link;
  }

  std::vector<wchar_t> buffer(kTextBuffer, L'\0');
  hr = shellLink->GetPath(buffer.data(), kTextBuffer, nullptr, SLGP_RAWPATH);
  if (FAILED(hr)) {
    link.error = HresultText(L"reading the target", hr);
    return link;
  }
  buffer.back() = L'\0';
  link.path = buffer.data();
  link.target = hr == S_OK && !link.path.empty() ? ShortcutLink::Target::FileSystem : ShortcutLink::Target::ShellItem;
  if (link.target == ShortcutLink::Target::FileSystem && HoldsReplacementMark(link.path)) {
    // Wine's link object hands over the ANSI form of a target outside the
    // code page ("C:\Zq??????\ZqGone.exe"), a "?" for each character it
    // cannot map; the item list names the target in full.
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(shellLink->GetIDList(&items)) && items) {
      wchar_t full[MAX_PATH] = L"";
      if (SHGetPathFromIDListW(items, full) && full[0] != L'\0' && !HoldsReplacementMark(full)) link.path = full;
      CoTaskMemFree(items);
    }
  }

  buffer.assign(kTextBuffer, L'\0');
  if (SUCCEEDED(shellLink->GetArguments(buffer.data(), kTextBuffer))) {
    buffer.back() = L'\0';
    link.arguments = buffer.data();
  }
  buffer.assign(kTextBuffer, L'\0');
  if (SUCCEEDED(shellLink->GetWorkingDirectory(buffer.data(), kTextBuffer))) {
    buffer.back() = L'\0';
    link.workingDirectory = buffer.data();
  }
  return link;
}

}  // namespace host
