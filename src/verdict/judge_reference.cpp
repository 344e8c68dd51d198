#include "verdict/judge_reference.h"

#include "pathcheck/check_path_reference.h"
#include "probes/probes.h"
#include "verdict/platform_file_lookup.h"

namespace verdict {

Decision JudgeReference(const std::wstring& given, PlaceKind kind, View view, bool libraryOnly) {
  // What a host hands the export ends at its first NUL, and so does every
  // text judged here, whoever asks.
  const std::wstring text = given.substr(0, given.find(L'\0'));
  const PlatformFileLookup files;
  const bool wow64 = probes::IsWow64();
  // The library's answer exactly as the CheckPathReference export gives it.
  LibraryCheck library = [](const wchar_t* each) {
    const std::u16string units = ToSeamText(each);
    return pathcheck::CheckPathReferenceText(units.c_str());
  };
  const VerdictRules checker(std::move(library), wow64, libraryOnly, files);
  return JudgeWith(checker, wow64, text, kind, view);
}

}  // namespace verdict
