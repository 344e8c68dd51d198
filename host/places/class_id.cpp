#include "class_id.h"

#include "text.h"

namespace host {
namespace {

bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

bool IsClassId(std::wstring_view text) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}: 38 characters.
  if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != L'-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

std::optional<std::wstring> HandlerClassId(std::wstring_view keyName, std::wstring_view defaultValue) {
  const std::wstring_view value = TrimBlanks(defaultValue);
  if (IsClassId(value)) return std::wstring(value);
  if (IsClassId(keyName)) return std::wstring(keyName);
  return std::nullopt;
}

ClassServers FollowClassId(std::wstring_view classId, const ClassValueReader& read) {
  ClassServers out;
  std::wstring id(TrimBlanks(classId));
  if (!IsClassId(id)) return out;
  std::vector<std::wstring> seen;
  for (int step = 0;; ++step) {
    out.classId = id;
    const std::wstring key = L"CLSID\\" + id;
    // The class key itself: its default value is the class's name, read only
    // to learn whether the key is there.
    const ClassValue self = read(key, L"");
    if (self.status == ClassValue::Status::NoKey) {
      out.status = ClassServers::Status::NotRegistered;
      return out;
    }
    if (self.status == ClassValue::Status::Unreadable) {
      out.status = ClassServers::Status::Unreadable;
      return out;
    }
    const ClassValue treatAs = read(key + L"\\TreatAs", L"");
    if (treatAs.status == ClassValue::Status::Unreadable) {
      out.status = ClassServers::Status::Unreadable;
      return out;
    }
    const std::wstring_view next = TrimBlanks(treatAs.text);
    if (treatAs.status == ClassValue::Status::Read && IsClassId(next) && ToLowerAscii(next) != ToLowerAscii(id)) {
      seen.push_back(ToLowerAscii(id));
      bool circle = step + 1 >= kMaxTreatAs;
      for (const std::wstring& earlier : seen) circle = circle || earlier == ToLowerAscii(next);
      if (circle) {
        out.status = ClassServers::Status::Unreadable;
        return out;
      }
      id = std::wstring(next);
      continue;
    }
    bool unreadable = false;
    const struct {
      const wchar_t* subkey;
      ReferenceKind kind;
    } kServers[] = {{L"\\InprocServer32", ReferenceKind::File}, {L"\\LocalServer32", ReferenceKind::CommandLine}};
    for (const auto& server : kServers) {
      const ClassValue value = read(key + server.subkey, L"");
      if (value.status == ClassValue::Status::Unreadable) unreadable = true;
      if (value.status == ClassValue::Status::Read && !TrimBlanks(value.text).empty()) {
        out.servers.push_back({value.text, server.kind, {}});
      }
    }
    if (!out.servers.empty()) {
      out.status = ClassServers::Status::Registered;
    } else {
      out.status = unreadable ? ClassServers::Status::Unreadable : ClassServers::Status::NoServer;
    }
    return out;
  }
}

}  // namespace host
