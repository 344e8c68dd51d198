// Where a 32-bit program's view of a key lies on 64-bit Windows (7 and
// later): most of HKLM\SOFTWARE is redirected below SOFTWARE\Wow6432Node; a
// list of keys there is shared by both views; of the classes (HKLM's and each
// user's), the COM keys CLSID, DirectShow, Interface, Media Type and
// MediaFoundation are redirected below Classes\Wow6432Node and the rest is
// shared. Everything else (SYSTEM, the rest of a user's hive) is shared.
//
// Paths are components below HKLM\SOFTWARE, or below a Classes key.
#pragma once

#include <string>
#include <vector>

namespace offline {

using KeyPath = std::vector<std::u16string>;

// Whether the key below HKLM\SOFTWARE is one both views share (App Paths,
// the Policies, ...), or lies below one.
bool IsSharedSoftwareKey(const KeyPath& path);

// The physical path, below SOFTWARE, of what a 32-bit program opens as
// `path` below SOFTWARE. A path that already names Wow6432Node is taken as
// written; Classes paths go through Classes32BitPath.
//   {Acme}                                         => {Wow6432Node, Acme}
//   {Microsoft, Windows, CurrentVersion, App Paths} => unchanged (shared)
//   {Classes, CLSID, {x}}                          => {Classes, Wow6432Node, CLSID, {x}}
KeyPath Software32BitPath(const KeyPath& path);

// The physical path, below a Classes key, of what a 32-bit program opens as
// `path` below it.
KeyPath Classes32BitPath(const KeyPath& path);

// Whether the first component below a Classes key is one of the redirected
// COM keys.
bool IsRedirectedClassesKey(const std::u16string& name);

// SOFTWARE\Wow6432Node\Classes is the 32-bit classes, which lie in
// SOFTWARE\Classes\Wow6432Node: {Wow6432Node, Classes, x} => {Classes,
// Wow6432Node, x}. Other paths are unchanged.
KeyPath WithClassesLink(const KeyPath& path);

bool IsWow6432Node(const std::u16string& name);

}  // namespace offline
