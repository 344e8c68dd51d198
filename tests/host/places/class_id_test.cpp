// Class ids: their form, which one a shell extension's key names, and the
// servers a class leads to, over a registry held in a map.
#include "class_id.h"

#include <gtest/gtest.h>

#include <map>

#include "base/ascii.h"

#include "reference_printer.h"

namespace host {
namespace {

constexpr const wchar_t* kA = L"{11111111-2222-3333-4444-555555555555}";
constexpr const wchar_t* kB = L"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}";
constexpr const wchar_t* kC = L"{ABCDEF01-2345-6789-ABCD-EF0123456789}";

TEST(ClassId, TheFormComWrites) {
  EXPECT_TRUE(IsClassId(kA));
  EXPECT_TRUE(IsClassId(kB));
  EXPECT_TRUE(IsClassId(kC));
  for (const wchar_t* text : {L"11111111-2222-3333-4444-555555555555", L"{11111111-2222-3333-4444-55555555555}",
                              L"{11111111-2222-3333-4444-5555555555555}", L"{1111111g-2222-3333-4444-555555555555}",
                              L"{11111111_2222-3333-4444-555555555555}", L" {11111111-2222-3333-4444-555555555555}",
                              L"--{11111111-2222-3333-4444-555555555555}", L"", L"{}"}) {
    EXPECT_FALSE(IsClassId(text)) << Ascii(text);
  }
}

TEST(ClassId, AHandlerNamesItsClassByValueOrByName) {
  EXPECT_EQ(HandlerClassId(L"Acme", kA), std::wstring(kA));
  EXPECT_EQ(HandlerClassId(L"Acme", std::wstring(L" ") + kA + L" "), std::wstring(kA));
  EXPECT_EQ(HandlerClassId(kB, L""), std::wstring(kB));
  EXPECT_EQ(HandlerClassId(kB, kA), std::wstring(kA));  // the value first
  EXPECT_EQ(HandlerClassId(L"Acme", L"--" + std::wstring(kA)), std::nullopt);  // switched off
  EXPECT_EQ(HandlerClassId(L"Acme", L"Acme Handler"), std::nullopt);
}

// A registry of keys (lower-cased paths) with their values.
class FakeClasses {
 public:
  void Set(const std::wstring& key, const std::wstring& value) { keys_[Lower(key)] = value; }
  void Deny(const std::wstring& key) { denied_[Lower(key)] = true; }

  ClassValueReader Reader() {
    return [this](const std::wstring& subkey, const std::wstring& valueName) {
      EXPECT_TRUE(valueName.empty());
      ++reads;
      const std::wstring key = Lower(subkey);
      if (denied_.count(key)) return ClassValue{ClassValue::Status::Unreadable, L""};
      const auto found = keys_.find(key);
      if (found == keys_.end()) return ClassValue{ClassValue::Status::NoKey, L""};
      if (found->second == L"<none>") return ClassValue{ClassValue::Status::NoValue, L""};
      return ClassValue{ClassValue::Status::Read, found->second};
    };
  }
  int reads = 0;

 private:
  static std::wstring Lower(const std::wstring& s) { return base::ToLowerAscii(s); }
  std::map<std::wstring, std::wstring> keys_;
  std::map<std::wstring, bool> denied_;
};

std::wstring Clsid(const wchar_t* id, const wchar_t* below = L"") { return std::wstring(L"CLSID\\") + id + below; }

TEST(FollowClassId, ServersOfARegisteredClass) {
  FakeClasses classes;
  classes.Set(Clsid(kA), L"Acme Extension");
  classes.Set(Clsid(kA, L"\\InprocServer32"), L"C:\\Acme\\ext.dll");
  classes.Set(Clsid(kA, L"\\LocalServer32"), L"\"C:\\Acme\\srv.exe\" -Embedding");
  const ClassServers servers = FollowClassId(kA, classes.Reader());
  EXPECT_EQ(servers.status, ClassServers::Status::Registered);
  EXPECT_EQ(servers.classId, kA);
  EXPECT_EQ(servers.servers,
            (std::vector<Reference>{File(L"C:\\Acme\\ext.dll"), Command(L"\"C:\\Acme\\srv.exe\" -Embedding")}));
}

TEST(FollowClassId, WhatIsNotAServerIsToldApart) {
  FakeClasses classes;
  // Registered, but with no server (a surrogate's class; an empty default).
  classes.Set(Clsid(kA), L"<none>");
  classes.Set(Clsid(kA, L"\\InprocServer32"), L"  ");
  classes.Set(Clsid(kA, L"\\AppID"), kC);
  EXPECT_EQ(FollowClassId(kA, classes.Reader()).status, ClassServers::Status::NoServer);
  // Not registered at all: its own finding, never a missing file.
  const ClassServers missing = FollowClassId(kB, classes.Reader());
  EXPECT_EQ(missing.status, ClassServers::Status::NotRegistered);
  EXPECT_TRUE(missing.servers.empty());
  // Not a class id: nothing is read.
  classes.reads = 0;
  EXPECT_EQ(FollowClassId(L"Acme", classes.Reader()).status, ClassServers::Status::NotAClassId);
  EXPECT_EQ(classes.reads, 0);
  // Denied: the registry would not say, which is no proof of anything.
  classes.Deny(Clsid(kC));
  EXPECT_EQ(FollowClassId(kC, classes.Reader()).status, ClassServers::Status::Unreadable);
}

TEST(FollowClassId, TreatAsLeadsToTheClassComCreates) {
  FakeClasses classes;
  classes.Set(Clsid(kA), L"old");
  classes.Set(Clsid(kA, L"\\TreatAs"), kB);
  classes.Set(Clsid(kA, L"\\InprocServer32"), L"C:\\old.dll");  // not what COM loads
  classes.Set(Clsid(kB), L"new");
  classes.Set(Clsid(kB, L"\\InprocServer32"), L"C:\\new.dll");
  ClassServers servers = FollowClassId(kA, classes.Reader());
  EXPECT_EQ(servers.status, ClassServers::Status::Registered);
  EXPECT_EQ(servers.classId, kB);
  EXPECT_EQ(servers.servers, std::vector<Reference>{File(L"C:\\new.dll")});

  // TreatAs to a class that is not there: that class is not registered.
  classes.Set(Clsid(kB, L"\\TreatAs"), kC);
  servers = FollowClassId(kA, classes.Reader());
  EXPECT_EQ(servers.status, ClassServers::Status::NotRegistered);
  EXPECT_EQ(servers.classId, kC);

  // Round in a circle: no answer, and the following stops.
  classes.Set(Clsid(kC), L"c");
  classes.Set(Clsid(kC, L"\\TreatAs"), kA);
  classes.reads = 0;
  EXPECT_EQ(FollowClassId(kA, classes.Reader()).status, ClassServers::Status::Unreadable);
  EXPECT_LT(classes.reads, 4 * kMaxTreatAs);

  // TreatAs naming the class itself is no redirection.
  classes.Set(Clsid(kC, L"\\TreatAs"), kC);
  classes.Set(Clsid(kC, L"\\LocalServer32"), L"C:\\c.exe");
  EXPECT_EQ(FollowClassId(kC, classes.Reader()).servers, std::vector<Reference>{Command(L"C:\\c.exe")});
}

}  // namespace
}  // namespace host
