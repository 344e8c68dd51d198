#include "program.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include "command_line.h"
#include "commands.h"
#include "errors.h"
#include "image_machine.h"
#include "input_texts.h"
#include "json_writer.h"
#include "platform/platform_offline.h"
#include "progress_line.h"
#include "image_registry.h"
#include "stream_output.h"
#include "text.h"

namespace image {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw host::RuntimeError{host::FromUtf8("cannot read " + path)};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(std::u16string_view text) { return host::ToUtf8(FromSeamText(text)); }

std::unique_ptr<ImageMachine> OpenMachine(const Options& options, host::Output& err) {
  return std::make_unique<ImageMachine>(options.image, [&err](const std::string& problem) {
    err.WriteUtf8("refcheck-image: " + problem + "\n");
    err.Flush();
  });
}

int RunInfo(const Options& options, host::Output& out, host::Output& err) {
  const auto machine = OpenMachine(options, err);
  const offline::Image& image = machine->Current();
  const host::Options& o = options.host;
  std::vector<std::u16string> drives;
  for (char16_t letter : image.Files().Letters()) drives.push_back(std::u16string{letter, u':', u'\\'});
  if (o.json) {
    host::JsonWriter json;
    json.BeginObject();
    json.Key("command").StringUtf8("info");
    json.Key("windows_folder").String(FromSeamText(image.WindowsFolder()));
    json.Key("system_folder").String(FromSeamText(image.SystemFolder()));
    json.Key("wow64_system_folder").String(FromSeamText(image.Wow64Folder()));
    json.Key("wow64").Bool(image.Is64Bit());
    json.Key("drives").BeginArray();
    for (const std::u16string& drive : drives) json.String(FromSeamText(drive));
    json.EndArray();
    json.Key("user").String(FromSeamText(image.UserName()));
    json.Key("profiles").BeginArray();
    for (const std::u16string& profile : image.Profiles()) json.String(FromSeamText(profile));
    json.EndArray();
    json.Key("hives").BeginArray();
    for (const offline::HiveReport& hive : image.Hives()) {
      json.BeginObject();
      json.Key("name").StringUtf8(hive.name);
      json.Key("path").String(FromSeamText(hive.windowsPath));
      json.Key("loaded").Bool(hive.loaded);
      json.Key("problems").BeginArray();
      for (const std::string& problem : hive.problems) json.StringUtf8(problem);
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out.WriteUtf8(json.Text() + "\n");
    return 0;
  }
  std::string text;
  auto line = [&](const char* name, const std::string& value) {
    text += (o.quiet ? "" : name) + value + "\n";
  };
  std::string driveList, profiles;
  for (const std::u16string& drive : drives) driveList += (driveList.empty() ? "" : " ") + Narrow(drive);
  for (const std::u16string& profile : image.Profiles()) profiles += (profiles.empty() ? "" : ", ") + Narrow(profile);
  line("windows folder       ", Narrow(image.WindowsFolder()) + (image.Is64Bit() ? " (64-bit)" : " (32-bit)"));
  line("system folder        ", Narrow(image.SystemFolder()));
  line("WOW64 system folder  ", image.Wow64Folder().empty() ? "none" : Narrow(image.Wow64Folder()));
  line("drives               ", driveList);
  line("profiles             ", profiles.empty() ? "none" : profiles);
  line("user                 ", image.UserName().empty()
                                    ? "none"
                                    : Narrow(image.UserName()) + " (" + Narrow(image.ProfileFolder()) + ")");
  for (const offline::HiveReport& hive : image.Hives()) {
    std::string state = hive.loaded ? "read" : "not read";
    for (const std::string& problem : hive.problems) state += "; " + problem;
    line("hive                 ", hive.name + " (" + Narrow(hive.windowsPath) + "): " + state);
  }
  out.WriteUtf8(text);
  return 0;
}

int Dispatch(const Options& options, const std::function<std::string()>& readStandardInput, host::Output& out,
             host::Output& err) {
  const host::Options& o = options.host;
  if (o.version) {
    out.WriteUtf8("refcheck-image " REFCHECK_IMAGE_VERSION "\n");
    return 0;
  }
  if (o.help) {
    out.WriteUtf8(o.command == host::Command::None ? ProgramHelp() : CommandHelp(o.command));
    return 0;
  }
  if (o.command == host::Command::Info) return RunInfo(options, out, err);
  // Wiped when it goes, before an error is written.
  host::ProgressLine progress(err, !o.quiet);
  host::Io io{out, err, progress};
  if (o.command == host::Command::Check) {
    // The input is read and decoded before the image is opened, so that
    // input that is not text is refused with nothing else said.
    std::vector<std::wstring> texts;
    if (o.readStandardInput) {
      texts = InputTexts(readStandardInput(), "standard input");
    } else if (!o.inputFile.empty()) {
      texts = InputTexts(ReadFile(host::ToUtf8(o.inputFile)), host::ToUtf8(o.inputFile));
    } else {
      texts = o.operands;
    }
    for (const std::wstring& text : texts) {
      if (text.find(L'\0') != std::wstring::npos) throw host::RuntimeError{L"a text holds a NUL character"};
    }
    const auto machine = OpenMachine(options, err);
    return host::RunCheck(o, *machine, [&] { return TextsOf(std::move(texts)); }, io);
  }
  if (o.command == host::Command::Scan) {
    const auto machine = OpenMachine(options, err);
    return host::RunScan(o, *machine, io);
  }
  throw host::UsageError{L"no command given (see refcheck-image --help)"};
}

}  // namespace

int RunImageProgram(const std::vector<std::string>& args, const std::function<std::string()>& readStandardInput,
                    std::ostream& outStream, std::ostream& errStream, bool errIsConsole) {
  StreamOutput out(outStream, false);
  StreamOutput err(errStream, errIsConsole);
  std::wstring failure;
  int status = 2;
  try {
    status = Dispatch(ParseCommandLine(args), readStandardInput, out, err);
  } catch (const host::UsageError& e) {
    failure = OwnHelpNamed(e.message);
  } catch (const host::RuntimeError& e) {
    failure = e.message;
  } catch (const std::bad_alloc&) {
    failure = L"out of memory";
  } catch (const std::exception& e) {
    failure = L"internal error: " + host::FromUtf8(e.what());
  }
  offline::UseImage(nullptr);
  out.Flush();
  if (status != 2 && out.Failed()) failure = L"cannot write to standard output";
  if (!failure.empty()) {
    // One line, whatever the message holds.
    for (wchar_t& c : failure) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    err.Write(L"refcheck-image: " + failure + L"\n");
    err.Flush();
    return 2;
  }
  return status;
}

}  // namespace image
