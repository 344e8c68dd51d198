#include "platform/offline/control_set.h"

#include <optional>
#include <vector>

#include "base/ascii.h"
#include "platform/offline/utf.h"

namespace offline {
namespace {

constexpr uint32_t kRegDword = 4;

// ControlSet001 for 1; nothing outside 1-999.
std::u16string SetName(uint32_t n) {
  if (n < 1 || n > 999) return {};
  std::u16string name = u"ControlSet000";
  name[10] = static_cast<char16_t>(u'0' + n / 100);
  name[11] = static_cast<char16_t>(u'0' + n / 10 % 10);
  name[12] = static_cast<char16_t>(u'0' + n % 10);
  return name;
}

// A Select value: its number, or nothing when it is not there or not a
// number. `problem` says which, for the report.
std::optional<uint32_t> SelectValue(Hive& hive, const Hive::Child* select, const char16_t* name, std::string& problem) {
  const std::string label = "Select\\" + Utf16ToUtf8(name);
  if (select == nullptr) {
    problem = "there is no Select key";
    return std::nullopt;
  }
  const Hive::ValueEntry* entry = hive.FindValue(select->node, name);
  if (entry == nullptr) {
    problem = hive.ValuesUnreadable(select->node) ? label + " cannot be read" : "there is no " + label;
    return std::nullopt;
  }
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!hive.Read(entry->value, &type, &data)) {
    problem = label + " cannot be read";
    return std::nullopt;
  }
  if (type != kRegDword || data.size() < 4) {
    problem = label + " is no number";
    return std::nullopt;
  }
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

}  // namespace

uint32_t ControlSetNumber(std::u16string_view name) {
  if (name.size() != 13 || base::ToUpperAscii(name.substr(0, 10)) != u"CONTROLSET") return 0;
  uint32_t n = 0;
  for (size_t i = 10; i < 13; ++i) {
    if (name[i] < u'0' || name[i] > u'9') return 0;
    n = n * 10 + static_cast<uint32_t>(name[i] - u'0');
  }
  return n;
}

ControlSetChoice ChooseControlSet(Hive& system) {
  ControlSetChoice choice;
  const Hive::Node root = system.Root();
  auto present = [&](const std::u16string& name) {
    return !name.empty() && system.FindChild(root, name) != nullptr;
  };
  const Hive::Child* select = system.FindChild(root, u"Select");
  std::string why;
  const std::optional<uint32_t> current = SelectValue(system, select, u"Current", why);
  if (current) {
    const std::u16string name = SetName(*current);
    if (present(name)) {
      choice.how = ControlSetChoice::How::kCurrent;
      choice.name = name;
      choice.chosenBy = "Select\\Current";
      return choice;
    }
    why = "Select\\Current names " + (name.empty() ? "set " + std::to_string(*current) : Narrow(name)) +
          ", which the hive does not hold";
  }
  if (system.FindChild(root, u"CurrentControlSet") != nullptr) {
    choice.how = ControlSetChoice::How::kStoredKey;
    choice.chosenBy = "CurrentControlSet, a key of its own";
    return choice;
  }
  choice.how = ControlSetChoice::How::kFallback;
  for (const char16_t* fallback : {u"Default", u"LastKnownGood"}) {
    std::string ignored;
    const std::optional<uint32_t> n = SelectValue(system, select, fallback, ignored);
    const std::u16string name = n ? SetName(*n) : std::u16string();
    if (present(name)) {
      choice.name = name;
      choice.chosenBy = "Select\\" + Narrow(fallback) + ", Select\\Current failing";
      choice.why = why + ": " + Narrow(name) + " is read, the set Select\\" + Narrow(fallback) + " names";
      return choice;
    }
  }
  uint32_t highest = 0;
  for (const Hive::Child& child : system.Children(root)) {
    const uint32_t n = ControlSetNumber(child.name);
    if (n > highest) highest = n;
  }
  if (highest != 0) {
    choice.name = SetName(highest);
    choice.chosenBy = "the highest set present, Select failing";
    choice.why = why + ": " + Narrow(choice.name) + " is read, the highest control set the hive holds";
    return choice;
  }
  choice.how = ControlSetChoice::How::kNone;
  choice.chosenBy = "none";
  choice.why = why + (system.ChildrenUnreadable(root) ? ", and the keys at its root cannot all be read" : "") +
               ": the hive holds no control set, so no service, driver or system setting of it is read";
  return choice;
}

}  // namespace offline
