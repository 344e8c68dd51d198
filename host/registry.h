// The registry as the scan reads it: one small interface, read only, so that
// the walk over places (registry_walk.h) is the same code whatever answers it.
// refcheck.exe answers it with the Win32 registry (windows/win32_registry.h),
// refcheck-image with an installation's hives (image/image_registry.h); the
// tests answer it from memory (tests/host/memory_registry.h).
//
// Nothing here creates, changes or deletes anything. Every read that fails is
// an answer (a status, a count in ReadProblems), never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class RootKey { LocalMachine, CurrentUser, ClassesRoot };

// HKLM, HKCU, HKCR: how keys are named in every output.
inline const wchar_t* RootName(RootKey root) {
  switch (root) {
    case RootKey::LocalMachine: return L"HKLM";
    case RootKey::CurrentUser: return L"HKCU";
    case RootKey::ClassesRoot: return L"HKCR";
  }
  return L"";
}

// The names of a key path: L"CLSID\\*\\InprocServer32" => CLSID, *, InprocServer32.
inline std::vector<std::wstring> SplitKeyPath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(L'\\', start);
    parts.push_back(path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
    if (slash == std::wstring::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Which view of the registry a key is opened in. Under WOW64 the 32-bit and
// the 64-bit programs each have their own view of parts of the registry
// (Wow6432Node); elsewhere there is one view, the native one.
enum class ViewKind { Native, Bit32, Bit64 };

// An open key as the implementation knows it; 0 is no key. A root's handle
// (Registry::Root) is never closed.
using KeyHandle = std::uintptr_t;

enum class OpenStatus { Opened, NotFound, AccessDenied, Failed };

// The most bytes one value may hold to be read: a reference to a file is a
// few hundred characters, so anything larger is counted and passed over
// rather than read (its data never enters this process).
inline constexpr uint32_t kMaxValueBytes = 16 * 1024 * 1024;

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

struct StringValue {
  std::wstring name;
  std::wstring text;
};

enum class ReadStatus { Read, Absent, NotText, TooLarge, Unreadable };

class Registry {
 public:
  virtual ~Registry() = default;

  virtual KeyHandle Root(RootKey root) = 0;

  // Opens `subkey` (one name, or several joined by backslashes) below
  // `parent` for reading, in `view`. On Opened, `key` is to be closed with
  // Close (OpenKey does that); otherwise it is 0.
  virtual OpenStatus Open(KeyHandle parent, const std::wstring& subkey, ViewKind view, KeyHandle& key) = 0;
  virtual void Close(KeyHandle key) = 0;

  // The names of the key's subkeys. A name longer than Windows documents (255
  // characters) is still read; an entry that cannot be read is counted and
  // passed over.
  virtual std::vector<std::wstring> SubkeyNames(KeyHandle key, ReadProblems& problems) = 0;

  // Every REG_SZ and REG_EXPAND_SZ value of the key, the text cut at its
  // first NUL (a registry string need not end with one, and what follows a
  // NUL is not part of the text any program reads); an odd last byte is no
  // character and is dropped. Values of other types are counted as not text.
  virtual std::vector<StringValue> StringValues(KeyHandle key, ReadProblems& problems) = 0;

  // The names of all values of the key, whatever their type.
  virtual std::vector<std::wstring> ValueNames(KeyHandle key, ReadProblems& problems) = 0;

  // One REG_SZ or REG_EXPAND_SZ value, read as StringValues reads texts. An
  // empty name is the key's default value. Absent: no value of that name.
  virtual ReadStatus ReadString(KeyHandle key, const std::wstring& name, std::wstring& text) = 0;

  // One REG_MULTI_SZ value as the list of its strings: each string up to its
  // NUL, the list up to the empty string that ends it (or the end of the
  // data when the closing NULs are missing); an odd last byte is no character
  // and is dropped. The same size limit as for texts (TooLarge over
  // kMaxValueBytes, never read). NotText: a value of another type, REG_SZ
  // included (what reads a list, LSA say, reads no single string as one).
  // Absent: no value of that name. `items` is set only on Read.
  virtual ReadStatus ReadMultiString(KeyHandle key, const std::wstring& name, std::vector<std::wstring>& items) = 0;

  // What makes the key itself known, whichever view and path reached it:
  // two views of one path that give the same identity are one shared key.
  // Empty when it cannot be told.
  virtual std::wstring Identity(KeyHandle key) = 0;
};

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  explicit OpenKey(Registry& registry) : registry_(registry) {}
  ~OpenKey() { Reset(); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  OpenStatus Open(KeyHandle parent, const std::wstring& subkey, ViewKind view) {
    Reset();
    return registry_.Open(parent, subkey, view, key_);
  }
  KeyHandle Get() const { return key_; }
  void Reset() {
    if (key_ != 0) registry_.Close(key_);
    key_ = 0;
  }

 private:
  Registry& registry_;
  KeyHandle key_ = 0;
};

}  // namespace host
