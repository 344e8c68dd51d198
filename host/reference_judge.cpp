#include "reference_judge.h"

#include "registry_classes.h"
#include "text.h"

namespace host {

Judged ReferenceJudge::JudgeText(const Reference& reference, View view) {
  const PlaceKind kind = reference.kind == ReferenceKind::CommandLine ? PlaceKind::CommandLine : PlaceKind::Path;
  Judged judged{verdicts_.Decide(reference.text, kind, view), reference.text};
  if (!judged.verdict.missing) return judged;
  for (const std::wstring& other : reference.alsoFoundAt) {
    const Verdict verdict = verdicts_.Decide(other, kind, view);
    if (!verdict.missing) return {verdict, other};
  }
  return judged;
}

Judged ReferenceJudge::Judge(const Reference& reference, View view, ViewKind classView) {
  switch (reference.kind) {
    case ReferenceKind::File:
    case ReferenceKind::Folder:
    case ReferenceKind::CommandLine: return JudgeText(reference, view);
    case ReferenceKind::NotJudged: {
      Verdict verdict;
      verdict.kind = VerdictKind::NotJudged;
      verdict.check = DecidingCheck::Format;
      return {verdict, reference.text};
    }
    case ReferenceKind::ClassId: break;
  }
  const std::pair<ViewKind, std::wstring> key{classView, ToLowerAscii(TrimBlanks(reference.text))};
  auto found = classes_.find(key);
  if (found == classes_.end()) {
    found = classes_.emplace(key, FollowClassId(reference.text, RegistryClassReader(registry_, classView))).first;
  }
  const ClassServers& servers = found->second;
  Verdict lookup;
  lookup.check = DecidingCheck::ClassLookup;
  switch (servers.status) {
    case ClassServers::Status::Registered: break;
    case ClassServers::Status::NotRegistered:
      lookup.kind = VerdictKind::ClassNotRegistered;
      return {lookup, servers.classId};
    case ClassServers::Status::NoServer:
    case ClassServers::Status::NotAClassId:
    case ClassServers::Status::Unreadable:
      lookup.kind = VerdictKind::NotJudged;
      return {lookup, servers.classId.empty() ? reference.text : servers.classId};
  }
  // The server is read by programs of the class's view: a class of the
  // 64-bit view is created by 64-bit programs alone.
  const View serverView = classView == ViewKind::Bit32 ? View::Bit32 : View::Bit64;
  Judged first;
  for (size_t i = 0; i < servers.servers.size(); ++i) {
    Judged judged = JudgeText(servers.servers[i], serverView);
    if (!judged.verdict.missing) return judged;
    if (i == 0) first = std::move(judged);
  }
  return first;
}

}  // namespace host
