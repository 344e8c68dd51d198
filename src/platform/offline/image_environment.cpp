#include "platform/offline/image_environment.h"

#include "platform/offline/name_folding.h"
#include "platform/offline/offline_registry.h"
#include "platform/platform.h"
#include "platform/wide_buffer.h"
#include "platform/windows_name_rules.h"

namespace offline {
namespace {

constexpr const char16_t* kSystemEnvironment =
    u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char16_t* kCurrentVersion = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char16_t* kProfileList = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char16_t* kUserShellFolders =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

bool IsString(const RegistryValue& value) {
  return value.type == platform::kRegSz || value.type == platform::kRegExpandSz;
}

// The string value, expanded when it is REG_EXPAND_SZ; `fallback` when it is
// missing or no string.
std::u16string ReadText(OfflineRegistry& registry, RegistryRoot root, std::u16string_view key,
                        std::u16string_view name, const ImageEnvironment& environment,
                        std::u16string_view fallback) {
  const auto value = registry.ReadValue(root, key, name);
  if (!value || !IsString(*value)) return std::u16string(fallback);
  const std::u16string text = TextOf(*value);
  if (text.empty()) return std::u16string(fallback);
  return value->type == platform::kRegExpandSz ? environment.Expand(text) : text;
}

// Sets every string value of `key`: REG_SZ first, then REG_EXPAND_SZ
// expanded with what is set by then. `path` gathers a Path value instead.
void SetFromKey(OfflineRegistry& registry, RegistryRoot root, std::u16string_view key,
                ImageEnvironment& environment, std::u16string* path) {
  const std::vector<NamedValue> values = registry.ReadValues(root, key);
  for (uint32_t pass : {platform::kRegSz, platform::kRegExpandSz}) {
    for (const NamedValue& named : values) {
      if (named.value.type != pass || named.name.empty()) continue;
      std::u16string text = TextOf(named.value);
      if (pass == platform::kRegExpandSz) text = environment.Expand(text);
      if (path != nullptr && SameName(named.name, u"Path")) {
        *path = text;
        continue;
      }
      environment.Set(named.name, text);
    }
  }
}

std::u16string AfterDrive(const std::u16string& path) {
  return path.size() >= 2 && path[1] == u':' ? path.substr(2) : path;
}

}  // namespace

void ImageEnvironment::Set(std::u16string_view name, std::u16string_view value) {
  for (auto& variable : variables_) {
    if (SameName(variable.first, name)) {
      variable.second = std::u16string(value);
      return;
    }
  }
  variables_.emplace_back(std::u16string(name), std::u16string(value));
}

const std::u16string* ImageEnvironment::Find(std::u16string_view name) const {
  for (const auto& variable : variables_) {
    if (SameName(variable.first, name)) return &variable.second;
  }
  return nullptr;
}

std::u16string ImageEnvironment::Expand(std::u16string_view in) const {
  return platform::ExpandVariables(in, [this](std::u16string_view name) { return Find(name); });
}

uint32_t ImageEnvironment::Expand(const char16_t* text, char16_t* buffer, uint32_t size) const {
  if (text == nullptr) return 0;
  const std::u16string out = Expand(platform::TextOf(text));
  platform::CopyOut(out, buffer, size);  // the size needed is the answer either way
  return static_cast<uint32_t>(out.size() + 1);
}

ImageEnvironment BuildEnvironment(OfflineRegistry& registry, const EnvironmentFacts& facts) {
  ImageEnvironment env;
  const RegistryRoot hklm = RegistryRoot::kLocalMachine;
  const std::u16string systemDrive = facts.windowsFolder.substr(0, 2);
  env.Set(u"SystemDrive", systemDrive);
  env.Set(u"SystemRoot", facts.windowsFolder);
  env.Set(u"windir", facts.windowsFolder);

  const std::u16string programFiles =
      ReadText(registry, hklm, kCurrentVersion, u"ProgramFilesDir", env, systemDrive + u"\\Program Files");
  const std::u16string commonFiles =
      ReadText(registry, hklm, kCurrentVersion, u"CommonFilesDir", env, programFiles + u"\\Common Files");
  // The block is built by the system's own (native) processes, so the
  // variables expanded while it is built see the native folders; WOW64 swaps
  // ProgramFiles for a 32-bit process only at the end.
  env.Set(u"ProgramFiles", programFiles);
  env.Set(u"CommonProgramFiles", commonFiles);
  std::u16string programFilesX86, commonFilesX86;
  if (facts.is64Bit) {
    programFilesX86 = ReadText(registry, hklm, kCurrentVersion, u"ProgramFilesDir (x86)", env,
                               systemDrive + u"\\Program Files (x86)");
    commonFilesX86 = ReadText(registry, hklm, kCurrentVersion, u"CommonFilesDir (x86)", env,
                              programFilesX86 + u"\\Common Files");
    env.Set(u"ProgramFiles(x86)", programFilesX86);
    env.Set(u"CommonProgramFiles(x86)", commonFilesX86);
    env.Set(u"ProgramW6432", programFiles);
    env.Set(u"CommonProgramW6432", commonFiles);
  }
  const std::u16string programData =
      ReadText(registry, hklm, kProfileList, u"ProgramData", env, systemDrive + u"\\ProgramData");
  env.Set(u"ProgramData", programData);
  env.Set(u"ALLUSERSPROFILE", programData);
  env.Set(u"PUBLIC", ReadText(registry, hklm, kProfileList, u"Public", env, systemDrive + u"\\Users\\Public"));
  const std::u16string computerName =
      ReadText(registry, hklm, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
               u"ComputerName", env, u"");
  if (!computerName.empty()) env.Set(u"COMPUTERNAME", computerName);

  std::u16string systemPath;
  SetFromKey(registry, hklm, kSystemEnvironment, env, &systemPath);
  const std::u16string* architecture = env.Find(u"PROCESSOR_ARCHITECTURE");
  const std::u16string nativeArchitecture =
      architecture != nullptr ? *architecture : (facts.is64Bit ? u"AMD64" : u"x86");

  std::u16string userPath;
  if (!facts.userName.empty()) {
    env.Set(u"USERNAME", facts.userName);
    env.Set(u"USERPROFILE", facts.profileFolder);
    env.Set(u"HOMEDRIVE", facts.profileFolder.substr(0, 2));
    env.Set(u"HOMEPATH", AfterDrive(facts.profileFolder));
    const RegistryRoot hkcu = RegistryRoot::kCurrentUser;
    env.Set(u"APPDATA", ReadText(registry, hkcu, kUserShellFolders, u"AppData", env,
                                 facts.profileFolder + u"\\AppData\\Roaming"));
    env.Set(u"LOCALAPPDATA", ReadText(registry, hkcu, kUserShellFolders, u"Local AppData", env,
                                      facts.profileFolder + u"\\AppData\\Local"));
    SetFromKey(registry, hkcu, u"Volatile Environment", env, nullptr);
    SetFromKey(registry, hkcu, u"Environment", env, &userPath);
  }
  std::u16string path = systemPath;
  if (!userPath.empty()) path += (path.empty() || path.back() == u';' ? u"" : u";") + userPath;
  if (!path.empty()) env.Set(u"Path", path);

  // What WOW64 gives a 32-bit process.
  if (facts.is64Bit) {
    env.Set(u"ProgramFiles", programFilesX86);
    env.Set(u"CommonProgramFiles", commonFilesX86);
    env.Set(u"PROCESSOR_ARCHITECTURE", u"x86");
    env.Set(u"PROCESSOR_ARCHITEW6432", nativeArchitecture);
  }
  return env;
}

std::vector<std::u16string> PathFolders(const ImageEnvironment& environment) {
  std::vector<std::u16string> folders;
  const std::u16string* path = environment.Find(u"Path");
  if (path == nullptr) return folders;
  size_t start = 0;
  while (start <= path->size()) {
    size_t end = path->find(u';', start);
    if (end == std::u16string::npos) end = path->size();
    std::u16string folder = path->substr(start, end - start);
    start = end + 1;
    while (!folder.empty() && (folder.front() == u' ' || folder.front() == u'\t')) folder.erase(0, 1);
    while (!folder.empty() && (folder.back() == u' ' || folder.back() == u'\t')) folder.pop_back();
    if (folder.size() >= 2 && folder.front() == u'"' && folder.back() == u'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    folder = environment.Expand(folder);
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    if (folder.empty()) continue;
    bool known = false;
    for (const std::u16string& f : folders) known = known || SameName(f, folder);
    if (!known) folders.push_back(folder);
  }
  return folders;
}

}  // namespace offline
