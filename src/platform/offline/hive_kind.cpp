#include "platform/offline/hive_kind.h"

#include <vector>

#include "platform/offline/control_set.h"
#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"

namespace offline {
namespace {

bool HasKey(Hive& hive, const char16_t* name) { return hive.FindChild(hive.Root(), name) != nullptr; }

// The keys at the root that show a kind, in the words of the report; empty
// when none does.
std::vector<std::u16string> Evidence(Hive& hive, HiveKind kind) {
  std::vector<std::u16string> found;
  auto any = [&](std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
      if (HasKey(hive, name)) found.push_back(name);
    }
  };
  switch (kind) {
    case HiveKind::kSystem:
      any({u"Select", u"CurrentControlSet"});
      for (const Hive::Child& child : hive.Children(hive.Root())) {
        if (ControlSetNumber(child.name) != 0) found.push_back(child.name);
      }
      break;
    case HiveKind::kSoftware: any({u"Microsoft"}); break;
    case HiveKind::kSecurity: any({u"Policy", u"RXACT"}); break;
    case HiveKind::kSam:
      // SECURITY holds a SAM key too.
      if (Evidence(hive, HiveKind::kSecurity).empty()) any({u"SAM"});
      break;
    case HiveKind::kUser: any({u"Control Panel", u"Environment", u"Keyboard Layout", u"AppEvents", u"Console"}); break;
    case HiveKind::kUserClasses:
      if (Evidence(hive, HiveKind::kSoftware).empty()) any({u"Local Settings", u"CLSID"});
      break;
    case HiveKind::kBootData:
      if (HasKey(hive, u"Objects") && HasKey(hive, u"Description")) found.push_back(u"Objects");
      break;
    case HiveKind::kComponents: any({u"CanonicalData", u"DerivedData"}); break;
    case HiveKind::kAmcache:
    case HiveKind::kUnknown: break;
  }
  return found;
}

constexpr HiveKind kKinds[] = {HiveKind::kSystem,      HiveKind::kSoftware, HiveKind::kSecurity,
                               HiveKind::kSam,         HiveKind::kUser,     HiveKind::kUserClasses,
                               HiveKind::kBootData,    HiveKind::kComponents};

}  // namespace

const char* HiveKindName(HiveKind kind) {
  switch (kind) {
    case HiveKind::kSystem: return "SYSTEM";
    case HiveKind::kSoftware: return "SOFTWARE";
    case HiveKind::kSam: return "SAM";
    case HiveKind::kSecurity: return "SECURITY";
    case HiveKind::kUser: return "NTUSER.DAT";
    case HiveKind::kUserClasses: return "UsrClass.dat";
    case HiveKind::kBootData: return "BCD";
    case HiveKind::kComponents: return "COMPONENTS";
    case HiveKind::kAmcache: return "Amcache.hve";
    case HiveKind::kUnknown: break;
  }
  return "unknown";
}

HiveKind KindFromFileName(const std::u16string& name) {
  const size_t slash = name.find_last_of(u"\\/");
  const std::u16string last = FoldName(slash == std::u16string::npos ? name : name.substr(slash + 1));
  struct Known {
    const char16_t* name;
    HiveKind kind;
  };
  static const Known known[] = {
      {u"SYSTEM", HiveKind::kSystem},         {u"SYSTEM.SAV", HiveKind::kSystem},
      {u"SOFTWARE", HiveKind::kSoftware},     {u"SOFTWARE.SAV", HiveKind::kSoftware},
      {u"SAM", HiveKind::kSam},               {u"SECURITY", HiveKind::kSecurity},
      {u"DEFAULT", HiveKind::kUser},          {u"NTUSER.DAT", HiveKind::kUser},
      {u"USRCLASS.DAT", HiveKind::kUserClasses}, {u"BCD", HiveKind::kBootData},
      {u"COMPONENTS", HiveKind::kComponents}, {u"AMCACHE.HVE", HiveKind::kAmcache},
  };
  for (const Known& k : known) {
    if (last == k.name) return k.kind;
  }
  return HiveKind::kUnknown;
}

std::string WrongKind(Hive& hive, HiveKind expected) {
  if (!Evidence(hive, expected).empty()) return {};
  const HiveKind named = KindFromFileName(hive.HeaderFileName());
  HiveKind found = named != expected ? named : HiveKind::kUnknown;
  std::vector<std::u16string> keys;
  for (HiveKind kind : kKinds) {
    if (kind == expected) continue;
    keys = Evidence(hive, kind);
    if (!keys.empty()) {
      if (found == HiveKind::kUnknown) found = kind;
      if (kind == found) break;
    }
    keys.clear();
  }
  if (found == HiveKind::kUnknown) return {};
  std::string why;
  if (named == found) why = "its header names " + Utf16ToUtf8(hive.HeaderFileName());
  if (!keys.empty()) {
    std::string list;
    for (const std::u16string& key : keys) list += (list.empty() ? "" : ", ") + Utf16ToUtf8(key);
    why += (why.empty() ? "" : "; ") + std::string("its root holds ") + list;
  }
  return std::string("holds ") + HiveKindName(found) + ", not " + HiveKindName(expected) + " (" + why +
         "): not read";
}

}  // namespace offline
