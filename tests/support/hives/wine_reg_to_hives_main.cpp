// wine-reg-to-hives: the hive files Windows would keep for a Wine prefix's
// registry, so that an image made from the prefix's drive_c can be read
// offline and compared with a scan of the running prefix.
//
//   wine-reg-to-hives PREFIX OUT            SOFTWARE, SYSTEM, NTUSER.DAT and
//                                           UsrClass.dat in the folder OUT
//   wine-reg-to-hives PREFIX --image ROOT   the same where an installation
//                                           keeps them below ROOT (a copy of
//                                           drive_c): windows\system32\config,
//                                           and the user's profile folder
//
// Exit status 0, or 2 with one line on standard error.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "support/hives/wine_registry.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

hives::WineRegistryFile Parse(const std::string& path) {
  hives::WineRegistryFile file;
  std::string error;
  if (!hives::ParseWineRegistry(Read(path), file, error)) throw std::runtime_error(path + ": " + error);
  return file;
}

std::string Lower(std::string text) {
  for (char& c : text) c = base::AsciiLower(c);
  return text;
}

// ROOT/a/b/c, each component matched without ASCII case against what is
// there (drive_c keeps "windows", Windows "Windows") and made where missing.
std::string FolderBelow(const std::string& root, const std::vector<std::string>& components) {
  std::string at = root;
  for (const std::string& component : components) {
    std::string chosen = component;
    if (DIR* dir = opendir(at.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (Lower(entry->d_name) == Lower(component)) chosen = entry->d_name;
      }
      closedir(dir);
    }
    at += "/" + chosen;
    mkdir(at.c_str(), 0755);
  }
  return at;
}

void Write(const hives::HiveTree& tree, const std::string& path) {
  std::string error;
  if (!tree.Write(path, &error)) throw std::runtime_error(error);
}

// The user's profile folder below drive C: ProfileList\<SID>\ProfileImagePath.
std::vector<std::string> ProfileComponents(const hives::WineRegistryFile& system, const std::u16string& sid) {
  const std::u16string key = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid;
  for (const hives::WineKey& k : system.keys) {
    if (Lower(std::string(k.path.begin(), k.path.end())) != Lower(std::string(key.begin(), key.end()))) continue;
    for (const hives::WineValue& value : k.values) {
      if (Lower(std::string(value.name.begin(), value.name.end())) != "profileimagepath") continue;
      std::string path;
      for (size_t i = 0; i + 1 < value.data.size() && value.data[i] != 0; i += 2) path += static_cast<char>(value.data[i]);
      std::vector<std::string> parts;
      size_t start = path.find('\\');  // after "C:"
      while (start != std::string::npos) {
        const size_t end = path.find('\\', start + 1);
        const std::string part = path.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (!part.empty()) parts.push_back(part);
        start = end;
      }
      return parts;
    }
  }
  throw std::runtime_error("system.reg names no profile folder for " + std::string(sid.begin(), sid.end()));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool intoImage = args.size() == 3 && args[1] == "--image";
    if (args.size() != 2 && !intoImage) {
      std::cerr << "usage: wine-reg-to-hives PREFIX OUT | wine-reg-to-hives PREFIX --image ROOT\n";
      return 2;
    }
    const hives::WineRegistryFile system = Parse(args[0] + "/system.reg");
    const hives::WineRegistryFile user = Parse(args[0] + "/user.reg");
    const hives::PrefixHives converted = hives::ConvertWineRegistry(system, user);
    if (!intoImage) {
      mkdir(args[1].c_str(), 0755);
      Write(converted.software, args[1] + "/SOFTWARE");
      Write(converted.system, args[1] + "/SYSTEM");
      Write(converted.user, args[1] + "/NTUSER.DAT");
      Write(converted.userClasses, args[1] + "/UsrClass.dat");
      return 0;
    }
    const std::string& root = args[2];
    const std::string config = FolderBelow(root, {"Windows", "System32", "config"});
    Write(converted.software, config + "/SOFTWARE");
    Write(converted.system, config + "/SYSTEM");
    std::vector<std::string> profile = ProfileComponents(system, converted.userSid);
    Write(converted.user, FolderBelow(root, profile) + "/NTUSER.DAT");
    for (const char* part : {"AppData", "Local", "Microsoft", "Windows"}) profile.push_back(part);
    Write(converted.userClasses, FolderBelow(root, profile) + "/UsrClass.dat");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "wine-reg-to-hives: " << e.what() << "\n";
    return 2;
  }
}
