/*
 * refcheck.h: the public interface of refcheck.dll, a 32-bit Windows library.
 *
 * Runs on Windows 7 or later: 32-bit Windows, or 64-bit Windows through WOW64.
 * The host must be a 32-bit x86 program (a 64-bit process cannot load the
 * DLL; this header stops such a build with #error).
 *
 * Usable from C and C++, with any toolchain that builds 32-bit x86 Windows
 * programs. A host either links with an import library and calls the
 * functions declared below:
 *
 *     MinGW-w64 (GCC, clang):  lib/librefcheck.dll.a  (-lrefcheck)
 *     MSVC ABI (MSVC, clang-cl with link or lld-link):  lib/refcheck.lib
 *     (both are made from lib/refcheck.def)
 *
 * or loads the DLL with LoadLibraryW and finds each export with
 * GetProcAddress: by ordinal for the functions without a name,
 *
 *     HMODULE dll = LoadLibraryW(L"refcheck.dll");
 *     RefcheckCrc64UpdateFn crc = (RefcheckCrc64UpdateFn)(void (*)(void))
 *         GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_CRC64_UPDATE));
 *     uint64_t sum = crc != NULL ? crc("123456789", 9) : 0;
 *
 * (the cast through void (*)(void) tells the compiler that the change of
 * function type is meant, so -Wcast-function-type stays quiet), and by
 * ordinal or by the decorated name for the two named ones, IsInternetConnected
 * and TestDataFunc. Which hosts can link those two by name, and the helpers
 * that find them for the others, are described at the end of this file.
 *
 * Rules that hold for every export:
 *   - Results come back only as return values, but for JudgeReference,
 *     which fills a structure the host owns and passes in. No export sets a
 *     last-error code or throws, and nothing a call returns needs freeing.
 *   - Strings are NUL-terminated UTF-16 owned by the host; the library reads
 *     them during the call only and never keeps or changes them.
 *   - Every export may be called from any number of threads at once, as soon
 *     as LoadLibrary has returned. No initialisation call is needed.
 *   - A `bool` result is one byte (0 or 1). Declare it as `bool` (C: <stdbool.h>)
 *     or `unsigned char` and read that byte only.
 *   - 64-bit results are returned by value (EDX:EAX).
 *   - CheckPathReference and JudgeReference use __stdcall (they remove their
 *     arguments themselves); every other export uses __cdecl.
 *
 * Loading the library adds SEM_FAILCRITICALERRORS and SEM_NOOPENFILEERRORBOX
 * to the process's error mode (flags already set stay set), so probing a drive
 * without a medium fails quietly instead of showing a dialog. Unloading does
 * not restore the earlier error mode.
 *
 * Loading and unloading the library again and again (a plugin host or a
 * script bridge that loads it per task) gives back what each load takes:
 * once FreeLibrary has unloaded it, the process holds no handle, TLS index,
 * heap memory or module reference that the library took, whatever was
 * called, and also for threads that called in and are still running. While
 * it is loaded, the library holds one TLS index, and a thread that called in
 * may hold a few bytes (the state of the library's own error handling) until
 * it ends or the library unloads. The library holds no other DLL beyond its
 * imports, which the loader releases with it: the question to Windows File Protection, asked before a file is
 * called missing, loads sfc.dll from the system folder and frees it after.
 * Where nothing else has sfc.dll loaded, that maps and unmaps it for each
 * such question; a host that judges many texts that may be missing can keep
 * sfc.dll loaded itself while it uses the library, as refcheck.exe does:
 *
 *     wchar_t sfc[MAX_PATH + 8];
 *     UINT n = GetSystemDirectoryW(sfc, MAX_PATH);
 *     HMODULE keep = NULL;
 *     if (n != 0 && n < MAX_PATH) {
 *         wcscpy(sfc + n, L"\\sfc.dll");
 *         keep = LoadLibraryW(sfc);
 *     }
 *     ... calls ...
 *     if (keep != NULL) FreeLibrary(keep);
 *
 * Unload the library only once every call into it has returned. Loading
 * fails (LoadLibrary returns NULL) in a process that has no TLS index left.
 */
#ifndef REFCHECK_H
#define REFCHECK_H

#if !defined(_WIN32) || defined(_WIN64) || !(defined(_M_IX86) || defined(__i386__))
#error "refcheck.dll is a 32-bit x86 Windows DLL: build the host for 32-bit x86 Windows (i686-w64-mingw32, clang-cl --target=i686-pc-windows-msvc, MSVC x86)"
#endif

/*
 * The version of this header and of the refcheck.dll it comes with, written
 * in by the build from the project's version. The DLL's version resource
 * carries the same version, so a host can compare the two at run time
 * (GetFileVersionInfoW on the DLL). REFCHECK_VERSION grows with every
 * release: 10203 is version 1.2.3.
 */
#define REFCHECK_VERSION_MAJOR @REFCHECK_VERSION_MAJOR@
#define REFCHECK_VERSION_MINOR @REFCHECK_VERSION_MINOR@
#define REFCHECK_VERSION_PATCH @REFCHECK_VERSION_PATCH@
#define REFCHECK_VERSION_STRING "@REFCHECK_VERSION_STRING@"
#define REFCHECK_VERSION \
  (REFCHECK_VERSION_MAJOR * 10000 + REFCHECK_VERSION_MINOR * 100 + REFCHECK_VERSION_PATCH)

/* The oldest Windows the DLL runs on, as a _WIN32_WINNT value (Windows 7). */
#define REFCHECK_MINIMUM_WINNT 0x0601

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define REFCHECK_NOEXCEPT noexcept
#else
#define REFCHECK_NOEXCEPT
#endif

