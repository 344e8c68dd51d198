// Loading and unloading refcheck.dll again and again, as a plugin host or a
// script bridge does that loads it per task, must give back what each load
// took: after 2,000 cycles (calls into every export in some of them, and
// from two threads of the host's, one ending before the unload and one
// after, calls in which the library raises and catches an exception) the
// process holds the same handles, the same TLS indexes, the same modules with the same
// reference counts and, within a small tolerance, the same memory as after
// the first 100.
//
// The host holds the DLLs the library imports for the whole test, as a host
// that uses them itself does: a cycle then maps only refcheck.dll, and their
// reference counts show a reference the library took and kept.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "refcheck.h"

namespace {

constexpr int kCycles = 2000;
constexpr int kBaselineCycle = 100;
// Every this many cycles the exports are called.
constexpr int kCallEvery = 50;
// What 1,900 cycles may add to the memory that is counted: less than 9 bytes
// of heap and 276 bytes of private memory a cycle. The C++ runtime's
// emergency exception buffer alone, were it left behind, would add 18.5 KiB
// a cycle.
constexpr size_t kHeapTolerance = 16 * 1024;
constexpr size_t kPrivateTolerance = 512 * 1024;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  }
  return text;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring SystemFile(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  return std::wstring(path, n) + L"\\" + name;
}

// --- What the process holds --------------------------------------------

// The loader's record of one module, as far as it is read here (the layout
// of 32-bit Windows). LoadCount is the module's reference count as Wine's
// loader keeps it; Windows 8 and later keep the count elsewhere and leave a
// fixed value here, where this test sees only modules come and go.
struct LoaderEntry {
  LIST_ENTRY inLoadOrder;
  LIST_ENTRY inMemoryOrder;
  LIST_ENTRY inInitializationOrder;
  void* base;
  void* entryPoint;
  ULONG imageSize;
  UNICODE_STRING fullName;
  UNICODE_STRING baseName;
  ULONG flags;
  USHORT loadCount;
  USHORT tlsIndex;
};

struct LoaderList {
  ULONG length;
  BOOLEAN initialized;
  void* ssHandle;
  LIST_ENTRY inLoadOrder;
};

using LockLoaderFn = NTSTATUS(NTAPI*)(ULONG, ULONG*, ULONG_PTR*);
using UnlockLoaderFn = NTSTATUS(NTAPI*)(ULONG, ULONG_PTR);
using QueryProcessFn = NTSTATUS(NTAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

const LoaderList* ProcessLoaderList() {
  auto query = reinterpret_cast<QueryProcessFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION info{};
  if (query == nullptr ||
      query(GetCurrentProcess(), 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) != 0) {
    return nullptr;
  }
  return reinterpret_cast<const LoaderList*>(info.PebBaseAddress->Ldr);
}

// Every loaded module by its lower-cased file name, with its count.
std::map<std::wstring, unsigned> ModuleCounts() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto lock = reinterpret_cast<LockLoaderFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock")));
  auto unlock = reinterpret_cast<UnlockLoaderFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
  const LoaderList* list = ProcessLoaderList();
  if (list == nullptr) return {{L"(no loader list)", 0}};
  ULONG_PTR cookie = 0;
  if (lock != nullptr) lock(0, nullptr, &cookie);
  std::map<std::wstring, unsigned> counts;
  for (const LIST_ENTRY* link = list->inLoadOrder.Flink; link != &list->inLoadOrder; link = link->Flink) {
    const auto* entry = CONTAINING_RECORD(link, LoaderEntry, inLoadOrder);
    const std::wstring name(entry->baseName.Buffer, entry->baseName.Length / sizeof(wchar_t));
    counts[Lower(name)] += entry->loadCount;
  }
  if (unlock != nullptr) unlock(0, cookie);
  return counts;
}

