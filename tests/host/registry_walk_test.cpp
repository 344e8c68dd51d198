// The walk over places on a registry held in memory: "*" expansion, which
// values each kind of place yields, the two WOW64 views told apart from the
// keys they share, and everything that cannot be read counted once while the
// walk goes on. (tests/host/wine/registry_walk_wine_test.cpp walks real keys.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/memory_registry.h"
#include "host/walk_records.h"
#include "registry_walk.h"
#include "text.h"

namespace host {
namespace {

const std::vector<RegistryView> kBothViews = ViewsToScan(true, L"");
const std::vector<RegistryView> kNativeView = ViewsToScan(false, L"");

struct Walked {
  std::vector<std::string> values;  // "view|key|value name|text", sorted
  ScanCounts counts;
};

Walked Walk(MemoryRegistry& registry, const Place& place, const std::vector<RegistryView>& views) {
  Walked walked;
  const std::vector<const Place*> places = {&place};
  WalkRegistry(registry, places, views,
               [&](const ScanValue& v) {
                 walked.values.push_back(ToUtf8(v.view + L"|" + v.key + L"|" + v.valueName + L"|" + v.text));
               },
               [](const ScanCounts&) {}, walked.counts);
  std::sort(walked.values.begin(), walked.values.end());
  EXPECT_EQ(walked.counts.values, walked.values.size());
  EXPECT_EQ(walked.counts.placesDone, 1u);
  EXPECT_EQ(registry.OpenKeys(), 0u) << "every key the walk opened is closed";
  return walked;
}

Place OnePlace(RootKey root, const std::wstring& pattern, ValueSelect select, std::vector<const wchar_t*> names = {}) {
  return Place{L"test", L"", {{root, pattern, select, std::move(names)}}};
}

TEST(RegistryWalk, ExpandsStarsAndReadsOnlyTheListedValues) {
  MemoryRegistry registry;
  const RootKey hkcr = RootKey::ClassesRoot;
  registry.Key(hkcr, L"classA\\shell\\open\\command").Text(L"", L"a-open").Text(L"other", L"not listed");
  registry.Key(hkcr, L"classA\\shell\\print\\command").Text(L"", L"a-print");
  registry.Key(hkcr, L"classB\\shell\\open").Text(L"", L"no command key below");
  registry.Key(hkcr, L"classC").Text(L"", L"no shell key");
  registry.Key(hkcr, L"classD\\shell\\open\\command").Text(L"", L"  \t ");  // blank: no reference
  registry.Key(hkcr, L"classE\\shell\\open\\command").NotText(L"");

  const Walked walked = Walk(registry, OnePlace(hkcr, L"*\\shell\\*\\command", ValueSelect::Listed, {L""}), kNativeView);
  EXPECT_EQ(walked.values, (std::vector<std::string>{"native|HKCR\\classA\\shell\\open\\command||a-open",
                                                     "native|HKCR\\classA\\shell\\print\\command||a-print"}));
  EXPECT_EQ(walked.counts.keysRead, 4u);  // the command keys of classes A (2), D and E
  EXPECT_EQ(walked.counts.valuesNotText, 1u);
}

TEST(RegistryWalk, EachKindOfPlaceYieldsItsTexts) {
  MemoryRegistry registry;
  const RootKey hklm = RootKey::LocalMachine;
  registry.Key(hklm, L"Run").Text(L"a", L"C:\\a.exe").Text(L"b", L"C:\\b.exe").NotText(L"number");
  registry.Key(hklm, L"Shared").Text(L"C:\\s.dll", L"ignored").NotText(L"C:\\t.dll");

  Walked all = Walk(registry, OnePlace(hklm, L"Run", ValueSelect::AllStrings), kNativeView);
  EXPECT_EQ(all.values, (std::vector<std::string>{"native|HKLM\\Run|a|C:\\a.exe", "native|HKLM\\Run|b|C:\\b.exe"}));
  EXPECT_EQ(all.counts.valuesNotText, 1u);
  // SharedDLLs: the value names are the paths, whatever the data.
  Walked names = Walk(registry, OnePlace(hklm, L"Shared", ValueSelect::Names), kNativeView);
  EXPECT_EQ(names.values, (std::vector<std::string>{"native|HKLM\\Shared|C:\\s.dll|C:\\s.dll",
                                                    "native|HKLM\\Shared|C:\\t.dll|C:\\t.dll"}));
  EXPECT_EQ(names.counts.valuesNotText, 0u);
}

TEST(RegistryWalk, EachViewIsReadAndAKeyBothViewsShareOnce) {
  MemoryRegistry registry;
  registry.Key(RootKey::LocalMachine, L"Software\\Run", Sharing::Only32).Text(L"app", L"C:\\32.exe");
  registry.Key(RootKey::LocalMachine, L"Software\\Run", Sharing::Only64).Text(L"app", L"C:\\64.exe");
  registry.Key(RootKey::CurrentUser, L"Software\\Run").Text(L"app", L"C:\\user.exe");
  const Place place{L"test", L"",
                    {{RootKey::LocalMachine, L"Software\\Run", ValueSelect::AllStrings, {}},
                     {RootKey::CurrentUser, L"Software\\Run", ValueSelect::AllStrings, {}}}};

  const Walked both = Walk(registry, place, kBothViews);
  EXPECT_EQ(both.values, (std::vector<std::string>{"32|HKLM\\Software\\Run|app|C:\\32.exe",
                                                   "64|HKLM\\Software\\Run|app|C:\\64.exe",
                                                   "shared|HKCU\\Software\\Run|app|C:\\user.exe"}));
  // A key both views reach is read in each but counted once.
  EXPECT_EQ(both.counts.keysRead, 4u);
  // One view asked for: its keys alone, a shared key under that view's name.
  const Walked only32 = Walk(registry, place, ViewsToScan(true, L"32"));
  EXPECT_EQ(only32.values, (std::vector<std::string>{"32|HKCU\\Software\\Run|app|C:\\user.exe",
                                                     "32|HKLM\\Software\\Run|app|C:\\32.exe"}));
}

// Nothing that cannot be read ends the walk, and each thing is counted once
// even when both views reach it.
TEST(RegistryWalk, WhatCannotBeReadIsCountedOnceAndTheWalkGoesOn) {
  MemoryRegistry registry;
  const RootKey hklm = RootKey::LocalMachine;
  // A key both views share (System\Services) whose listing gives two
  // entries it cannot read and ends on an error; below it one key denied and
  // one that fails to open.
  registry.Key(hklm, L"System\\Services").ListingCut().SubkeysUnreadable(2);
  registry.Key(hklm, L"System\\Services\\denied").Denied();
  registry.Key(hklm, L"System\\Services\\broken").FailsToOpen();
  registry.Key(hklm, L"System\\Services\\other\\Parameters").Text(L"ServiceDll", L"C:\\other.dll");
  registry.Key(hklm, L"System\\Services\\fine")
      .Text(L"ImagePath", L"C:\\fine.exe")
      .Unreadable(L"Other");
  registry.Key(hklm, L"System\\Services\\odd").NotText(L"ImagePath");
  registry.Key(hklm, L"System\\Services\\large").TooLarge(L"ImagePath");
  registry.Key(hklm, L"System\\Services\\fine\\Parameters").Unreadable(L"ServiceDll");
  const Place place{L"services", L"",
                    {{hklm, L"System\\Services\\*", ValueSelect::Listed, {L"ImagePath"}},
                     {hklm, L"System\\Services\\*\\Parameters", ValueSelect::Listed, {L"ServiceDll"}}}};

  for (const auto* views : {&kBothViews, &kNativeView}) {
    SCOPED_TRACE(views->size());
    const Walked walked = Walk(registry, place, *views);
    const std::string view = views->size() == 2 ? "shared" : "native";
    EXPECT_EQ(walked.values,
              (std::vector<std::string>{view + "|HKLM\\System\\Services\\fine|ImagePath|C:\\fine.exe",
                                        view + "|HKLM\\System\\Services\\other\\Parameters|ServiceDll|C:\\other.dll"}));
    // Both targets and both views meet the same keys: each counted once.
    EXPECT_EQ(walked.counts.keysDenied, 1u);
    // The broken key, and what the listing of Services lost (two entries and
    // its end).
    EXPECT_EQ(walked.counts.keysUnreadable, 1u + 3u);
    EXPECT_EQ(walked.counts.valuesNotText, 1u);
    EXPECT_EQ(walked.counts.valuesTooLarge, 1u);
    EXPECT_EQ(walked.counts.valuesUnreadable, 1u);  // "Other" is not listed, so not read
  }
}

TEST(RegistryWalk, AKeyThatIsNotThereIsNoProblem) {
  MemoryRegistry registry;
  registry.Key(RootKey::LocalMachine, L"Software");
  const Walked walked =
      Walk(registry, OnePlace(RootKey::LocalMachine, L"Software\\Gone\\*\\x", ValueSelect::AllStrings), kBothViews);
  EXPECT_TRUE(walked.values.empty());
  EXPECT_EQ(walked.counts.keysRead, 0u);
  EXPECT_EQ(walked.counts.keysDenied + walked.counts.keysUnreadable, 0u);
}

// A registry where the keys of several targets overlap: classes with their
// servers and icons, file types with commands and icons, services with their
// parameters; some keys in one view only, some both views share.
void PlantOverlappingKeys(MemoryRegistry& registry) {
  const RootKey hkcr = RootKey::ClassesRoot, hklm = RootKey::LocalMachine;
  for (int i = 0; i < 5; ++i) {
    const std::wstring clsid = L"CLSID\\{" + std::to_wstring(i) + L"}";
    const Sharing sharing = i == 0 ? Sharing::Only32 : i == 1 ? Sharing::Only64 : Sharing::Shared;
    registry.Key(hkcr, clsid + L"\\InprocServer32", sharing).Text(L"", L"C:\\s" + std::to_wstring(i) + L".dll");
    if (i % 2) registry.Key(hkcr, clsid + L"\\LocalServer32", sharing).Text(L"", L"C:\\l.exe");
    if (i == 4) registry.Key(hkcr, clsid + L"\\DefaultIcon", sharing).Text(L"", L"C:\\i.dll,1");
  }
  registry.Key(hkcr, L"A\\shell\\open\\command").Text(L"", L"a.exe \"%1\"");
  registry.Key(hkcr, L"A\\shell\\print\\command").Text(L"", L"a.exe /p \"%1\"");
  registry.Key(hkcr, L"A\\DefaultIcon").Text(L"", L"a.exe,0");
  registry.Key(hkcr, L"B\\DefaultIcon").Text(L"", L"b.dll,2");
  registry.Key(hklm, L"System\\Services\\one").Text(L"ImagePath", L"one.exe");
  registry.Key(hklm, L"System\\Services\\one\\Parameters").Text(L"ServiceDll", L"one.dll");
  registry.Key(hklm, L"System\\Services\\two\\Parameters").Text(L"ServiceDll", L"two.dll");
  registry.Key(hklm, L"Software\\Run", Sharing::Only32).Text(L"x", L"x32.exe");
  registry.Key(hklm, L"Software\\Run", Sharing::Only64).Text(L"x", L"x64.exe");
}

const Place kClasses{L"clsid", L"",
                     {{RootKey::ClassesRoot, L"CLSID\\*\\InprocServer32", ValueSelect::Listed, {L""}},
                      {RootKey::ClassesRoot, L"CLSID\\*\\LocalServer32", ValueSelect::Listed, {L""}, true},
                      {RootKey::ClassesRoot, L"CLSID\\*\\DefaultIcon", ValueSelect::Listed, {L""}}}};
const Place kFileTypes{L"file-types", L"",
                       {{RootKey::ClassesRoot, L"*\\shell\\*\\command", ValueSelect::Listed, {L""}, true},
                        {RootKey::ClassesRoot, L"*\\DefaultIcon", ValueSelect::Listed, {L""}}}};
// Two targets end at the same keys (Run), and the services' keys are both a
// target's and the way to another's.
const Place kMixed{L"mixed", L"",
                   {{RootKey::LocalMachine, L"Software\\Run", ValueSelect::AllStrings, {}, true},
                    {RootKey::LocalMachine, L"System\\Services\\*", ValueSelect::Listed, {L"ImagePath"}, true},
                    {RootKey::LocalMachine, L"Software\\Run", ValueSelect::Names, {}},
                    {RootKey::LocalMachine, L"System\\Services\\*\\Parameters", ValueSelect::Listed,
                     {L"ServiceDll"}}},
                   true};

// The targets of a place are walked together; what comes out is what
// walking each alone gives, in the same order.
TEST(RegistryWalk, APlaceGivesWhatItsTargetsGiveOneByOne) {
  MemoryRegistry registry;
  PlantOverlappingKeys(registry);
  const std::vector<const Place*> places = {&kClasses, &kFileTypes, &kMixed};
  for (const auto* views : {&kBothViews, &kNativeView}) {
    SCOPED_TRACE(views->size());
    const WalkRecords whole = WalkPlaces(registry, places, *views);
    const WalkRecords byTarget = WalkTargetByTarget(registry, places, *views);
    EXPECT_EQ(whole.lines, byTarget.lines);
    EXPECT_GE(whole.lines.size(), 15u);
    EXPECT_EQ(whole.counts.values, byTarget.counts.values);
    EXPECT_EQ(whole.counts.keysRead, byTarget.counts.keysRead);
    EXPECT_EQ(whole.counts.placesDone, 3u);
  }
}

// One open per key the walk visits, each list read once per view, and
// nothing asked of a view that is not scanned.
TEST(RegistryWalk, EachKeyIsOpenedAndListedOncePerViewAndNoOtherViewIsAsked) {
  MemoryRegistry registry;
  PlantOverlappingKeys(registry);
  WalkPlaces(registry, {&kClasses}, kBothViews);
  // Per view: CLSID, and each of the four classes it holds there with each
  // of the three names below it, opened together in one call.
  EXPECT_EQ(registry.CallCounts().opens, 2u * (1 + 4 * 3));
  EXPECT_EQ(registry.CallCounts().subkeyLists, 2u);
  EXPECT_EQ(registry.MostOpensOfOneKey(), 1u);

  registry.ResetCounts();
  WalkPlaces(registry, {&kFileTypes}, kBothViews);
  // The top of HKCR, listed through its own handle, which has no view, once;
  // A\shell once per view.
  EXPECT_EQ(registry.CallCounts().subkeyLists, 1u + 2u);
  // Per view: A\shell, A\DefaultIcon, B\shell, B\DefaultIcon, and below
  // A\shell open\command and print\command; CLSID\shell and CLSID\DefaultIcon
  // too, as CLSID is a name at the top of HKCR.
  EXPECT_EQ(registry.CallCounts().opens, 2u * 8);
  EXPECT_EQ(registry.MostOpensOfOneKey(), 1u);
  EXPECT_EQ(registry.MostListingsOfOneKey(), 1u);

  registry.ResetCounts();
  WalkPlaces(registry, {&kClasses, &kFileTypes, &kMixed}, ViewsToScan(true, L"64"));
  EXPECT_EQ(registry.OpensIn(ViewKind::Bit32), 0u);
  EXPECT_EQ(registry.OpensIn(ViewKind::Native), 0u);
  EXPECT_GT(registry.OpensIn(ViewKind::Bit64), 0u);
  EXPECT_EQ(registry.MostOpensOfOneKey(), 1u);
  EXPECT_EQ(registry.MostListingsOfOneKey(), 1u);
}

// A key is asked who it is only to tell whether two views share it: not with
// one view scanned, and not below a key that is a different one in each
// view (CLSID), where no key can be one both views reach.
TEST(RegistryWalk, KeysAreAskedWhoTheyAreOnlyWhereTwoViewsMayShareThem) {
  MemoryRegistry registry;
  const RootKey hkcr = RootKey::ClassesRoot, hklm = RootKey::LocalMachine;
  registry.Key(hkcr, L"CLSID\\{a}\\InprocServer32", Sharing::Only32).Text(L"", L"a32.dll");
  registry.Key(hkcr, L"CLSID\\{b}\\InprocServer32", Sharing::Only32).Text(L"", L"b32.dll");
  registry.Key(hkcr, L"CLSID\\{a}\\InprocServer32", Sharing::Only64).Text(L"", L"a64.dll");
  registry.Key(hkcr, L"CLSID\\{c}\\InprocServer32").Text(L"", L"c.dll");  // a key of each view, alike
  registry.Key(hklm, L"System\\Services\\one").Text(L"ImagePath", L"one.exe");
  registry.Key(hklm, L"System\\Services\\two").Text(L"ImagePath", L"two.exe");
  const Place services{L"services", L"",
                       {{hklm, L"System\\Services\\*", ValueSelect::Listed, {L"ImagePath"}, true}}, true};

  const Walked walked = Walk(registry, kClasses, kBothViews);
  EXPECT_EQ(walked.values, (std::vector<std::string>{"32|HKCR\\CLSID\\{a}\\InprocServer32||a32.dll",
                                                     "32|HKCR\\CLSID\\{b}\\InprocServer32||b32.dll",
                                                     "32|HKCR\\CLSID\\{c}\\InprocServer32||c.dll",
                                                     "64|HKCR\\CLSID\\{a}\\InprocServer32||a64.dll",
                                                     "64|HKCR\\CLSID\\{c}\\InprocServer32||c.dll"}));
  EXPECT_EQ(registry.CallCounts().identities, 2u);  // CLSID in each view
  EXPECT_EQ(registry.MostOpensOfOneKey(), 1u);

  registry.ResetCounts();
  const Walked shared = Walk(registry, services, kBothViews);
  EXPECT_EQ(shared.values, (std::vector<std::string>{"shared|HKLM\\System\\Services\\one|ImagePath|one.exe",
                                                     "shared|HKLM\\System\\Services\\two|ImagePath|two.exe"}));
  // Services in each view, found the same; then each service in each view.
  EXPECT_EQ(registry.CallCounts().identities, 2u + 2u * 2);

  registry.ResetCounts();
  Walk(registry, kClasses, kNativeView);
  Walk(registry, services, ViewsToScan(true, L"64"));
  EXPECT_EQ(registry.CallCounts().identities, 0u);
}

// Handler keys: the class a handler names, by its default value or its own
// name; a key above several lists (shellex) opened once, so that a class
// without it costs one failed open, not one for each list below it.
TEST(RegistryWalk, HandlerKeysGiveTheirClassAndAKeyAboveListsIsOpenedOnce) {
  MemoryRegistry registry;
  const std::wstring id = L"{5EFC7A11-0000-4000-8000-000000000071}";
  registry.Key(RootKey::ClassesRoot, L"A\\shellex\\ContextMenuHandlers\\Menu").Text(L"", id);
  registry.Key(RootKey::ClassesRoot, L"A\\shellex\\PropertySheetHandlers\\" + id);
  registry.Key(RootKey::ClassesRoot, L"A\\shellex\\PropertySheetHandlers\\NoClass").Text(L"", L"not a class");
  for (int n = 0; n < 10; ++n) registry.Key(RootKey::ClassesRoot, L"Plain" + std::to_wstring(n) + L"\\DefaultIcon");
  Place place{L"test", L"", {}};
  for (const wchar_t* list : {L"ContextMenuHandlers", L"PropertySheetHandlers", L"DragDropHandlers"}) {
    place.targets.push_back({RootKey::ClassesRoot, std::wstring(L"*\\shellex\\") + list + L"\\*",
                             ValueSelect::HandlerClass, {}});
  }
  const Walked walked = Walk(registry, place, kNativeView);
  EXPECT_EQ(walked.values,
            (std::vector<std::string>{
                "native|HKCR\\A\\shellex\\ContextMenuHandlers\\Menu||" + ToUtf8(id),
                "native|HKCR\\A\\shellex\\PropertySheetHandlers\\" + ToUtf8(id) + "||" + ToUtf8(id),
            }));
  // A\shellex, its two lists there (the third is not), their three
  // handlers; and shellex of each of the ten other classes.
  EXPECT_EQ(registry.CallCounts().opens, 1u + 3 + 3 + 10);
}

}  // namespace
}  // namespace host
