// Reads shortcuts (.lnk) through the shell's own shortcut object, read-only:
// IPersistFile::Load with STGM_READ, then the stored target. Never Resolve,
// which may search the disk and the network for a moved target and may
// rewrite the shortcut; never Save.
#pragma once

#include <string>

#include "shortcut_link.h"

namespace host {

// COM for this thread (apartment-threaded, as the shell's objects want),
// for as long as it lives. A thread where COM is already set up in the other
// model still works with the shell link object; ok() says whether COM is usable.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool mustUninitialize_ = false;
};

// The shortcut's stored target. Needs COM on this thread (ComApartment).
//  - GetPath with SLGP_RAWPATH: the path as stored, variables not expanded
//    (expanding them here would use this 32-bit process's %ProgramFiles%);
//    S_FALSE or an empty path: no file-system target; a path holding a
//    replacement mark (HoldsReplacementMark: the ANSI form of a target outside
//    the code page) is read again from the item list (GetIDList and
//    SHGetPathFromIDListW), which holds the target in full, where it can be;
//  - an advertised shortcut (SLDF_HAS_DARWINID) names an installer's
//    component, not a file: the installer finds or repairs the program.
ShortcutLink ReadShortcut(const std::wstring& file);

}  // namespace host