#define REFCHECK_CDECL __cdecl
#define REFCHECK_STDCALL __stdcall

/* Ordinals of the export table. They never change. */
#define REFCHECK_ORDINAL_CHECK_PATH_REFERENCE 1
#define REFCHECK_ORDINAL_IS_WOW64 21
#define REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT 25
#define REFCHECK_ORDINAL_CRC64_UPDATE 26
#define REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT 28
#define REFCHECK_ORDINAL_IS_INTERNET_CONNECTED 31
#define REFCHECK_ORDINAL_TEST_DATA_FUNC 32
/* Beyond the fixed table: the verdict export, also exported by its plain name. */
#define REFCHECK_ORDINAL_JUDGE_REFERENCE 40
#define REFCHECK_NAME_JUDGE_REFERENCE "JudgeReference"

/* Exported names (MSVC-decorated) of the two named exports. */
#define REFCHECK_NAME_IS_INTERNET_CONNECTED "?IsInternetConnected@@YAHPB_W@Z"
#define REFCHECK_NAME_TEST_DATA_FUNC "?TestDataFunc@@YAXPAUtagTestData@@@Z"

/*
 * 1 when this compiler gives the declarations of IsInternetConnected and
 * TestDataFunc exactly the decorated names the DLL exports, so that the host
 * can call them directly and link them with refcheck.lib: C++ for the MSVC
 * ABI (MSVC, clang-cl) with wchar_t as a built-in type (the default,
 * /Zc:wchar_t). 0 for every other host: C, whose names carry no decoration,
 * and C++ with MinGW-w64 (GCC or clang), which decorates C++ names in its own
 * way. Those hosts find the two with GetProcAddress (see the end of the file).
 */