// SystemExtendedHandleInformation: every handle of the system, with the
// process that holds it and its object type's index.
struct HandleEntry {
  void* object;
  ULONG_PTR processId;
  ULONG_PTR handle;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG attributes;
  ULONG reserved;
};
struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry handles[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

using QuerySystemFn = NTSTATUS(NTAPI*)(ULONG, void*, ULONG, ULONG*);
using QueryObjectFn = NTSTATUS(NTAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

std::wstring ObjectTypeName(HANDLE handle) {
  auto query = reinterpret_cast<QueryObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  alignas(8) unsigned char buffer[1024];
  ULONG got = 0;
  if (query == nullptr || query(handle, 2 /* ObjectTypeInformation */, buffer, sizeof buffer, &got) != 0) {
    return L"?";
  }
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

// This process's handles, counted by object type.
std::map<std::wstring, unsigned> HandlesByType() {
  auto query = reinterpret_cast<QuerySystemFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  std::map<std::wstring, unsigned> byType;
  if (query == nullptr) return {{L"(no NtQuerySystemInformation)", 0}};
  std::vector<unsigned char> buffer(1 << 16);
  NTSTATUS status = 0;
  for (;;) {
    ULONG got = 0;
    status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &got);
    if (status != kInfoLengthMismatch) break;
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return {{L"(handle list refused)", 0}};
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  std::map<USHORT, std::wstring> typeNames;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    const HandleEntry& entry = table->handles[i];
    if (entry.processId != GetCurrentProcessId()) continue;
    auto known = typeNames.find(entry.objectTypeIndex);
    if (known == typeNames.end()) {
      known = typeNames
                  .emplace(entry.objectTypeIndex,
                           ObjectTypeName(reinterpret_cast<HANDLE>(entry.handle)))
                  .first;
    }
    ++byType[known->second];
  }
  return byType;
}

// Bytes in use in every heap of the process.
size_t HeapBytesInUse() {
  HANDLE heaps[256];
  const DWORD n = GetProcessHeaps(256, heaps);
  size_t total = 0;
  for (DWORD i = 0; i < n && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    entry.lpData = nullptr;
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

// Committed memory of the process's own (neither an image nor a mapping).
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (auto* address = static_cast<char*>(nullptr);
       VirtualQuery(address, &info, sizeof info) == sizeof info;) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    char* next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

// How many TLS indexes TlsAlloc can still give (each one it gives is freed
// again at once).
unsigned FreeTlsIndexes() {
  static DWORD taken[4096];
  unsigned n = 0;
  while (n < 4096) {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) break;
    taken[n++] = index;
  }
  for (unsigned i = 0; i < n; ++i) TlsFree(taken[i]);
  return n;
}

struct Holdings {
  std::map<std::wstring, unsigned> handles;
  std::map<std::wstring, unsigned> modules;
  unsigned freeTlsIndexes = 0;
  size_t heapBytes = 0;
  size_t privateBytes = 0;
};

Holdings Measure() {
  Holdings h;
  h.handles = HandlesByType();
  h.modules = ModuleCounts();
  h.freeTlsIndexes = FreeTlsIndexes();
  // Last, once the other measurements have freed what they allocated.
  h.heapBytes = HeapBytesInUse();
  h.privateBytes = PrivateBytes();
  return h;
}

// "name: before -> after" for every key whose count differs.
std::string Differences(const std::map<std::wstring, unsigned>& before,
                        const std::map<std::wstring, unsigned>& after) {
  std::set<std::wstring> keys;
  for (const auto& [key, count] : before) keys.insert(key);
  for (const auto& [key, count] : after) keys.insert(key);
  std::string out;
  for (const std::wstring& key : keys) {
    const auto b = before.find(key);
    const auto a = after.find(key);
    const unsigned nb = b == before.end() ? 0 : b->second;
    const unsigned na = a == after.end() ? 0 : a->second;
    if (nb != na) {
      out += "  " + Narrow(key) + ": " + std::to_string(nb) + " -> " + std::to_string(na) + "\n";
    }
  }
  return out;
}

// --- The library as a host reaches it ----------------------------------

// The names of the DLLs a module imports, from its import directory.
std::vector<std::wstring> ImportedDlls(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::wstring> names;
  if (dir.VirtualAddress == 0) return names;
  for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    const char* name = reinterpret_cast<const char*>(base + d->Name);
    names.emplace_back(name, name + strlen(name));
  }
  return names;
}

// The ordinals of a module's exports.
std::set<unsigned> ExportOrdinals(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::set<unsigned> ordinals;
  if (dir.VirtualAddress == 0) return ordinals;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfFunctions; ++i) {
    if (functions[i] != 0) ordinals.insert(exports->Base + i);
  }
  return ordinals;
}

template <typename Fn>
Fn Export(HMODULE dll, unsigned ordinal) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(
      GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))));
}

