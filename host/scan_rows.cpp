#include "scan_rows.h"

#include "text.h"

namespace host {
namespace {

// A value name on a text line: in double quotes, a double quote inside it
// doubled, so that the name ends at the first lone quote whatever it holds
// ("Zz ""quoted"", name"); a name "(default)" is in quotes and so told
// apart from the default value.
std::wstring QuotedName(const std::wstring& name) {
  std::wstring out = L"\"";
  for (wchar_t c : EscapeControlChars(name)) {
    out += c;
    if (c == L'"') out += c;
  }
  return out + L"\"";
}

}  // namespace

void ScanRows::Begin(bool wow64, const std::vector<std::wstring>& viewNames, const std::vector<std::wstring>& users) {
  if (nameUsers_) {
    report_.Head({{"wow64", Value::Bool(wow64)}, {"views", Value::Texts(viewNames)}, {"users", Value::Texts(users)}});
    report_.BeginRows("results",
                      {"place", "key", "value_name", "view", "text", "verdict", "check", "checked_text", "user", "id"});
  } else {
    report_.Head({{"wow64", Value::Bool(wow64)}, {"views", Value::Texts(viewNames)}});
    report_.BeginRows("results",
                      {"place", "key", "value_name", "view", "text", "verdict", "check", "checked_text", "id"});
  }
}

FindingKey ScanRows::KeyOf(const Found& where, const std::wstring& user) const {
  // A key of HKLM is the machine's, whichever user's pass read it; the
  // folder places' files are read once, not per user.
  static const std::wstring machineRoot = std::wstring(RootName(RootKey::LocalMachine)) + L"\\";
  const bool machineWide = where.view == L"file" || where.key.rfind(machineRoot, 0) == 0;
  return {where.place->id, where.key, where.nameIsText ? std::wstring() : where.valueName, where.view, where.text,
          nameUsers_ && !machineWide ? user : std::wstring()};
}

void ScanRows::Add(const Found& where, const Judged& judged, const std::wstring& user) {
  const Verdict& verdict = judged.verdict;
  const std::wstring& checkedText = judged.checkedText;
  const FindingKey identity = KeyOf(where, user);
  const std::wstring& valueName = identity.valueName;
  const std::wstring& rowUser = identity.user;
  const std::wstring id = FindingId(identity);
  const std::wstring word = VerdictWord(verdict);
  auto line = [&] {
    std::wstring text = word + L"  " + where.place->id + L"  [" + where.view + L"]  ";
    if (nameUsers_ && !rowUser.empty()) text += L"user " + EscapeControlChars(rowUser) + L"  ";
    text += EscapeControlChars(where.key) + L"  ";
    if (!where.nameIsText) {
      text += (where.valueName.empty() ? std::wstring(L"(default)") : QuotedName(where.valueName)) + L" = ";
    }
    text += EscapeControlChars(where.text);
    if (checkedText != where.text) text += L"  (checked as " + EscapeControlChars(checkedText) + L")";
    return text + CheckNote(verdict) + L"  [id " + id + L"]\n";
  };
  std::vector<Field> fields{{"place", Value::Text(where.place->id)},
                            {"key", Value::Text(where.key)},
                            {"value_name", Value::Text(valueName)},
                            {"name_is_text", Value::Bool(where.nameIsText)},
                            {"view", Value::Text(where.view)},
                            {"text", Value::Text(where.text)},
                            {"checked_text", Value::Text(checkedText)},
                            {"verdict", Value::Text(word)},
                            {"check", Value::Text(DecidingCheckName(verdict.check))},
                            {"id", Value::Text(id)}};
  if (nameUsers_) fields.push_back({"user", Value::Text(rowUser)});
  report_.Row(fields, line);
}

}  // namespace host
