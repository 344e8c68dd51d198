#include "program.h"

#include <memory>
#include <optional>

#include "command_line.h"
#include "errors.h"
#include "image_machine.h"
#include "image_registry.h"
#include "json_writer.h"
#include "platform/platform_offline.h"
#include "program_runner.h"
#include "stream_input_files.h"
#include "stream_output.h"
#include "text.h"

namespace image {
namespace {

std::string Narrow(std::u16string_view text) { return host::ToUtf8(FromSeamText(text)); }

int RunInfo(ImageMachine& machine, const host::Options& o, host::Output& out) {
  const offline::Image& image = machine.Current();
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

class ImageProgram : public host::Program {
 public:
  explicit ImageProgram(std::istream& in) : inputs_(in) {}
  const host::ProgramOptions& CommandLine() const override { return options_; }
  std::wstring Version() override { return L"refcheck-image " REFCHECK_IMAGE_VERSION "\n"; }
  host::InputFiles& Inputs() override { return inputs_; }

  host::Machine& MachineFor(const host::Options& options, host::Io& io) override { return ImageFor(options, io); }

  int RunOwnCommand(const host::Options& options, host::Io& io) override {
    if (options.command == host::Command::Info) return RunInfo(ImageFor(options, io), options, io.out);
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
