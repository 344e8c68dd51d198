// Runs a program of the build (refcheck.exe) as a user runs it from a script:
// its arguments quoted as CommandLineToArgvW reads them, the given bytes on a
// pipe as standard input (or a device opened as it), standard output and
// error each on a pipe of its own, read while it runs. A program that has not
// ended in time is ended and the test fails: no command may wait for
// anything.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace scratch {

// The folder of the running test program, where the build puts refcheck.exe
// and refcheck.dll beside it.
inline std::wstring TestProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// One argument as CommandLineToArgvW gives it back: backslashes are
// literal unless they precede a double quote.
inline std::wstring QuoteArgument(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

struct ProgramRun {
  DWORD status = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

struct RunSettings {
  // Standard input is this device (L"NUL") opened for reading, instead of a
  // pipe that holds `input`.
  const wchar_t* inputDevice = nullptr;
  DWORD timeoutMs = 120000;
};

inline void ReadAllInto(HANDLE h, std::string* into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
}

inline ProgramRun RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args,
                             const std::string& input = std::string(), const RunSettings& settings = {}) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  CreatePipe(&inRead, &inWrite, &inherit, 0);
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  CreatePipe(&errRead, &errWrite, &inherit, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE device = INVALID_HANDLE_VALUE;
  if (settings.inputDevice) {
    device = CreateFileW(settings.inputDevice, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
  }

  std::wstring commandLine = QuoteArgument(exe);
  for (const std::wstring& arg : args) commandLine += L" " + QuoteArgument(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = device != INVALID_HANDLE_VALUE ? device : inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  ProgramRun result;
  const BOOL started = CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
  if (!started) {
    ADD_FAILURE() << "cannot start the program: " << GetLastError();
    CloseHandle(inWrite);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
  }
  std::thread outReader(ReadAllInto, outRead, &result.out);
  std::thread errReader(ReadAllInto, errRead, &result.err);
  // Written from a thread of its own: a program that does not read its
  // input must not block the test.
  std::thread inWriter([&] {
    DWORD written = 0;
    for (size_t at = 0; at < input.size(); at += written) {
      const DWORD n = static_cast<DWORD>(std::min<size_t>(input.size() - at, 1 << 16));
      if (!WriteFile(inWrite, input.data() + at, n, &written, nullptr) || written == 0) break;
    }
    CloseHandle(inWrite);
  });
  if (WaitForSingleObject(process.hProcess, settings.timeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the program still runs after " << settings.timeoutMs << " ms; ended";
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  inWriter.join();
  outReader.join();
  errReader.join();
  GetExitCodeProcess(process.hProcess, &result.status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}

// refcheck.exe of this build.
inline ProgramRun RunRefcheck(const std::vector<std::wstring>& args, const std::string& input = std::string(),
                              const RunSettings& settings = {}) {
  return RunProgram(TestProgramFolder() + L"\\refcheck.exe", args, input, settings);
}

}  // namespace scratch
