#include "place_reference.h"

namespace host {

const wchar_t* ReferenceKindName(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::File: return L"file";
    case ReferenceKind::CommandLine: return L"command-line";
    case ReferenceKind::Folder: return L"folder";
    case ReferenceKind::ClassId: return L"class-id";
    case ReferenceKind::NotJudged: return L"not-judged";
  }
  return L"";
}

}  // namespace host