// A pipe whose reads fail: the fingerprint exports meet a read error on it,
// which the library raises and catches as an exception of its own inside
// the call (the runtime's exception support is set up per thread on first
// use). Each instance serves one opener.
class FailingReads {
 public:
  FailingReads() {
    name_ = L"\\\\.\\pipe\\refcheck-load-unload-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetCurrentThreadId());
    pipe_ = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  }
  ~FailingReads() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
  const wchar_t* name() const { return name_.c_str(); }

 private:
  std::wstring name_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

// What the calls need: the library, and files whose answers are known in
// any prefix. Failures are collected as text.
struct Calls {
  HMODULE dll;
  std::wstring present;  // kernel32.dll in the system folder
  std::wstring gone;     // a name beside it that no file has
  std::string failures;
};

// A call in which the library raises and catches an exception of its own,
// and one in which it does not: what a thread needs to take state of its own
// inside the library.
void CallRaisingInside(Calls& c) {
  auto executable = Export<RefcheckGetExecutableFingerprintFn>(c.dll, REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT);
  auto crc = Export<RefcheckCrc64UpdateFn>(c.dll, REFCHECK_ORDINAL_CRC64_UPDATE);
  if (executable == nullptr || crc == nullptr) {
    c.failures += "GetExecutableFingerprint or Crc64Update missing\n";
    return;
  }
  const FailingReads failing;
  const uint64_t failed = executable(failing.name());
  if (failed != REFCHECK_FINGERPRINT_READ_FAILED) {
    c.failures += "GetExecutableFingerprint of a pipe on a thread: " + std::to_string(failed) + "\n";
  }
  if (crc("123456789", 9) != 0x6C40DF5F0B497347ull) c.failures += "Crc64Update on a thread\n";
}

// Calls every export once, and returns the ordinals it called.
std::set<unsigned> CallEveryExport(Calls& c) {
  std::set<unsigned> called;
  auto fail = [&](const std::string& what) { c.failures += what + "\n"; };

  auto check = Export<RefcheckCheckPathReferenceFn>(c.dll, REFCHECK_ORDINAL_CHECK_PATH_REFERENCE);
  if (check != nullptr) {
    called.insert(REFCHECK_ORDINAL_CHECK_PATH_REFERENCE);
    // A missing file in the system folder asks Windows File Protection too.
    if (check(c.gone.c_str())) fail("CheckPathReference: a missing file is not missing");
    if (!check((L"\"" + c.present + L"\" /x").c_str())) fail("CheckPathReference: a present file is missing");
    if (!check(nullptr)) fail("CheckPathReference(NULL) is not true");
  }
  auto judge = Export<RefcheckJudgeReferenceFn>(c.dll, REFCHECK_ORDINAL_JUDGE_REFERENCE);
  if (judge != nullptr) {
    called.insert(REFCHECK_ORDINAL_JUDGE_REFERENCE);
    wchar_t judged[512];
    RefcheckJudgement j = {};
    j.size = sizeof j;
    j.judgedText = judged;
    j.judgedTextCapacity = 512;
    if (judge(c.gone.c_str(), REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0, &j) != REFCHECK_OK ||
        j.verdict != REFCHECK_VERDICT_MISSING) {
      fail("JudgeReference: a missing file is not missing");
    }
    if (judge(c.present.c_str(), REFCHECK_PLACE_DLL, REFCHECK_VIEW_32, 0, &j) != REFCHECK_OK ||
        j.verdict != REFCHECK_VERDICT_FOUND) {
      fail("JudgeReference: a present file is not found");
    }
    if (judge(nullptr, REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, &j) != REFCHECK_INVALID_ARGUMENT) {
      fail("JudgeReference(NULL) is not refused");
    }
  }
  auto isWow64 = Export<RefcheckIsWow64Fn>(c.dll, REFCHECK_ORDINAL_IS_WOW64);
  if (isWow64 != nullptr) {
    called.insert(REFCHECK_ORDINAL_IS_WOW64);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    if (isWow64() != (wow64 != FALSE)) fail("IsWow64 differs from IsWow64Process");
  }
  auto executable = Export<RefcheckGetExecutableFingerprintFn>(c.dll, REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT);
  auto entryPoint = Export<RefcheckGetEntryPointFingerprintFn>(c.dll, REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT);
  const FailingReads failing;
  if (executable != nullptr) {
    called.insert(REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT);
    if (executable(c.present.c_str()) <= REFCHECK_ENTRY_POINT_SHORT_SIGNATURE) {
      fail("GetExecutableFingerprint of kernel32.dll is a failure code");
    }
    const uint64_t failed = executable(failing.name());
    if (failed != REFCHECK_FINGERPRINT_READ_FAILED) {
      fail("GetExecutableFingerprint of a pipe: " + std::to_string(failed) + ", not the read failure");
    }
  }
  if (entryPoint != nullptr) {
    called.insert(REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT);
    if (entryPoint(c.present.c_str()) <= REFCHECK_ENTRY_POINT_SHORT_SIGNATURE) {
      fail("GetEntryPointFingerprint of kernel32.dll is a failure code");
    }
  }
  auto crc = Export<RefcheckCrc64UpdateFn>(c.dll, REFCHECK_ORDINAL_CRC64_UPDATE);
  if (crc != nullptr) {
    called.insert(REFCHECK_ORDINAL_CRC64_UPDATE);
    if (crc("123456789", 9) != 0x6C40DF5F0B497347ull) fail("Crc64Update of the check string");
  }
  RefcheckIsInternetConnectedFn connected = RefcheckFindIsInternetConnected(c.dll);
  if (connected != nullptr) {
    called.insert(REFCHECK_ORDINAL_IS_INTERNET_CONNECTED);
    const int answer = connected(nullptr);
    if (answer != 0 && answer != 1) fail("IsInternetConnected: " + std::to_string(answer));
  }
  RefcheckTestDataFuncFn testData = RefcheckFindTestDataFunc(c.dll);
  if (testData != nullptr) {
    called.insert(REFCHECK_ORDINAL_TEST_DATA_FUNC);
    testData(nullptr);
  }
  return called;
}

// A thread of the host's that calls in (CallRaisingInside). With `outlive`,
// it then waits, past the library's unload, until it is let go; otherwise it
// ends while the library is loaded.
struct Caller {
  Calls calls;
  bool outlive = false;
  HANDLE called = CreateEventW(nullptr, TRUE, FALSE, nullptr);   // set by the thread
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set: the thread may end
  HANDLE thread = nullptr;
  ~Caller() {
    for (HANDLE h : {called, release, thread}) {
      if (h != nullptr) CloseHandle(h);
    }
  }
};

DWORD WINAPI CallerThread(void* context) {
  auto* caller = static_cast<Caller*>(context);
  CallRaisingInside(caller->calls);
  SetEvent(caller->called);
  if (caller->outlive) WaitForSingleObject(caller->release, INFINITE);
  return 0;
}

TEST(LoadUnload, TwoThousandCyclesGiveBackWhatTheyTake) {
  const std::wstring path = ExeFolder() + L"refcheck.dll";
  Calls proto{nullptr, SystemFile(L"kernel32.dll"), SystemFile(L"refcheck-load-unload-gone.dll"), {}};

  // The host's own references to what the library imports.
  std::vector<HMODULE> held;
  {
    HMODULE dll = LoadLibraryW(path.c_str());
    ASSERT_NE(dll, nullptr) << "LoadLibraryW(" << Narrow(path) << "): " << GetLastError();
    for (const std::wstring& name : ImportedDlls(dll)) {
      HMODULE import = LoadLibraryW(name.c_str());
      ASSERT_NE(import, nullptr) << Narrow(name);
      held.push_back(import);
    }
    // Every export is among those called below.
    Calls c = proto;
    c.dll = dll;
    const std::set<unsigned> called = CallEveryExport(c);
    EXPECT_EQ(c.failures, "");
    for (unsigned ordinal : ExportOrdinals(dll)) {
      EXPECT_TRUE(called.count(ordinal) != 0) << "export " << ordinal << " is not called in the cycles";
    }
    ASSERT_TRUE(FreeLibrary(dll));
  }

  Holdings baseline;
  std::string failures;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    HMODULE dll = LoadLibraryW(path.c_str());
    ASSERT_NE(dll, nullptr) << "cycle " << cycle << ": " << GetLastError();
    if (cycle % kCallEvery == 0) {
      Calls here = proto;
      here.dll = dll;
      CallEveryExport(here);
      failures += here.failures;
      here.failures.clear();
      // One thread ends while the library is loaded, one lives past its
      // unload: what each took for itself must be given back as well.
      {
        Caller ending{here};
        Caller outliving{here, true};
        for (Caller* caller : {&ending, &outliving}) {
          caller->thread = CreateThread(nullptr, 0, CallerThread, caller, 0, nullptr);
          if (caller->thread == nullptr) failures += "CreateThread failed\n";
        }
        if (ending.thread != nullptr) WaitForSingleObject(ending.thread, INFINITE);
        if (outliving.thread != nullptr) WaitForSingleObject(outliving.called, INFINITE);
        EXPECT_TRUE(FreeLibrary(dll));
        SetEvent(outliving.release);
        if (outliving.thread != nullptr) WaitForSingleObject(outliving.thread, INFINITE);
        failures += ending.calls.failures + outliving.calls.failures;
      }
    } else {
      ASSERT_TRUE(FreeLibrary(dll));
    }
    ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "cycle " << cycle << ": still loaded";
    if (cycle == kBaselineCycle) {
      // Measured twice: the final figures are taken while the baseline's
      // own record is in memory, and so are these.
      baseline = Measure();
      baseline = Measure();
    }
  }
  const Holdings after = Measure();
  EXPECT_EQ(failures.substr(0, 2000), "");

  EXPECT_EQ(Differences(baseline.handles, after.handles), "")
      << "handles by type, after cycle " << kBaselineCycle << " -> after cycle " << kCycles;
  EXPECT_EQ(after.freeTlsIndexes, baseline.freeTlsIndexes) << "TLS indexes left to allocate";
  EXPECT_EQ(Differences(baseline.modules, after.modules), "")
      << "modules and their reference counts, after cycle " << kBaselineCycle << " -> after cycle "
      << kCycles;
  EXPECT_LE(after.heapBytes, baseline.heapBytes + kHeapTolerance)
      << "heap bytes in use: " << baseline.heapBytes << " -> " << after.heapBytes;
  EXPECT_LE(after.privateBytes, baseline.privateBytes + kPrivateTolerance)
      << "private committed bytes: " << baseline.privateBytes << " -> " << after.privateBytes;
  std::printf("after cycle %d -> %d: heap %+lld bytes, private %+lld bytes\n", kBaselineCycle, kCycles,
              static_cast<long long>(after.heapBytes) - static_cast<long long>(baseline.heapBytes),
              static_cast<long long>(after.privateBytes) - static_cast<long long>(baseline.privateBytes));

  for (HMODULE module : held) FreeLibrary(module);
}

}  // namespace
