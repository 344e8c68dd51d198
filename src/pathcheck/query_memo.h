// The answers one validation has had from the platform, so that it asks no
// question twice: without it c:\gone\x.dll alone would be asked about five
// times in one call (the existence check of the whole text, the resolution's own, the
// kind of the path, the drive-root search's first prefix ...), and each
// question a file system answers "no" to is one of the costliest things the
// validator does.
//
// A memo belongs to one top-level validation: it starts empty and is thrown
// away when the validation returns, so nothing learnt in one call is used in
// the next (a file may appear, a drive may become a network drive). Within
// one call the machine is taken to stand still.
//
// Each Ask function answers as the platform function it is named after, which
// reads its text up to the first NUL; the first question for a text goes to
// the platform, the same question again is answered from the memo. Keeping an
// answer may fail for want of memory: the answer is then given unkept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace pathcheck {

// What GetFileAttributes answered for one path: the attribute bits, and when
// it failed, the error it left (0 on success). kUnknownError when the memo
// knows only that nothing exists there (PathFileExists said no), not why.
struct FileAnswer {
  uint32_t attributes;
  long error;
};
constexpr long kUnknownError = -1;

struct QueryMemo {
  struct FileEntry {
    bool exists;
    bool attributesKnown;  // false: only PathFileExists was asked
    uint32_t attributes;
    long error;
  };
  struct SearchEntry {
    bool found;
    std::u16string path;  // what PathFindOnPath wrote
  };

  std::unordered_map<std::u16string, FileEntry> files;
  std::unordered_map<std::u16string, bool> protectedFiles;
  std::unordered_map<std::u16string, SearchEntry> onPath;     // PathFindOnPath, by name
  std::unordered_map<std::u16string, bool> searchPath;        // SearchPath, by name NUL extension
  // PathIsNetworkPath of a text that begins with a drive letter, by letter:
  // 0 not asked yet, 1 no, 2 yes.
  uint8_t networkDrive[26] = {};
  // Characters of the texts kept as keys. A validation of a long text asks
  // about many long prefixes; past this bound they are asked without being
  // kept, which costs queries but never changes an answer.
  size_t keptCharacters = 0;
};

// GetFileAttributes.
FileAnswer AskFileAttributes(QueryMemo& memo, const char16_t* path);

// PathFileExists. Answered from an earlier GetFileAttributes of the same text
// as well: both tell whether anything exists there. A "yes" to the first
// question of a call is not kept: that is the validator's existence check of
// the whole text, which ends the call when it finds the file, and keeping it
// would cost more than a tenth of the check itself.
bool AskFileExists(QueryMemo& memo, const char16_t* path);

// SfcIsFileProtected.
bool AskIsProtectedFile(QueryMemo& memo, const char16_t* path);

// PathIsNetworkPath. For a text that begins with a drive letter and a colon
// the answer is that of the drive (the function takes such a text for a
// network path exactly when the drive is a network drive), so the mount
// manager is asked once per drive and call.
bool AskIsNetworkPath(QueryMemo& memo, const char16_t* text);

// PathFindOnPath on `buffer` (platform::kPathSearchBufferLength characters),
// which holds the full path found when it answers true.
bool AskFindOnPath(QueryMemo& memo, char16_t* buffer);

// SearchPath of `fileName` with `defaultExtension`: whether a file is found.
bool AskSearchPath(QueryMemo& memo, const char16_t* fileName, const char16_t* defaultExtension);

}  // namespace pathcheck
