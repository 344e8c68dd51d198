#include "place_values.h"

#include "cmd_commands.h"
#include "relative_name.h"
#include "value_formats.h"

namespace host {
namespace {

// The last name of a key path: HKLM\...\RunOnceEx\0001 => 0001.
std::wstring KeyName(const std::wstring& key) {
  const size_t slash = key.rfind(L'\\');
  return slash == std::wstring::npos ? key : key.substr(slash + 1);
}

}  // namespace

std::vector<Reference> ValueReferences(const ScanValue& value, const PlaceFolders& folders) {
  const ValueFormat format = value.target ? value.target->format : ValueFormat::Text;
  switch (format) {
    case ValueFormat::Text:
      return {{value.text, value.commandLine ? ReferenceKind::CommandLine : ReferenceKind::File, {}}};
    case ValueFormat::Command: return CommandLineValue(value.text);
    case ValueFormat::Dll: return DllValue(value.text);
    case ValueFormat::RunOnceEx: return RunOnceExValue(KeyName(value.key), value.valueName, value.text);
    case ValueFormat::AppInitDlls: return AppInitDlls(value.text);
    case ValueFormat::CmdAutoRun: return CmdCommands(value.text);
    case ValueFormat::LsaPackage: return LsaPackages({value.text}, folders.system);
    case ValueFormat::KnownDll: return KnownDll(value.valueName, value.text, folders.system);
    case ValueFormat::PrintMonitor: return PrintMonitorDriver(value.text, folders.system);
    case ValueFormat::Font: return FontFiles(value.text, InFolder(folders.windows, L"Fonts"));
    case ValueFormat::HelpFile: return HelpFile(value.valueName, value.text);
    case ValueFormat::ClassId: return {{value.text, ReferenceKind::ClassId, {}}};
  }
  return {};
}

}  // namespace host
