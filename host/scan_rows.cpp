#include "scan_rows.h"

#include "text.h"

namespace host {

void ScanRows::Begin(bool wow64, const std::vector<std::wstring>& viewNames, const std::vector<std::wstring>& users) {
  if (nameUsers_) {
    report_.Head({{"wow64", Value::Bool(wow64)}, {"views", Value::Texts(viewNames)}, {"users", Value::Texts(users)}});
    report_.BeginRows("results",
                      {"place", "key", "value_name", "view", "text", "verdict", "check", "checked_text", "user"});
  } else {
    report_.Head({{"wow64", Value::Bool(wow64)}, {"views", Value::Texts(viewNames)}});
    report_.BeginRows("results", {"place", "key", "value_name", "view", "text", "verdict", "check", "checked_text"});
  }
}

void ScanRows::Add(const Found& where, const Judged& judged, const std::wstring& user) {
  const Verdict& verdict = judged.verdict;
  const std::wstring& checkedText = judged.checkedText;
  const std::wstring valueName = where.nameIsText ? std::wstring() : where.valueName;
  const std::wstring word = VerdictWord(verdict);
  // A key of HKLM is the machine's, whichever user's pass read it; the
  // folder places' files are read once, not per user.
  static const std::wstring machineRoot = std::wstring(RootName(RootKey::LocalMachine)) + L"\\";
  const bool machineWide = where.view == L"file" || where.key.rfind(machineRoot, 0) == 0;
  const std::wstring rowUser = machineWide ? std::wstring() : user;
  auto line = [&] {
    std::wstring text = word + L"  " + where.place->id + L"  [" + where.view + L"]  ";
    if (nameUsers_ && !rowUser.empty()) text += L"user " + EscapeControlChars(rowUser) + L"  ";
    text += EscapeControlChars(where.key) + L"  ";
    if (!where.nameIsText) {
      text += (where.valueName.empty() ? std::wstring(L"(default)")
                                       : L"\"" + EscapeControlChars(where.valueName) + L"\"") +
              L" = ";
    }
    text += EscapeControlChars(where.text);
    if (checkedText != where.text) text += L"  (checked as " + EscapeControlChars(checkedText) + L")";
    return text + CheckNote(verdict) + L"\n";
  };
  std::vector<Field> fields{{"place", Value::Text(where.place->id)},
                            {"key", Value::Text(where.key)},
                            {"value_name", Value::Text(valueName)},
                            {"name_is_text", Value::Bool(where.nameIsText)},
                            {"view", Value::Text(where.view)},
                            {"text", Value::Text(where.text)},
                            {"checked_text", Value::Text(checkedText)},
                            {"verdict", Value::Text(word)},
                            {"check", Value::Text(DecidingCheckName(verdict.check))}};
  if (nameUsers_) fields.push_back({"user", Value::Text(rowUser)});
  report_.Row(fields, line);
}

}  // namespace host
