// The registry of an installation that is not running, from its hive files.
//
// HKEY_LOCAL_MACHINE holds SOFTWARE and SYSTEM (HKLM\SYSTEM\CurrentControlSet
// is the control set that SYSTEM\Select names as current, or the one
// control_set.h falls back to); HKEY_CURRENT_USER
// is the chosen user's NTUSER.DAT, with its Software\Classes taken from the
// user's UsrClass.dat; HKEY_CLASSES_ROOT merges the user's classes over the
// machine's: a key exists when either has it, and each value is the user's
// when the user's key holds it. On a 64-bit installation the 32-bit view
// reaches SOFTWARE through Wow6432Node as registry_views.h describes; keys
// that are symbolic links (a SymbolicLinkValue of type REG_LINK) are
// followed.
//
// An installation that Wine made (its SOFTWARE holds a Wine key) is read as
// Wine reads its own registry: HKEY_CLASSES_ROOT is the machine's classes
// alone, and a 32-bit program finds a class below Classes\Wow6432Node when it
// is there and the shared one otherwise.
//
// Open, QueryValue and Close answer as the Windows registry functions do (the
// seam's RegOpenKeyEx, RegQueryValueEx and RegCloseKey pass straight
// through): handles, error codes, buffer sizes. A host walks the same open
// keys through Subkeys, Values and Identity, which answer each list whole
// (refcheck-image's registry, image/image_registry.h). What cannot be told
// because a hive could not be read (a machine hive or the chosen user's that
// did not load, a key's list that a damaged or cut hive lost, a value whose
// data is gone) is never taken for absent: opening a key below it and asking
// for such a value answer ERROR_REGISTRY_IO_FAILED rather than "not found",
// and Subkeys and Values say when their list is incomplete. Everything is read
// only: an open that asks for any right to change the key is refused with
// ERROR_ACCESS_DENIED, as for a process that may not write there.
//
// Thread-safe: one lock guards the hives and the open keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/offline/control_set.h"
#include "platform/offline/hive.h"
#include "platform/offline/registry_views.h"

namespace offline {

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot };

// The roots' predefined handles as Windows numbers them (HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, which is the seam's kLocalMachine).
constexpr uintptr_t kClassesRootHandle = 0x80000000u;
constexpr uintptr_t kCurrentUserHandle = 0x80000001u;
constexpr uintptr_t kLocalMachineHandle = 0x80000002u;

// The bits of an access mask Open reads: KEY_READ, and the view
// (KEY_WOW64_32KEY, KEY_WOW64_64KEY).
constexpr uint32_t kKeyRead = 0x20019u;
constexpr uint32_t kKeyWow64_64Key = 0x100u;
constexpr uint32_t kKeyWow64_32Key = 0x200u;

struct RegistryHives {
  std::unique_ptr<Hive> software;
  std::unique_ptr<Hive> system;
  std::unique_ptr<Hive> user;         // NTUSER.DAT, or null
  std::unique_ptr<Hive> userClasses;  // UsrClass.dat, or null
  std::u16string userSid;             // the user's SID, for links into \REGISTRY\USER
};

struct RegistryValue {
  uint32_t type = 0;  // REG_SZ, REG_EXPAND_SZ (platform.h), kRegMultiSz, ...
  std::vector<uint8_t> data;
};

// REG_MULTI_SZ: a list of strings, each ended by a NUL, the list by an empty one.
constexpr uint32_t kRegMultiSz = 7;

struct NamedValue {
  std::u16string name;
  RegistryValue value;
};

class OfflineRegistry {
 public:
  // is64Bit: the installation is 64-bit, so there are two views. The
  // user's hives in `hives` may come later, through SetUser: the machine's
  // hives say which user's they are.
  OfflineRegistry(RegistryHives hives, bool is64Bit);
  void SetIs64Bit(bool is64Bit);
  void SetUser(std::unique_ptr<Hive> user, std::unique_ptr<Hive> userClasses, std::u16string sid);

  // --- As the Windows functions answer. `root` is one of the roots'
  // handles above or a key opened here. The view is the access mask's;
  // without a view bit, the 32-bit one (this platform is a 32-bit process),
  // or the parent's for a key opened below an open key.
  long Open(uintptr_t root, const char16_t* subKey, uint32_t access, uintptr_t* key);
  long QueryValue(uintptr_t key, const char16_t* valueName, uint32_t* type, uint8_t* data,
                  uint32_t* size);
  void Close(uintptr_t key);
  // Keys opened and not closed (a root's handle is always open and not
  // counted).
  size_t OpenKeyCount() const;

