// Writes the hive fuzzer's seeds into a folder: the empty hive and a few
// small hives with every kind of key and value the loader meets (deep keys,
// many subkeys, big data, links, both views), so that the fuzzer starts from
// files hivex accepts rather than from noise.
#include <cstdio>
#include <string>

#include "support/hives/hive_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hive_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  hives::WriteBytes(folder + "/empty", hives::EmptyHive());

  hives::HiveTree software;
  software.SetString(u"Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe", u"", u"C:\\Tools\\tool.exe");
  software.SetString(u"Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe", u"Path", u"C:\\Tools");
  software.SetString(u"Classes\\.txt", u"", u"txtfile");
  software.SetString(u"Classes\\CLSID\\{1}\\InprocServer32", u"", u"C:\\x.dll");
  software.SetString(u"Wow6432Node\\Classes\\CLSID\\{1}\\InprocServer32", u"", u"C:\\y.dll");
  software.SetLink(u"Link", u"\\Registry\\Machine\\Software\\Classes");
  software.SetLink(u"Loop", u"\\Registry\\Machine\\Software\\Loop");
  software.SetDword(u"Values", u"Dword", 7);
  software.SetValue(u"Values", u"Big", hives::kRegBinary, std::vector<uint8_t>(20000, 0x5A));
  software.SetString(u"Values", u"Expand", u"%SystemRoot%\\x", hives::kRegExpandSz);
  software.SetValue(u"Values", u"Odd", 0xFFFF0007u, {1, 2, 3, 4});
  software.SetString(u"Values", u"\u00c4\u4e2d", u"\u00e9");
  std::string error;
  if (!software.Write(folder + "/software", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  hives::HiveTree wide;
  for (int i = 0; i < 300; ++i) wide.AddKey(u"Many\\Key" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26));
  wide.AddKey(u"Wine");
  if (!wide.Write(folder + "/wide", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return 0;
}