#if defined(__cplusplus) && defined(_MSC_VER) && defined(_NATIVE_WCHAR_T_DEFINED)
#define REFCHECK_LINKS_DECORATED_NAMES 1
#else
#define REFCHECK_LINKS_DECORATED_NAMES 0
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * CheckPathReference (ordinal 1, no name, __stdcall)
 *
 *     bool __stdcall CheckPathReference(const wchar_t* text);
 *
 * Judges whether a text that the host found (a registry value, a shortcut
 * target, a stored command line) still refers to a file or folder that exists
 * on this machine. The text may be a plain path, a path with arguments, a
 * quoted command line, a rundll32 command line, a path with %variables%, an
 * indirect string beginning with "@", a "file://" or "res://" URL, a
 * side-by-side assembly identity, or a bare program name that Windows would
 * find on its search path or through the App Paths registry key. Under WOW64
 * a path below Program Files is also looked for below Program Files (x86) and
 * the other way round. A path with the NT prefix \??\ (the form of many
 * service image paths) is judged as the path behind the prefix. What the
 * text is read for (extensions, folder names, "rundll32", URL schemes) is
 * found without regard to case, but every question put to the file system
 * uses the text's own letter case (only the drive letter's case aside): the
 * whole text, the path once its arguments are cut off or its quotes removed,
 * the DLL of a rundll32 line, the prefixes the drive-root search tries, a
 * %variable%'s value in the case the environment gives it. So a file in a
 * folder that tells letter case apart is found by its name as written
 * (C:\CaseKept\App.exe /x), and a name written there in another case than
 * the file's is missing, as the program that reads the text could not open
 * it either; only the whole text lower-cased, asked last, still answers true
 * when it is found. Elsewhere letter case changes no answer. In a
 * "file://" URL, "%" and two hex digits stand for the character they encode
 * (file:///C:/Program%20Files/...); elsewhere "%" only marks a variable. An
 * App Paths value counts as Windows reads it: one pair of quotes around it is
 * removed, and a REG_EXPAND_SZ value has its variables expanded.
 *
 *   text  NUL-terminated UTF-16, read during the call only. NULL, and pointer
 *         values from 1 to 65535 (resource identifiers, not addresses), are an
 *         empty text; such a pointer is never read.
 *
 * Result, one byte, one-sided:
 *   false  the referenced file was looked for and found missing, and Windows
 *          File Protection does not list it either. A host may take this to
 *          mean that the reference is broken.
 *   true   the file or folder exists, or the text is of a kind that is not
 *          judged: fewer than four characters, a list ("a;b"), a wildcard
 *          pattern (but see below), a URL of another scheme, a network path (never touched:
 *          \\server\share\... answers true without a query of the server,
 *          also in quotes or once a variable has expanded to it; a path on a
 *          mapped network drive is looked up at most as it stands and as cut
 *          after its program, and not searched any further, also behind
 *          \??\, a %variable% or quotes), a text
 *          with a %variable% this process does not define (its folder is
 *          unknown here: %ACME%\agent.exe), 261 to 1039
 *          characters once the arguments are cut off, a quote without its
 *          partner; and every case in which something went wrong, exhausted
 *          memory included. There is no failure code: every doubt answers
 *          true.
 *
 * A pattern in the last element stands for its folder: "C:\Temp\*.tmp" is
 * true when C:\Temp exists and false when it does not. A rundll32 command
 * line is judged by the DLL it names (the text before the entry point's
 * comma, also an unquoted path with blanks in it) and the files in its
 * arguments; nested rundll32 lines are followed to a fixed depth, and a line
 * past that depth, or with hundreds of arguments, answers true.
 *
 * The options are fixed: network paths are accepted without being examined,
 * a command line is cut after its program's extension (.exe, .dll, .ocx, .ax,
 * .sys) instead of having its arguments examined, and under WOW64 only the
 * program-files folders are swapped (not system32/syswow64). The cut is made
 * only where the extension ends a name (before the end, a blank, a quote, a
 * comma or a path separator): "C:\App\my.exec\run.exe /x" is cut after
 * run.exe, "C:\App\x.exe.bak /x" is not cut.
 *
 * A quoted program is judged by the path between its quotes, with or without
 * arguments after them, whenever its closing quote follows right after the
 * program's extension (for .ax, whose cut keeps one character more, right
 * after that character: "C:\Acme\f.ax " /s is judged too): "C:\Program Files\Acme\app.exe" /tray,
 * "%ProgramFiles%\Acme\app.exe", "C:\Acme\lib.dll",Entry, "C:\Acme\x.sys"
 * and the DLL of rundll32.exe "C:\Acme\sub dir\hook.dll",Start are false
 * when that file is gone. A quoted path of any other kind is judged as well
 * ("C:\Data\a.txt" /x, "C:\Acme\run.bat" /x).
 *
 * Beside the kinds above, these forms answer true without their file being
 * looked for, so true says nothing about them:
 *   - a quote that does not close right after the program's extension: the
 *     whole command line in quotes ("C:\Gone\app.exe /x"), a blank or a
 *     comma before the closing quote ("C:\Gone\app.exe " /x,
 *     "C:\Gone\app.exe,1", "C:\Gone\lib.dll,Entry", also as a rundll32
 *     line's DLL: rundll32 "C:\Gone\hook.dll,Start"), an extension that ends
 *     a folder's name inside the quotes ("C:\Gone\tools.dll\readme.txt");
 *   - a rundll32 line that names rundll32 by its path, quoted or not: it is
 *     judged by that path, rundll32.exe itself
 *     (C:\Windows\System32\rundll32.exe C:\Gone\hook.dll,Start);
 *   - a rundll32 line whose DLL has no extension (rundll32.exe acmegone,Run);
 *   - a bare name without a program extension, alone or with arguments
 *     (readme.txt, acmeagent /tray), and a relative path of two folders or
 *     more (sub\dir\gone.dll);
 *   - a path under system32 whose program has no extension, quoted or not
 *     (C:\Windows\System32\acmegone -install);
 *   - the service image forms that only the system reads:
 *     \SystemRoot\System32\drivers\gone.sys, System32\DRIVERS\gone.sys (the
 *     form \??\C:\Drivers\gone.sys is judged);
 *   - a command line whose arguments hold a list (C:\Gone\mrt.exe /S
 *     "A=1.2;B=3.4"), which is taken for a list of paths.
 *
 * JudgeReference (below) judges these forms where its checks reach them:
 * the text between the quotes alone ("C:\Gone\app.exe /x" is missing
 * there, check quoted-program), a rundll32 line named by its path as the
 * rundll32 line it is and its DLL alone with ".dll" added where the name has
 * none (rundll32-path, rundll32-dll), and in a command line a program
 * without extension as process start runs it, with ".exe" (implied-exe:
 * acmeagent /tray, C:\Windows\System32\acmegone -install), and the program of
 * a command line whose arguments are not judged (program-alone). A bare name
 * or a relative path given as a file path, and the service image forms,
 * stay unjudged there too (refcheck.exe's scan writes a service's image as
 * the Win32 path it stands for before it asks).
 *
 *     CheckPathReference(L"C:\\Windows\\notepad.exe /p x.txt")      -> true
 *     CheckPathReference(L"\"C:\\Data\\missing.txt\"")              -> false
 *     CheckPathReference(L"\"C:\\Gone\\app.exe\" /tray")            -> false
 *     CheckPathReference(L"\"C:\\Gone\\app.exe /tray\"")            -> true
 *     CheckPathReference(L"%windir%\\system32\\missing.dll")         -> false
 *     CheckPathReference(L"notepad.exe")                             -> true
 *     CheckPathReference(L"missingprogram.exe")                      -> false
 *     CheckPathReference(L"rundll32 shell32.dll,Control_RunDLL x.cpl") -> true
 *     CheckPathReference(L"\\\\server\\share\\app.exe")              -> true
 *     CheckPathReference(L"http://example.com/")                     -> true
 *     CheckPathReference(NULL)                                       -> true
 *
 * A call asks the file system only what can change its answer, and nothing
 * twice; nothing it learns is kept for the next call (only the list of
 * drives is kept for the life of the process).
 *
 * A path below system32\drivers\etc is found under WOW64 also where the
 * WOW64 view has no system32\drivers folder (that folder is exempt from the
 * redirection): C:\Windows\System32\drivers\etc\hosts.sam is true there, as
 * its prefix ...\etc\hosts is a file.
 *
 * The call makes the library's own activation context current for its
 * duration (one the host activated does not apply inside) and restores the
 * host's on the way out. It reads the file system, the registry (App Paths)
 * and the environment; it writes nothing.
 */
typedef bool(REFCHECK_STDCALL* RefcheckCheckPathReferenceFn)(const wchar_t* text);
bool REFCHECK_STDCALL CheckPathReference(const wchar_t* text) REFCHECK_NOEXCEPT;

/*
 * JudgeReference (ordinal 40, exported as "JudgeReference", __stdcall)
 *
 *     int __stdcall JudgeReference(const wchar_t* text, int placeKind, int view,
 *                                  uint32_t flags, RefcheckJudgement* result);
 *
 * The verdict refcheck.exe and refcheck-image give a text, in four words
 * instead of CheckPathReference's one-sided bool, with the check that decided
 * and the text that was judged. It is the very code those programs run: the
 * library's answer on the whole text, corrected by the checks that look where
 * the program that reads the text looks:
 *   - the quoted program of a command line checked alone;
 *   - under WOW64, a path under system32 also looked up through Sysnative in
 *     the native system folder; for what a 64-bit program reads (the 64-bit
 *     view, a key both views share, every command line), a bare name also in
 *     the native system folder, and that program's own %ProgramFiles% and
 *     %CommonProgramFiles%;
 *   - a rundll32 line given with its program's folder judged as the rundll32
 *     line it is, and its DLL checked alone with ".dll" added where the name
 *     has none, as the loader does;
 *   - in a command line, a program without extension looked for with ".exe",
 *     as process start runs it;
 *   - in a command line whose arguments hold a list (";"), a pattern ("*",
 *     "?"), a web address ("://") or a placeholder ("%1"), which the library
 *     passes whole, its program judged on the part before those arguments,
 *     each file process start would try for it
 *     (C:\Windows\system32\mrt.exe /S "A=1.2;B=3.4": mrt.exe);
 *   - under WOW64, for what only 64-bit programs read (REFCHECK_VIEW_64),
 *     the file looked for where they look: see "How a 64-bit reader's
 *     verdict is decided" below.
 * Each check can only turn "not missing" into missing where a file the text
 * names is shown missing, or missing into found where the file is seen.
 *
 * How a 64-bit reader's verdict is decided. This library runs as a 32-bit
 * process, which under WOW64 sees the 32-bit system folder (SysWOW64) where
 * a path says System32. A text read from REFCHECK_VIEW_64 is one that only
 * 64-bit programs read, and they load from the native system folder. When
 * the only file seen for such a text is the one seen through that
 * redirection (C:\Windows\System32\x.dll, %SystemRoot%\system32\x.exe
 * /install, %windir%\System32\x.exe in any letter case, or a bare x.dll
 * found only in the 32-bit system folder), the text is judged as the 64-bit
 * program reads it: System32 spelled Sysnative, except in the folders WOW64
 * does not redirect (catroot, catroot2, driverstore, drivers\etc, logfiles,
 * spool), which this process already sees as they are; a bare name looked
 * for in each folder that program searches (its system folder, the Windows
 * folder, the PATH with System32 read as its own). The verdict is missing
 * (check REFCHECK_CHECK_NATIVE_READER, judgedText that reading) when the
 * library shows each of those missing, unconfirmed when it does not but no
 * file was seen there either. A file present in the native folder is never
 * missing this way, and nothing changes for REFCHECK_VIEW_32,
 * REFCHECK_VIEW_SHARED (read by programs of both kinds: a file either kind
 * sees is there), REFCHECK_VIEW_NONE, or on 32-bit Windows.
 *
 *   text       NUL-terminated UTF-16, read during the call only; NULL and
 *              pointer values from 1 to 65535 are refused (never read).
 *   placeKind  where the text comes from, REFCHECK_PLACE_*:
 *                PATH          a file or folder path (a shortcut's target, a
 *                              font, a help file)
 *                COMMAND_LINE  a command line process start runs (Run, a
 *                              service's image, a file-type command)
 *                DLL           a DLL or COM server the loader loads
 *                              (InprocServer32, AppInit_DLLs)
 *                RUNDLL32      a rundll32 command line
 *                RESOURCE      an icon or resource ("x.dll,-101", "@x.dll,-1")
 *              COMMAND_LINE and RUNDLL32 are judged as command lines (".exe"
 *              implied, started by a 64-bit program under WOW64); PATH, DLL
 *              and RESOURCE as the file they name.
 *   view       who reads the text, by the registry view it was read from,
 *              REFCHECK_VIEW_*:
 *                NONE    not read from the registry (a text given by hand):
 *                        judged as this 32-bit process sees it
 *                32      the 32-bit view: read by 32-bit programs
 *                64      read by 64-bit programs alone: the 64-bit view, or
 *                        what a 64-bit part of the system reads whatever
 *                        view holds it (a shortcut Explorer opens, a task
 *                        the Task Scheduler starts, a Run entry of either
 *                        view, a service's image, an LSA package); judged
 *                        in their system folder (see above)
 *                SHARED  a key both views share: read by programs of both
 *                        kinds
 *              On 32-bit Windows the view changes nothing.
 *   flags      0, or REFCHECK_JUDGE_LIBRARY_ONLY: the verdict is then
 *              CheckPathReference's answer alone (missing or not), the word
 *              still saying what the library sees of the file.
 *   result     a structure the host owns. Set `size` to
 *              sizeof(RefcheckJudgement) before the call (later versions
 *              may append members; the library fills only what `size`
 *              covers); set `judgedText` to a buffer of `judgedTextCapacity`
 *              wide characters, or to NULL with a capacity of 0 to learn only
 *              the length.
 *
 * Filled in on REFCHECK_OK and REFCHECK_MORE_DATA:
 *   verdict           REFCHECK_VERDICT_MISSING (shown missing: act on it),
 *                     _FOUND (the file or folder itself was seen),
 *                     _NOT_JUDGED (a kind of text nobody examines: a web
 *                     address, a network path, a placeholder such as %1, a
 *                     list, a pattern), _UNCONFIRMED (not shown missing, but
 *                     the file itself was not seen: found through App Paths,
 *                     or passed by the library)
 *   check             REFCHECK_CHECK_LIBRARY (no check changed the library's
 *                     answer), _QUOTED_PROGRAM, _SYSNATIVE, _NATIVE_VIEW,
 *                     _RUNDLL32_PATH, _RUNDLL32_DLL, _IMPLIED_EXE,
 *                     _NATIVE_READER (judged in a 64-bit reader's system
 *                     folder), _PROGRAM_ALONE (the program of a line whose
 *                     arguments are not judged): the one that decided
 *   libraryAnswer     CheckPathReference's answer on the whole text (1 or 0)
 *   judgedTextLength  the length, without its NUL, of the text that was
 *                     judged: the text itself, or the part a check judged
 *                     alone (the quoted program, the DLL as the loader opens
 *                     it, "rundll32.exe ARGS", the text as a 64-bit program
 *                     reads it, the file process start tries, the program
 *                     before unjudged arguments)
 *   judgedText        that text with its NUL, when judgedTextCapacity is
 *                     greater than judgedTextLength; otherwise untouched
 *
 * Return value:
 *   REFCHECK_OK                 0   the verdict and the judged text are filled in
 *   REFCHECK_MORE_DATA          1   the verdict is filled in; the judged text did
 *                                   not fit: judgedTextLength + 1 characters
 *                                   are needed
 *   REFCHECK_INVALID_ARGUMENT  -1   no text, no result, a `size` smaller than
 *                                   the first version of the structure, an
 *                                   unknown kind, view or flag, a capacity
 *                                   without a buffer: nothing is filled in
 *   REFCHECK_OUT_OF_MEMORY     -2   memory ran out; nothing is filled in
 *   REFCHECK_INTERNAL_ERROR    -3   anything else went wrong; nothing is filled
 *
 * Safe from any number of threads at once; keeps nothing between calls. It
 * reads the file system, the registry (App Paths) and the environment, and
 * writes nothing but *result and the judged-text buffer.
 *
 *     wchar_t judged[MAX_PATH];
 *     RefcheckJudgement j = {0};
 *     j.size = sizeof j;
 *     j.judgedText = judged;
 *     j.judgedTextCapacity = MAX_PATH;
 *     int rc = JudgeReference(L"C:\\Windows\\System32\\rundll32.exe C:\\Gone\\x.dll,Run",
 *                             REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0, &j);
 *     when C:\Gone\x.dll does not exist: rc == REFCHECK_OK,
 *     j.verdict == REFCHECK_VERDICT_MISSING, j.check == REFCHECK_CHECK_RUNDLL32_DLL,
 *     j.libraryAnswer == 1 (the library judges the line by its program), and
 *     judged holds L"C:\\Gone\\x.dll"
 *
 *     JudgeReference(L"https://example.com/", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, &j)
 *       -> REFCHECK_OK, REFCHECK_VERDICT_NOT_JUDGED
 *     JudgeReference(L"C:\\Windows\\notepad.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, &j)
 *       -> REFCHECK_OK, REFCHECK_VERDICT_FOUND, REFCHECK_CHECK_LIBRARY
 *
 *     under WOW64, with wow64only.dll in SysWOW64 and not in the native folder:
 *     JudgeReference(L"%SystemRoot%\\System32\\wow64only.dll", REFCHECK_PLACE_DLL, REFCHECK_VIEW_64, 0, &j)
 *       -> REFCHECK_OK, REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_NATIVE_READER,
 *          judged L"C:\\Windows\\Sysnative\\wow64only.dll"
 *     JudgeReference(the same, REFCHECK_PLACE_DLL, REFCHECK_VIEW_32, 0, &j)
 *       -> REFCHECK_OK, REFCHECK_VERDICT_FOUND
 *     JudgeReference(L"C:\\Gone\\mrt.exe /S \"A=1.2;B=3.4\"", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0, &j)
 *       -> REFCHECK_OK, REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_PROGRAM_ALONE,
 *          judged L"C:\\Gone\\mrt.exe"
 */
#define REFCHECK_PLACE_PATH 0
#define REFCHECK_PLACE_COMMAND_LINE 1
#define REFCHECK_PLACE_DLL 2
#define REFCHECK_PLACE_RUNDLL32 3
#define REFCHECK_PLACE_RESOURCE 4

#define REFCHECK_VIEW_NONE 0
#define REFCHECK_VIEW_32 1
#define REFCHECK_VIEW_64 2
#define REFCHECK_VIEW_SHARED 3

#define REFCHECK_JUDGE_LIBRARY_ONLY 0x1u

#define REFCHECK_VERDICT_MISSING 1
#define REFCHECK_VERDICT_FOUND 2
#define REFCHECK_VERDICT_NOT_JUDGED 3
#define REFCHECK_VERDICT_UNCONFIRMED 4

#define REFCHECK_CHECK_LIBRARY 0
#define REFCHECK_CHECK_QUOTED_PROGRAM 1
#define REFCHECK_CHECK_SYSNATIVE 2
#define REFCHECK_CHECK_NATIVE_VIEW 3
#define REFCHECK_CHECK_RUNDLL32_PATH 4
#define REFCHECK_CHECK_RUNDLL32_DLL 5
#define REFCHECK_CHECK_IMPLIED_EXE 6
#define REFCHECK_CHECK_NATIVE_READER 7
#define REFCHECK_CHECK_PROGRAM_ALONE 8

#define REFCHECK_OK 0
#define REFCHECK_MORE_DATA 1
#define REFCHECK_INVALID_ARGUMENT (-1)
#define REFCHECK_OUT_OF_MEMORY (-2)
#define REFCHECK_INTERNAL_ERROR (-3)

typedef struct RefcheckJudgement {
  uint32_t size;               /* in: sizeof(RefcheckJudgement) */
  int32_t verdict;             /* out: REFCHECK_VERDICT_* */
  int32_t check;               /* out: REFCHECK_CHECK_* */
  int32_t libraryAnswer;       /* out: CheckPathReference's answer, 1 or 0 */
  wchar_t* judgedText;         /* in: the host's buffer, or NULL */
  uint32_t judgedTextCapacity; /* in: its size in wide characters, NUL included */
  uint32_t judgedTextLength;   /* out: the judged text's length without its NUL */
} RefcheckJudgement;

typedef int(REFCHECK_STDCALL* RefcheckJudgeReferenceFn)(const wchar_t* text, int placeKind, int view,
                                                         uint32_t flags, RefcheckJudgement* result);
int REFCHECK_STDCALL JudgeReference(const wchar_t* text, int placeKind, int view, uint32_t flags,
                                    RefcheckJudgement* result) REFCHECK_NOEXCEPT;

/*
 * IsWow64 (ordinal 21, no name, __cdecl)
 *
 *     bool IsWow64(void);
 *
 * Whether the calling process runs under WOW64, that is as a 32-bit process
 * on 64-bit Windows.
 *
 * Result: true under WOW64; false on 32-bit Windows, on a system whose kernel
 * has no IsWow64Process, and whenever that query fails. There is no failure
 * value beyond false. Nothing is cached: every call asks the system again.
 * Runs directly on the caller's thread (no activation context is entered).
 *
 *     RefcheckIsWow64Fn isWow64 = (RefcheckIsWow64Fn)(void (*)(void))
 *         GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_IS_WOW64));
 *     if (isWow64()) { ... 64-bit Windows: the file system is redirected ... }
 */
typedef bool(REFCHECK_CDECL* RefcheckIsWow64Fn)(void);
bool REFCHECK_CDECL IsWow64(void) REFCHECK_NOEXCEPT;

/*
 * IsInternetConnected (ordinal 31, exported as "?IsInternetConnected@@YAHPB_W@Z",
 * __cdecl)
 *
 *     int IsInternetConnected(const wchar_t* ignored);
 *
 * Whether the machine has an internet connection, as WinINet's
 * InternetGetConnectedState reports it.
 *
 *   ignored  never read; any pointer, NULL included, gives the same answer.
 *
 * Result: 1 when the connection state could be read, is not marked offline,
 * and names a modem or a LAN connection; 0 otherwise. A proxy, a configured
 * connection or RAS being installed do not count as connected on their own;
 * the offline mark wins over everything else. There is no failure value
 * beyond 0, and the result is a full 32-bit int.
 *
 * It is exported under its MSVC-decorated name (REFCHECK_NAME_IS_INTERNET_
 * CONNECTED) and as ordinal 31. An MSVC-ABI C++ host calls it by name (it is
 * declared at the end of this file when REFCHECK_LINKS_DECORATED_NAMES is 1);
 * every other host finds it with RefcheckFindIsInternetConnected, below:
 *
 *     RefcheckIsInternetConnectedFn connected = RefcheckFindIsInternetConnected(dll);
 *     if (connected != NULL && connected(NULL) == 1) { ... online ... }
 */
typedef int(REFCHECK_CDECL* RefcheckIsInternetConnectedFn)(const wchar_t* ignored);

/*
 * Failure codes of the two fingerprints. A fingerprint result whose high 32
 * bits are zero and whose value is one of these codes of that export is a
 * failure; every other value is a fingerprint. The numbers never change.
 * Some numbers mean one thing for one export and another for the other: see
 * each export below.
 */
/* Both fingerprints. */
#define REFCHECK_FINGERPRINT_TOO_LARGE 1
#define REFCHECK_FINGERPRINT_TOO_SMALL 2
#define REFCHECK_FINGERPRINT_READ_FAILED 18
#define REFCHECK_FINGERPRINT_CANNOT_OPEN 19
/* GetExecutableFingerprint's own checks. */
#define REFCHECK_EXECUTABLE_NOT_MZ 3
#define REFCHECK_EXECUTABLE_SHORT_START 4
#define REFCHECK_EXECUTABLE_SHORT_HEADER 5
#define REFCHECK_EXECUTABLE_UNKNOWN_MACHINE 6
#define REFCHECK_EXECUTABLE_SECTION_OUTSIDE_HEADER 7
#define REFCHECK_EXECUTABLE_WRITABLE_CODE 9
#define REFCHECK_EXECUTABLE_ENTRY_OUTSIDE_CODE 10
#define REFCHECK_EXECUTABLE_CODE_RAW_TOO_SMALL 11
/* GetEntryPointFingerprint, and GetExecutableFingerprint when it falls back. */
#define REFCHECK_ENTRY_POINT_NOT_MZ 3
#define REFCHECK_ENTRY_POINT_SHORT_DOS_HEADER 4
#define REFCHECK_ENTRY_POINT_SHORT_FILE_HEADER 5
#define REFCHECK_ENTRY_POINT_NO_PE_SIGNATURE 20
#define REFCHECK_ENTRY_POINT_SAMPLE_PAST_END 21
#define REFCHECK_ENTRY_POINT_SHORT_OPTIONAL_HEADER 22
#define REFCHECK_ENTRY_POINT_SHORT_SECTION_HEADER 23
#define REFCHECK_ENTRY_POINT_SHORT_SAMPLE 25
#define REFCHECK_ENTRY_POINT_SHORT_SIGNATURE 26

/*
 * GetExecutableFingerprint (ordinal 25, no name, __cdecl)
 *
 *     uint64_t GetExecutableFingerprint(const wchar_t* fileName);
 *
 * Returns a structural fingerprint of a Windows executable (MZ, NE or PE
 * image): one CRC-64/ECMA-182, from the initial value 0xFFFFFFFFFFFFFFFF with
 * no final XOR, over the 64-byte DOS header (its checksum field e_csum counted
 * as zero), the DOS stub, and for a PE image its headers, section table, 512
 * bytes of entry code, 512 bytes of base relocations, the export directory
 * and the first 512 bytes of the overlay (for an NE image, the first 66 bytes
 * of its header; for a DOS program, the code at its entry point after up to
 * two leading jumps). Bytes outside these regions do not count, so changing
 * data that none of them touches, or restamping e_csum, leaves the
 * fingerprint as it was.
 *
 *   fileName  the file's path, NUL-terminated UTF-16; read only during the
 *             call. The file is opened for reading only and shared for
 *             reading and writing with other openers; it is never written.
 *
 * Result: the fingerprint, or a failure code (the high 32 bits zero):
 *     1   REFCHECK_FINGERPRINT_TOO_LARGE: the file is longer than 0x9000000
 *         bytes (150,994,944)
 *     2   REFCHECK_FINGERPRINT_TOO_SMALL: the file is shorter than 8192 bytes
 *     3   REFCHECK_EXECUTABLE_NOT_MZ: the file starts with neither "MZ" nor "ZM"
 *     4   REFCHECK_EXECUTABLE_SHORT_START: fewer than 8192 bytes could be read
 *         from its start
 *     5   REFCHECK_EXECUTABLE_SHORT_HEADER: the 4096 bytes of a new-format
 *         header past offset 2048 cannot be read
 *     6   REFCHECK_EXECUTABLE_UNKNOWN_MACHINE: a PE header whose Machine is
 *         neither 0x014C nor 0x8664
 *     7   REFCHECK_EXECUTABLE_SECTION_OUTSIDE_HEADER: the first section header
 *         lies outside the header's first 4 KiB
 *     9   REFCHECK_EXECUTABLE_WRITABLE_CODE: the first section is writable
 *     10  REFCHECK_EXECUTABLE_ENTRY_OUTSIDE_CODE: the entry point lies outside
 *         the first section
 *     11  REFCHECK_EXECUTABLE_CODE_RAW_TOO_SMALL: the first section's raw data
 *         is smaller than its virtual size
 *     18  REFCHECK_FINGERPRINT_READ_FAILED: reading the file failed while it
 *         was open
 *     19  REFCHECK_FINGERPRINT_CANNOT_OPEN: the file cannot be opened
 *         (missing, a directory, no access, held open without read sharing,
 *         a null name, a name of 260 characters or more)
 * Whenever one of the later regions (entry code, relocations, exports,
 * overlay, DOS entry code) lies past the end of the file or cannot be read,
 * the result is that of GetEntryPointFingerprint for the same file, which may
 * be one of its codes (20 to 26 among them). A fingerprint may happen to be a
 * small number too: a host tells the two apart only by the value.
 *
 * At most a few KiB of the file are read (plus the export directory), so the
 * call is cheap even for large files. It runs on the calling thread and keeps
 * nothing between calls.
 *
 *     uint64_t fp = GetExecutableFingerprint(L"C:\\Windows\\notepad.exe");
 *     // REFCHECK_ENTRY_POINT_SHORT_SIGNATURE, 26, is the largest code.
 *     if (fp > REFCHECK_ENTRY_POINT_SHORT_SIGNATURE) {
 *         ... a fingerprint (all but certainly): store it, or compare it with
 *         the one stored before ...
 *     }
 */
typedef uint64_t(REFCHECK_CDECL* RefcheckGetExecutableFingerprintFn)(const wchar_t* fileName);
uint64_t REFCHECK_CDECL GetExecutableFingerprint(const wchar_t* fileName) REFCHECK_NOEXCEPT;

/*
 * GetEntryPointFingerprint (ordinal 28, no name, __cdecl)
 *
 *     uint64_t GetEntryPointFingerprint(const wchar_t* fileName);
 *
 * Returns the CRC-64/ECMA-182 (initial value 0xFFFFFFFFFFFFFFFF, no final
 * XOR) of the 512 bytes at a PE image's entry point. The sample's file offset
 * is PointerToRawData - VirtualAddress of the first section header, minus
 * SizeOfUninitializedData, plus AddressOfEntryPoint (32-bit arithmetic that
 * wraps); an image without an optional header is sampled at offset 0. Two
 * files with the same 512 sampled bytes have the same fingerprint.
 *
 *   fileName  the file's path, NUL-terminated UTF-16; read only during the
 *             call. The file is opened for reading only, shared for reading
 *             and writing; at most 864 bytes of it are read.
 *
 * Result: the fingerprint, or a failure code (the high 32 bits zero):
 *     1   REFCHECK_FINGERPRINT_TOO_LARGE: the file is longer than 0x9000000
 *         bytes (150,994,944)
 *     2   REFCHECK_FINGERPRINT_TOO_SMALL: the file is shorter than 8192 bytes
 *     3   REFCHECK_ENTRY_POINT_NOT_MZ: the file does not start with "MZ"
 *     4   REFCHECK_ENTRY_POINT_SHORT_DOS_HEADER: fewer than 64 bytes could be
 *         read for the DOS header
 *     5   REFCHECK_ENTRY_POINT_SHORT_FILE_HEADER: fewer than 20 bytes could be
 *         read for the file header
 *     18  REFCHECK_FINGERPRINT_READ_FAILED: reading the file failed while it
 *         was open, or e_lfanew is negative
 *     19  REFCHECK_FINGERPRINT_CANNOT_OPEN: the file cannot be opened (as for
 *         GetExecutableFingerprint)
 *     20  REFCHECK_ENTRY_POINT_NO_PE_SIGNATURE: the signature at e_lfanew is
 *         not "PE\0\0"
 *     21  REFCHECK_ENTRY_POINT_SAMPLE_PAST_END: the 512-byte sample would end
 *         past the end of the file
 *     22  REFCHECK_ENTRY_POINT_SHORT_OPTIONAL_HEADER: fewer than 224 bytes
 *         could be read for the optional header
 *     23  REFCHECK_ENTRY_POINT_SHORT_SECTION_HEADER: fewer than 40 bytes could
 *         be read for the section header
 *     25  REFCHECK_ENTRY_POINT_SHORT_SAMPLE: fewer than 512 bytes could be
 *         read for the sample
 *     26  REFCHECK_ENTRY_POINT_SHORT_SIGNATURE: fewer than 4 bytes could be
 *         read for the signature (e_lfanew at or near the end of the file)
 * A fingerprint may happen to be a small number too: a host tells the two
 * apart only by the value.
 *
 *     uint64_t fp = GetEntryPointFingerprint(L"C:\\Windows\\notepad.exe");
 *     if (fp == REFCHECK_FINGERPRINT_CANNOT_OPEN) { ... the file is gone or locked ... }
 */
typedef uint64_t(REFCHECK_CDECL* RefcheckGetEntryPointFingerprintFn)(const wchar_t* fileName);
uint64_t REFCHECK_CDECL GetEntryPointFingerprint(const wchar_t* fileName) REFCHECK_NOEXCEPT;

/*
 * Crc64Update (ordinal 26, no name, __cdecl)
 *
 *     uint64_t Crc64Update(const void* data, uint32_t count);
 *
 * Returns the CRC-64 of `count` bytes at `data`: polynomial 0x42F0E1EBA9EA3693
 * (ECMA-182), most significant bit first, not reflected, initial value 0, no
 * final XOR ("CRC-64/ECMA-182").
 *
 *   data   the bytes; may be null when count is 0. Otherwise it must point at
 *          `count` readable bytes: no check is made.
 *   count  the number of bytes, unsigned.
 *
 * Result: the CRC. It has no failure value. Each call starts again from 0, so a
 * checksum cannot be continued across calls: pass the whole content at once.
 *
 *     Crc64Update("123456789", 9) == 0x6C40DF5F0B497347
 *     Crc64Update(NULL, 0)        == 0
 */
typedef uint64_t(REFCHECK_CDECL* RefcheckCrc64UpdateFn)(const void* data, uint32_t count);
uint64_t REFCHECK_CDECL Crc64Update(const void* data, uint32_t count) REFCHECK_NOEXCEPT;

/*
 * TestDataFunc (ordinal 32, exported as "?TestDataFunc@@YAXPAUtagTestData@@@Z",
 * __cdecl)
 *
 *     void TestDataFunc(struct tagTestData* data);
 *
 * Returns at once. It reads nothing (null is fine), writes nothing and has no
 * result: it lets a host check that it links to the library by decorated name.
 * The structure's content is not defined. Reached as IsInternetConnected is:
 * by name from an MSVC-ABI C++ host, with RefcheckFindTestDataFunc otherwise.
 *
 *     RefcheckTestDataFuncFn testData = RefcheckFindTestDataFunc(dll);
 *     if (testData != NULL) testData(NULL);
 */
struct tagTestData;
typedef void(REFCHECK_CDECL* RefcheckTestDataFuncFn)(struct tagTestData* data);

#ifdef __cplusplus
}
#endif

