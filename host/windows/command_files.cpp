// crc and fingerprint: what the library computes over files.
#include "commands.h"
#include "errors.h"
#include "fingerprint_codes.h"
#include "input.h"
#include "library.h"
#include "json_writer.h"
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
    anyFailure = anyFailure || !failure.empty();
    const uint64_t value = failure.empty() ? crc(data, static_cast<uint32_t>(size)) : 0;
    if (options.json) {
      json.BeginObject();
      json.Key("file").String(name);
      if (failure.empty()) {
        json.Key("bytes").Number(size);
        json.Key("crc64").String(Hex64(value));
        json.Key("error").Null();
      } else {
        json.Key("bytes").Null();
        json.Key("crc64").Null();
        json.Key("error").String(failure);
      }
      json.EndObject();
    } else if (!failure.empty()) {
      // As checksum tools do: the failure on standard error, the other
      // files' values still on standard output.
      io.out.Flush();
      io.err.Write(L"refcheck: cannot read " + EscapeControlChars(name) + L": " + failure + L"\n");
      io.err.Flush();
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
  return anyFailure ? 1 : 0;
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
    // The library opens the file itself and would block on a device or
    // wait for typing on the console, so those never reach it; a file that
    // cannot be opened does, and gets the library's failure code.
    const std::wstring refused = WhyNotAFile(name);
    if (!refused.empty()) {
      anyFailure = true;
      if (options.json) {
        json.BeginObject();
        json.Key("file").String(name);
        json.Key("error").String(refused);
        json.Key("executable").Null();
        json.Key("entry_point").Null();
        json.EndObject();
      } else {
        io.out.Flush();
        io.err.Write(L"refcheck: cannot read " + EscapeControlChars(name) + L": " + refused + L"\n");
        io.err.Flush();
      }
      continue;
    }
    const uint64_t exe = executable(name.c_str());
    const uint64_t entry = entryPoint(name.c_str());
    anyFailure = anyFailure || FingerprintFailure(FingerprintKind::Executable, exe) ||
                 FingerprintFailure(FingerprintKind::EntryPoint, entry);
    if (options.json) {
      json.BeginObject();
      json.Key("file").String(name);
      json.Key("error").Null();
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
