// crc and fingerprint: what the library computes over files.
#include "errors.h"
#include "fingerprint_codes.h"
#include "input.h"
#include "library.h"
#include "library_commands.h"
#include "report.h"
#include "text.h"

namespace host {
namespace {

ReportFormat FormatOf(const Options& options) { return options.json ? ReportFormat::Json : ReportFormat::Text; }

// One fingerprint in JSON: the value, or the failure code and its meaning.
// The fields refer to `hex`.
std::vector<Field> FingerprintFields(FingerprintKind kind, uint64_t result, const std::wstring& hex) {
  if (const wchar_t* failure = FingerprintFailure(kind, result)) {
    return {{"fingerprint", Value::Null()}, {"failure_code", Value::Count(result)}, {"failure", Value::Text(failure)}};
  }
  return {{"fingerprint", Value::Text(hex)}, {"failure_code", Value::Null()}, {"failure", Value::Null()}};
}

std::wstring FingerprintText(FingerprintKind kind, uint64_t result) {
  const wchar_t* failure = FingerprintFailure(kind, result);
  if (!failure) return Hex64(result);
  return L"failure code " + std::to_wstring(result) + L": " + failure;
}

}  // namespace

int RunCrc(const Options& options, Io& io) {
  Library library;
  const auto crc = library.Crc64Update();
  Report report(FormatOf(options), options, io, "crc");
  report.Head({});
  report.BeginRows("results");
  bool anyFailure = false;
  for (const std::wstring& name : options.operands) {
    // A file is mapped, standard input held in memory; either way the whole
    // content goes to Crc64Update in one call, as it cannot be continued.
    std::wstring failure;
    std::string input;
    MappedFile mapped;
    const unsigned char* data = nullptr;
    uint64_t size = 0;
    if (name == L"-") {
      input = ReadStandardInput();
      data = reinterpret_cast<const unsigned char*>(input.data());
      size = input.size();
    } else {
      FileHandle file;
      failure = OpenDiskFile(name, file);
      if (failure.empty() && mapped.Map(file.Get(), failure)) {
        data = mapped.Data();
        size = mapped.Size();
      }
    }
    if (failure.empty() && size > UINT32_MAX) {
      failure = L"it has " + std::to_wstring(size) + L" bytes; Crc64Update takes at most 4 GiB - 1 in its one call";
    }
    if (!failure.empty()) {
      anyFailure = true;
      report.Failure({{"file", Value::Text(name)}, {"bytes", Value::Null()}, {"crc64", Value::Null()},
                      {"error", Value::Text(failure)}},
                     L"cannot read " + EscapeControlChars(name) + L": " + failure);
      continue;
    }
    const std::wstring value = Hex64(crc(data, static_cast<uint32_t>(size)));
    report.Row({{"file", Value::Text(name)}, {"bytes", Value::Count(size)}, {"crc64", Value::Text(value)},
                {"error", Value::Null()}},
               [&] { return options.quiet ? value + L"\n" : value + L"  " + EscapeControlChars(name) + L"\n"; });
  }
  report.End();
  return anyFailure ? 1 : 0;
}

int RunFingerprint(const Options& options, Io& io) {
  Library library;
  const auto executable = library.GetExecutableFingerprint();
  const auto entryPoint = library.GetEntryPointFingerprint();
  Report report(FormatOf(options), options, io, "fingerprint");
  report.Head({});
  report.BeginRows("results");
  bool anyFailure = false;
  for (const std::wstring& name : options.operands) {
    // The library opens the file itself and would block on a device or
    // wait for typing on the console, so those never reach it; a file that
    // cannot be opened does, and gets the library's failure code.
    const std::wstring refused = WhyNotAFile(name);
    if (!refused.empty()) {
      anyFailure = true;
      report.Failure({{"file", Value::Text(name)}, {"error", Value::Text(refused)}, {"executable", Value::Null()},
                      {"entry_point", Value::Null()}},
                     L"cannot read " + EscapeControlChars(name) + L": " + refused);
      continue;
    }
    const uint64_t exe = executable(name.c_str());
    const uint64_t entry = entryPoint(name.c_str());
    anyFailure = anyFailure || FingerprintFailure(FingerprintKind::Executable, exe) ||
                 FingerprintFailure(FingerprintKind::EntryPoint, entry);
    const std::wstring exeHex = Hex64(exe);
    const std::wstring entryHex = Hex64(entry);
    const std::vector<Field> exeFields = FingerprintFields(FingerprintKind::Executable, exe, exeHex);
    const std::vector<Field> entryFields = FingerprintFields(FingerprintKind::EntryPoint, entry, entryHex);
    report.Row({{"file", Value::Text(name)}, {"error", Value::Null()},
                {"executable", Value::Object(exeFields)}, {"entry_point", Value::Object(entryFields)}},
               [&] {
                 return EscapeControlChars(name) + L"\n  executable   " +
                        FingerprintText(FingerprintKind::Executable, exe) + L"\n  entry point  " +
                        FingerprintText(FingerprintKind::EntryPoint, entry) + L"\n";
               });
  }
  report.End();
  return anyFailure ? 1 : 0;
}

}  // namespace host