/*
 * The two named exports.
 *
 * IsInternetConnected and TestDataFunc are exported under the names that
 * MSVC's C++ name decoration gives their declarations (and as ordinals 31 and
 * 32), not under plain C names.
 *
 * An MSVC-ABI C++ host (REFCHECK_LINKS_DECORATED_NAMES is 1) gets the two
 * declarations below, with C++ linkage: the compiler decorates them exactly as
 * the DLL's export names, and refcheck.lib resolves them.
 *
 * Every other host gets no declaration of them, since no name it could give
 * them would link: C does not decorate, and MinGW's C++ decoration differs
 * from MSVC's. It finds them at run time by their decorated names with the two
 * helpers below, which any host may use. They are defined when <windows.h>
 * was included before this header (they call GetProcAddress), and return NULL
 * when the module lacks the export:
 *
 *     #include <windows.h>
 *     #include "refcheck.h"
 *     ...
 *     HMODULE dll = GetModuleHandleW(L"refcheck.dll");  (a host linked with an
 *                                     import library; otherwise LoadLibraryW)
 *     RefcheckTestDataFuncFn testData = RefcheckFindTestDataFunc(dll);
 *     if (testData != NULL) testData(NULL);
 */
#if REFCHECK_LINKS_DECORATED_NAMES
int REFCHECK_CDECL IsInternetConnected(const wchar_t* ignored) REFCHECK_NOEXCEPT;
void REFCHECK_CDECL TestDataFunc(struct tagTestData* data) REFCHECK_NOEXCEPT;
#endif

#if defined(_WINDOWS_)
#if defined(__cplusplus)
#define REFCHECK_INLINE inline
#define REFCHECK_PROC_AS(type, proc) reinterpret_cast<type>(reinterpret_cast<void (*)(void)>(proc))
#else
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#define REFCHECK_INLINE static inline
#elif defined(__GNUC__)
#define REFCHECK_INLINE static __inline__
#else
#define REFCHECK_INLINE static __inline
#endif
#define REFCHECK_PROC_AS(type, proc) ((type)(void (*)(void))(proc))
#endif

REFCHECK_INLINE RefcheckIsInternetConnectedFn RefcheckFindIsInternetConnected(HMODULE dll) {
  return REFCHECK_PROC_AS(RefcheckIsInternetConnectedFn,
                          GetProcAddress(dll, REFCHECK_NAME_IS_INTERNET_CONNECTED));
}

REFCHECK_INLINE RefcheckTestDataFuncFn RefcheckFindTestDataFunc(HMODULE dll) {
  return REFCHECK_PROC_AS(RefcheckTestDataFuncFn, GetProcAddress(dll, REFCHECK_NAME_TEST_DATA_FUNC));
}
#endif /* _WINDOWS_ */

#endif /* REFCHECK_H */
