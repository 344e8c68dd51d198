// libFuzzer over what the scan reads from files anyone could have written:
// task definition files (bytes, in any encoding, through the XML reader) and
// cmd.exe lines. Nothing may crash, hang or leak; every refusal must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmd_commands.h"
#include "task_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const host::TaskParse parsed = host::ParseTaskFile(bytes);
  if (!parsed.ok && parsed.error.empty()) std::abort();
  if (parsed.ok) {
    for (const host::Reference& reference : host::TaskReferences(parsed.task)) {
      if (reference.kind != host::ReferenceKind::NotJudged && reference.text.empty()) std::abort();
    }
  }
  // The same bytes as a cmd.exe line of UTF-16 code units.
  std::wstring line;
  for (size_t i = 0; i + 1 < size; i += 2) line += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  for (const host::Reference& reference : host::CmdCommands(line)) {
    if (reference.kind == host::ReferenceKind::CommandLine && reference.text.empty()) std::abort();
  }
  return 0;
}
