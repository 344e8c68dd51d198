// The registry interface (registry.h) answered from memory, for the host's
// portable tests: keys in two views (32-bit and 64-bit), keys that both views
// share, keys and values that cannot be read in each way the Win32 registry
// fails, and a count of every call. As for a 32-bit process, the native view
// (32-bit Windows) is the 32-bit one, and so is what a root's handle itself
// lists or reads: a predefined handle has no view of its own.
//
//   MemoryRegistry registry;
//   registry.Key(RootKey::LocalMachine, L"Software\\Acme\\Run", Sharing::Only32).Text(L"app", L"C:\\a.exe");
//   registry.Key(RootKey::CurrentUser, L"Software\\Acme\\Run").Text(L"app", L"C:\\u.exe");  // shared
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "registry.h"

namespace host {

enum class Sharing { Shared, Only32, Only64 };

class MemoryRegistry : public Registry {
 public:
  struct Node;

  // One key to fill; each call returns it again.
  class KeyBuilder {
   public:
    explicit KeyBuilder(std::vector<Node*> nodes) : nodes_(std::move(nodes)) {}
    KeyBuilder& Text(const std::wstring& name, const std::wstring& text);
    KeyBuilder& NotText(const std::wstring& name);       // a REG_DWORD, say
    KeyBuilder& MultiText(const std::wstring& name, const std::vector<std::wstring>& items);  // a REG_MULTI_SZ
    KeyBuilder& TooLarge(const std::wstring& name);      // a string over kMaxValueBytes
    KeyBuilder& Unreadable(const std::wstring& name);    // its name or data cannot be read
    KeyBuilder& Denied();                                // opening it is refused
    KeyBuilder& FailsToOpen();                           // opening it fails otherwise
    KeyBuilder& SubkeysUnreadable(size_t count);         // entries its enumeration cannot give
    KeyBuilder& ListingCut();                            // its enumeration ends on an error

   private:
    std::vector<Node*> nodes_;  // the key in each view where it is one of its own there
  };

  // The key at `path` below `root` (made with its parents where missing), in
  // both views or in one. A shared key's missing parents are shared too; a
  // key of one view gets parents of its own in that view where missing, and
  // below a shared key it is shared, as on WOW64, where the views part only
  // at the keys the system redirects (HKLM\Software).
  KeyBuilder Key(RootKey root, const std::wstring& path, Sharing sharing = Sharing::Shared);

  // How often each question was asked.
  struct Calls {
    size_t opens = 0;
    size_t closes = 0;
    size_t subkeyLists = 0;
    size_t valueLists = 0;  // StringValues and ValueNames
    size_t reads = 0;
    size_t identities = 0;
  };
  const Calls& CallCounts() const { return calls_; }
  // Opens asked in each view, by ViewKind.
  size_t OpensIn(ViewKind view) const;
  // The most times one key was opened, or listed, in one view.
  size_t MostOpensOfOneKey() const;
  size_t MostListingsOfOneKey() const;
  // Forgets the counts, not the keys.
  void ResetCounts();
  // Keys open now: every Open that succeeded and was not closed.
  size_t OpenKeys() const { return open_.size(); }

  KeyHandle Root(RootKey root) override;
  OpenStatus Open(KeyHandle parent, const std::wstring& subkey, ViewKind view, KeyHandle& key) override;
  void Close(KeyHandle key) override;
  std::vector<std::wstring> SubkeyNames(KeyHandle key, ReadProblems& problems) override;
  std::vector<StringValue> StringValues(KeyHandle key, ReadProblems& problems) override;
  std::vector<std::wstring> ValueNames(KeyHandle key, ReadProblems& problems) override;
  ReadStatus ReadString(KeyHandle key, const std::wstring& name, std::wstring& text) override;
  ReadStatus ReadMultiString(KeyHandle key, const std::wstring& name, std::vector<std::wstring>& items) override;
  std::wstring Identity(KeyHandle key) override;

  struct Value {
    std::wstring name;
    ReadStatus status;  // Read for a text or a list; what reading it gives otherwise
    std::wstring text;
    // A REG_MULTI_SZ: read as a list, not text to ReadString.
    bool multi = false;
    std::vector<std::wstring> items;
  };
  struct Node {
    size_t id = 0;
    std::wstring name;
    // Children by lower-case name; shared children are the same node in both views.
    std::map<std::wstring, std::shared_ptr<Node>> children;
    std::vector<Value> values;
    OpenStatus openAs = OpenStatus::Opened;
    size_t subkeysUnreadable = 0;
    bool listingCut = false;
  };

 private:
  // An open key: the node, and the view it was opened in.
  struct OpenEntry {
    Node* node;
    ViewKind view;
  };

  Node& RootNode(RootKey root, ViewKind view);
  Node* NodeOf(KeyHandle key, ViewKind view);
  std::shared_ptr<Node> NewNode(const std::wstring& name);

  // [0] the 32-bit (and native) view, [1] the 64-bit one, for each root.
  std::map<RootKey, std::shared_ptr<Node>> roots_[2];
  std::map<KeyHandle, OpenEntry> open_;
  KeyHandle nextHandle_ = 0x1000;
  size_t nextId_ = 1;
  Calls calls_;
  std::map<ViewKind, size_t> opensIn_;
  // By (key, view).
  std::map<std::pair<size_t, ViewKind>, size_t> opensOf_;
  std::map<std::pair<size_t, ViewKind>, size_t> listingsOf_;
};

}  // namespace host
