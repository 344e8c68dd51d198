#include "program.h"

#include <memory>
#include <optional>

#include "command_line.h"
#include "errors.h"
#include "image_machine.h"
#include "image_registry.h"
#include "commands.h"
#include "platform/platform_offline.h"
#include "program_runner.h"
#include "stream_input_files.h"
#include "stream_output.h"
#include "text.h"

namespace image {
namespace {

int RunInfo(ImageMachine& machine, const host::Options& o, host::Io& io) {
  using host::Value;
  const offline::Image& image = machine.Current();
  std::vector<std::wstring> drives, profiles;
  for (char16_t letter : image.Files().Letters()) drives.push_back(FromSeamText(std::u16string{letter, u':', u'\\'}));
  for (const std::u16string& profile : image.Profiles()) profiles.push_back(FromSeamText(profile));
  std::wstring text;
  auto line = [&](const wchar_t* name, const std::wstring& value) {
    return (o.quiet ? L"" : std::wstring(name)) + value + L"\n";
  };
  std::wstring driveList, profileList;
  for (const std::wstring& drive : drives) driveList += (driveList.empty() ? L"" : L" ") + drive;
  for (const std::wstring& profile : profiles) profileList += (profileList.empty() ? L"" : L", ") + profile;
  const std::wstring windows = FromSeamText(image.WindowsFolder());
  const std::wstring system = FromSeamText(image.SystemFolder());
  const std::wstring wow64 = FromSeamText(image.Wow64Folder());
  const std::wstring user = FromSeamText(image.UserName());
  const std::wstring toldBy = host::FromUtf8(image.ArchitectureToldBy());
  const offline::ControlSetChoice& controlSet = image.ControlSet();
  const std::wstring controlSetName = FromSeamText(controlSet.name);
  const std::wstring chosenBy = host::FromUtf8(controlSet.chosenBy);
  text += line(L"windows folder       ", windows + (image.Is64Bit() ? L" (64-bit)" : L" (32-bit)"));
  text += line(L"architecture         ", (image.Is64Bit() ? L"64-bit, told by " : L"32-bit, told by ") + toldBy);
  text += line(L"control set          ",
               (!controlSetName.empty() ? controlSetName
                : controlSet.how == offline::ControlSetChoice::How::kStoredKey ? L"CurrentControlSet"
                                                                                : L"none") +
                   L" (" + chosenBy + L")");
  text += line(L"system folder        ", system);
  text += line(L"WOW64 system folder  ", wow64.empty() ? L"none" : wow64);
  text += line(L"drives               ", driveList);
  text += line(L"profiles             ", profileList.empty() ? L"none" : profileList);
  text += line(L"user                 ",
               user.empty() ? L"none" : user + L" (" + FromSeamText(image.ProfileFolder()) + L")");
  host::Report report(host::FormatOf(o), o, io, "info");
  report.Head({{"windows_folder", Value::Text(windows)},
               {"system_folder", Value::Text(system)},
               {"wow64_system_folder", Value::Text(wow64)},
               {"wow64", Value::Bool(image.Is64Bit())},
               {"drives", Value::Texts(drives)},
               {"user", Value::Text(user)},
               {"profiles", Value::Texts(profiles)},
               {"architecture_told_by", Value::Text(toldBy)},
               {"control_set", Value::Object({{"name", Value::Text(controlSetName)}, {"chosen_by", Value::Text(chosenBy)}})}},
              text);
  report.BeginRows("hives");
  for (const offline::HiveReport& hive : image.Hives()) {
    const std::wstring name = host::FromUtf8(hive.name);
    const std::wstring path = FromSeamText(hive.windowsPath);
    std::vector<std::wstring> problems;
    for (const std::string& problem : hive.problems) problems.push_back(host::FromUtf8(problem));
    std::vector<std::wstring> logs;
    for (const std::string& log : hive.logsApplied) logs.push_back(host::FromUtf8(log));
    report.Row({{"name", Value::Text(name)},
                {"path", Value::Text(path)},
                {"loaded", Value::Bool(hive.loaded)},
                {"logs_applied", Value::Texts(logs)},
                {"problems", Value::Texts(problems)}},
               [&] {
                 std::wstring state = hive.loaded ? L"read" : L"not read";
                 for (const std::wstring& problem : problems) state += L"; " + problem;
                 return line(L"hive                 ", name + L" (" + path + L"): " + state);
               });
  }
  report.End();
  return 0;
}

class ImageProgram : public host::Program {
 public:
  explicit ImageProgram(std::istream& in) : inputs_(in) {}
  const host::ProgramOptions& CommandLine() const override { return options_; }
  std::wstring VersionNumber() override { return host::FromUtf8(REFCHECK_IMAGE_VERSION); }
  void WriteVersion(host::Report& report) override { report.Head({}, L"refcheck-image " REFCHECK_IMAGE_VERSION "\n"); }
  host::InputFiles& Inputs() override { return inputs_; }

  host::Machine& MachineFor(const host::Options& options, host::Io& io) override { return ImageFor(options, io); }

  int RunOwnCommand(const host::Options& options, host::Io& io) override {
    if (options.command == host::Command::Info) return RunInfo(ImageFor(options, io), options, io);
    throw host::UsageError{L"no command given " + host::SeeHelp(options.program)};
  }

 private:
  // The image is opened when a command first asks for it: the places are
  // this program's own, and listing them needs none.
  ImageMachine& ImageFor(const host::Options& options, host::Io& io) {
    const bool listing = options.command == host::Command::Scan && options.listPlaces;
    if (image_.root.empty() && !listing) {
      throw host::UsageError{std::wstring(host::CommandName(options.command)) +
                             L" needs --image FOLDER, the mounted Windows volume"};
    }
    if (!machine_) {
      host::Output& err = io.err;
      machine_.emplace(image_, [&err](const std::string& problem) {
        err.WriteUtf8("refcheck-image: " + problem + "\n");
        err.Flush();
      });
    }
    return *machine_;
  }

  offline::ImageOptions image_;  // set by the parser: --image, --user, --drive
  host::ProgramOptions options_ = ImageProgramOptions(image_);
  StreamInputFiles inputs_;
  std::optional<ImageMachine> machine_;
};

}  // namespace

int RunImageProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& outStream,
                    std::ostream& errStream, bool errIsConsole) {
  StreamOutput out(outStream, false);
  StreamOutput err(errStream, errIsConsole);
  int status = 2;
  {
    ImageProgram program(in);
    status = host::RunProgram(program, WideArguments(args), out, err);
  }
  offline::UseImage(nullptr);
  return status;
}

}  // namespace image