  // --- The same keys, each answer whole. `key` is a root's handle or a key
  // opened here; for any other, nothing (nullopt, kErrorInvalidHandle).
  //
  // The value of that name, the user's when both layers of a merged key hold
  // one: kErrorSuccess, or kErrorFileNotFound when there is none (or the
  // hive cannot give its data).
  long QueryValue(uintptr_t key, std::u16string_view valueName, RegistryValue& value);
  // The subkeys' names in the order of their names without case, each once
  // (a merged key's two layers, a redirected key's two places in the 32-bit
  // view); the 32-bit view shows no Wow6432Node.
  // `incomplete`, when given, is set when the list could not be read whole
  // (a damaged or cut hive lost entries of it).
  std::optional<std::vector<std::u16string>> Subkeys(uintptr_t key, bool* incomplete = nullptr);
  // Each value once, the user's layer first, then in stored order; `value`
  // is empty for one whose data the hive cannot give.
  struct ListedValue {
    std::u16string name;  // empty for the default value
    std::optional<RegistryValue> value;
  };
  std::optional<std::vector<ListedValue>> Values(uintptr_t key, bool* incomplete = nullptr);
  // Which stored key `key` reaches, as one text: two keys give the same text
  // exactly when they reach the same stored key (or merge the same two),
  // whatever path or view they were opened by. It is the stored key's name
  // below \REGISTRY, upper-cased (\REGISTRY\MACHINE\SOFTWARE\WOW6432NODE\ACME),
  // a merged key's two names joined by "|".
  std::optional<std::u16string> Identity(uintptr_t key);

  // --- Direct reads, in the 64-bit (native) view unless asked otherwise.
  // `path` is below the root, components separated by "\".
  std::optional<RegistryValue> ReadValue(RegistryRoot root, std::u16string_view path,
                                         std::u16string_view valueName, bool view32 = false);
  std::vector<NamedValue> ReadValues(RegistryRoot root, std::u16string_view path);
  std::vector<std::u16string> SubkeyNames(RegistryRoot root, std::u16string_view path);

  bool ReadAsWine() const { return wine_; }
  // The set CurrentControlSet stands for, and how it was chosen (kNone
  // also without a SYSTEM hive).
  const ControlSetChoice& ControlSet() const { return controlSet_; }
  bool HasUser() const { return hives_.user != nullptr; }

  // Keys and values that could not be read so far, per hive.
  size_t ReadErrors(const Hive* hive) const;
  const RegistryHives& Hives() const { return hives_; }

 private:
  struct Layer {
    Hive* hive = nullptr;
    Hive::Node node = 0;
    std::u16string physical;  // \REGISTRY\MACHINE\SOFTWARE\..., names as stored
  };
  struct Resolved {
    bool machineRoot = false;  // HKLM itself: a key of no hive
    std::vector<Layer> layers; // the user's layer first
  };
  struct OpenKey {
    OpenKey(RegistryRoot r, KeyPath p, bool v32) : root(r), path(std::move(p)), view32(v32) {}
    RegistryRoot root;
    KeyPath path;
    bool view32;
    Resolved resolved;
    bool namesListed = false;
    std::vector<std::u16string> subkeys;
    bool subkeysIncomplete = false;  // a layer's list could not be read whole
    bool valuesListed = false;
    bool valuesIncomplete = false;
    std::vector<std::pair<std::u16string, std::pair<Hive*, Hive::Value>>> values;
  };

  bool Resolve(RegistryRoot root, const KeyPath& path, bool view32, Resolved& out);
  std::optional<Layer> ResolveMachine(KeyPath path, bool view32, int depth);
  std::optional<Layer> ResolveUser(const KeyPath& path, bool view32, int depth);
  std::optional<Layer> ResolveUserClasses(KeyPath rest, bool view32, int depth);
  std::optional<Layer> Walk(Layer at, const KeyPath& rest, int depth);
  std::optional<Layer> FollowLink(const std::u16string& target, const KeyPath& rest, int depth);
  KeyPath ClassesPathFor32Bit(Hive* hive, Hive::Node classes, const KeyPath& rest);
  void ListSubkeys(OpenKey& key);
  void ListValues(OpenKey& key);
  OpenKey* Find(uintptr_t key);
  void ForgetRoots();

  RegistryHives hives_;
  bool userChosen_ = false;  // SetUser was called: HKCU is that user's, loaded or not
  // Set by the resolution when a key was not found because its hive, or a
  // list on its way, could not be read; Resolve clears it.
  bool unreadable_ = false;
  bool is64Bit_;
  bool wine_;
  ControlSetChoice controlSet_;
  mutable std::mutex mutex_;
  std::map<uintptr_t, OpenKey> open_;
  uintptr_t nextHandle_ = 0x1000;
};

// Windows' ERROR_REGISTRY_IO_FAILED: see above.
constexpr long kErrorRegistryIoFailed = 1016;

// "a\\b" => {a, b}; empty components are dropped.
KeyPath SplitKeyPath(std::u16string_view path);

// A string value's text: its UTF-16 up to the first NUL (an odd last byte
// dropped), whatever its type says.
std::u16string TextOf(const RegistryValue& value);

}  // namespace offline
