// crc and fingerprint: what the library computes over files.
#include "commands.h"
#include "errors.h"
#include "fingerprint_codes.h"
#include "input.h"
#include "library.h"
#include "output_json.h"
#include "text.h"

namespace host {
namespace {

void WriteFingerprint(JsonWriter& json, const char* key, FingerprintKind kind, uint64_t result) {
  json.Key(key).BeginObject();
  const wchar_t* failure = FingerprintFailure(kind, result);
  if (failure) {
    json.Key("fingerprint").Null();
    json.Key("failure_code").Number(result);
    json.Key("failure").String(failure);
  } else {
    json.Key("fingerprint").String(Hex64(result));
    json.Key("failure_code").Null();
    json.Key("failure").Null();
  }
  json.EndObject();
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
  JsonWriter json;
  if (options.json) {
    json.BeginObject();
    json.Key("command").StringUtf8("crc");
    json.Key("results").BeginArray();
  }
  for (const std::wstring& name : options.operands) {
    const std::string bytes = name == L"-" ? ReadStandardInput() : ReadFileBytes(name);
    // Crc64Update starts from 0 on every call and cannot be continued, so the
    // whole content goes in one call.
    const uint64_t value = crc(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (options.json) {
      json.BeginObject();
      json.Key("file").String(name);
      json.Key("bytes").Number(static_cast<uint64_t>(bytes.size()));
      json.Key("crc64").String(Hex64(value));
      json.EndObject();
    } else if (options.quiet) {
      io.out.Write(Hex64(value) + L"\n");
    } else {
      io.out.Write(Hex64(value) + L"  " + EscapeControlChars(name) + L"\n");
    }
  }
  if (options.json) {
    json.EndArray();
    json.EndObject();
    io.out.WriteUtf8(json.Text());
  }
  return 0;
}

int RunFingerprint(const Options& options, Io& io) {
  Library library;
  const auto executable = library.GetExecutableFingerprint();
  const auto entryPoint = library.GetEntryPointFingerprint();
  JsonWriter json;
  if (options.json) {
    json.BeginObject();
    json.Key("command").StringUtf8("fingerprint");
    json.Key("results").BeginArray();
  }
  bool anyFailure = false;
  for (const std::wstring& name : options.operands) {
    const uint64_t exe = executable(name.c_str());
    const uint64_t entry = entryPoint(name.c_str());
    anyFailure = anyFailure || FingerprintFailure(FingerprintKind::Executable, exe) ||
                 FingerprintFailure(FingerprintKind::EntryPoint, entry);
    if (options.json) {
      json.BeginObject();
      json.Key("file").String(name);
      WriteFingerprint(json, "executable", FingerprintKind::Executable, exe);
      WriteFingerprint(json, "entry_point", FingerprintKind::EntryPoint, entry);
      json.EndObject();
    } else {
      io.out.Write(EscapeControlChars(name) + L"\n  executable   " + FingerprintText(FingerprintKind::Executable, exe) +
                   L"\n  entry point  " + FingerprintText(FingerprintKind::EntryPoint, entry) + L"\n");
    }
  }
  if (options.json) {
    json.EndArray();
    json.EndObject();
    io.out.WriteUtf8(json.Text());
  }
  return anyFailure ? 1 : 0;
}

}  // namespace host
