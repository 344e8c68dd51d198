#include "program.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>

#include "command_line.h"
#include "pathcheck/check_path_reference.h"
#include "pathcheck/file_probe.h"
#include "pathcheck/system_folders.h"
#include "platform/platform_offline.h"
#include "sight.h"
#include "text.h"

namespace image {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RuntimeError{"cannot read " + path};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string JsonStringUtf8(const std::string& text) { return JsonString(Utf16(text)); }

// The image the platform answers from for the rest of the run, and the
// library's process-wide facts taken from it, as a DLL takes them at load.
std::shared_ptr<offline::Image> OpenImage(const Options& options, std::ostream& err) {
  std::string error;
  std::shared_ptr<offline::Image> image = offline::Image::Open(options.image, error);
  if (!image) throw RuntimeError{error};
  offline::UseImage(image);
  pathcheck::ReleaseDriveList();
  pathcheck::LoadSystemDirectories();
  for (const std::string& problem : image->Problems()) err << "refcheck-image: " << problem << "\n";
  return image;
}

std::string VerdictWord(bool missing, Sight sight) {
  if (missing) return "missing";
  switch (sight) {
    case Sight::kFound: return "found";
    case Sight::kNotJudged: return "not-judged";
    case Sight::kUnknown: break;
  }
  return "unconfirmed";
}

int RunCheck(const Options& options, const std::function<std::string()>& readStandardInput,
             std::ostream& out, std::ostream& err) {
  std::vector<std::u16string> texts;
  if (options.readStandardInput) {
    texts = SplitInputLines(DecodeInputBytes(readStandardInput()));
  } else if (!options.inputFile.empty()) {
    texts = SplitInputLines(DecodeInputBytes(ReadFile(options.inputFile)));
  } else {
    for (const std::string& text : options.texts) texts.push_back(Utf16(text));
  }
  // The library takes NUL-terminated text: a NUL would cut a line short unseen.
  for (const std::u16string& text : texts) {
    if (text.find(u'\0') != std::u16string::npos) {
      throw RuntimeError{"the input holds NUL characters: it is not UTF-8 text (UTF-16 needs a byte-order mark)"};
    }
  }
  const auto image = OpenImage(options, err);
  const std::vector<std::u16string> folders = SearchFolders();

  std::string json;
  if (options.json) json = "{\"command\":\"check\",\"wow64\":" + std::string(image->Is64Bit() ? "true" : "false") + ",\"results\":[";
  if (options.csv) out << CsvRecord({u"text", u"verdict", u"check"});
  size_t missing = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::u16string& text = texts[i];
    const bool isMissing = !pathcheck::CheckPathReferenceText(text.c_str());
    const std::string word = VerdictWord(isMissing, isMissing ? Sight::kUnknown : Locate(text, folders));
    if (isMissing) ++missing;
    if (options.json) {
      if (i > 0) json += ',';
      json += "{\"text\":" + JsonString(text) + ",\"verdict\":\"" + word + "\",\"check\":\"library\"}";
    } else if (options.csv) {
      out << CsvRecord({text, Utf16(word), u"library"});
    } else if (isMissing || !options.quiet) {
      out << word << "  " << Utf8(EscapeControlChars(text)) << "\n";
    }
  }
  if (options.json) {
    json += "],\"problems\":[";
    const std::vector<std::string> problems = image->Problems();
    for (size_t i = 0; i < problems.size(); ++i) json += (i > 0 ? "," : "") + JsonStringUtf8(problems[i]);
    json += "],\"summary\":{\"checked\":" + std::to_string(texts.size()) +
            ",\"missing\":" + std::to_string(missing) + "}}\n";
    out << json;
  }
  return missing != 0 ? 1 : 0;
}

int RunInfo(const Options& options, std::ostream& out, std::ostream& err) {
  const auto image = OpenImage(options, err);
  std::u16string drives;
  for (char16_t letter : image->Files().Letters()) {
    if (!drives.empty()) drives += u' ';
    drives += std::u16string{letter, u':', u'\\'};
  }
  std::u16string profiles;
  for (const std::u16string& profile : image->Profiles()) profiles += (profiles.empty() ? u"" : u", ") + profile;
  const std::u16string user = image->UserName().empty() ? std::u16string()
                                                         : image->UserName() + u" (" + image->ProfileFolder() + u")";
  if (options.json) {
    std::string json = "{\"command\":\"info\",\"windows_folder\":" + JsonString(image->WindowsFolder()) +
                       ",\"system_folder\":" + JsonString(image->SystemFolder()) +
                       ",\"wow64_system_folder\":" + JsonString(image->Wow64Folder()) +
                       ",\"wow64\":" + (image->Is64Bit() ? "true" : "false") + ",\"drives\":[";
    const std::u16string letters = image->Files().Letters();
    for (size_t i = 0; i < letters.size(); ++i) {
      json += (i > 0 ? "," : "") + JsonString(std::u16string{letters[i], u':', u'\\'});
    }
    json += "],\"user\":" + JsonString(image->UserName()) + ",\"profiles\":[";
    for (size_t i = 0; i < image->Profiles().size(); ++i) {
      json += (i > 0 ? "," : "") + JsonString(image->Profiles()[i]);
    }
    json += "],\"hives\":[";
    for (size_t i = 0; i < image->Hives().size(); ++i) {
      const offline::HiveReport& hive = image->Hives()[i];
      json += (i > 0 ? "," : "") + std::string("{\"name\":") + JsonStringUtf8(hive.name) +
              ",\"path\":" + JsonString(hive.windowsPath) + ",\"loaded\":" + (hive.loaded ? "true" : "false") +
              ",\"problems\":[";
      for (size_t k = 0; k < hive.problems.size(); ++k) json += (k > 0 ? "," : "") + JsonStringUtf8(hive.problems[k]);
      json += "]}";
    }
    json += "]}\n";
    out << json;
    return 0;
  }
  auto line = [&](const char* name, const std::u16string& value) {
    out << (options.quiet ? "" : name) << Utf8(value) << "\n";
  };
  line("windows folder       ", image->WindowsFolder() + (image->Is64Bit() ? u" (64-bit)" : u" (32-bit)"));
  line("system folder        ", image->SystemFolder());
  line("WOW64 system folder  ", image->Wow64Folder().empty() ? u"none" : image->Wow64Folder());
  line("drives               ", drives);
  line("profiles             ", profiles.empty() ? u"none" : profiles);
  line("user                 ", user.empty() ? u"none" : user);
  for (const offline::HiveReport& hive : image->Hives()) {
    std::string state = hive.loaded ? "read" : "not read";
    for (const std::string& problem : hive.problems) state += "; " + problem;
    out << (options.quiet ? "" : "hive                 ") << hive.name << " (" << Utf8(hive.windowsPath)
        << "): " << state << "\n";
  }
  return 0;
}

int Dispatch(const Options& options, const std::function<std::string()>& readStandardInput,
             std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << (options.command == Command::kNone ? ProgramHelp() : CommandHelp(options.command));
    return 0;
  }
  switch (options.command) {
    case Command::kCheck: return RunCheck(options, readStandardInput, out, err);
    case Command::kInfo: return RunInfo(options, out, err);
    case Command::kNone: break;
  }
  throw UsageError{"no command given (see refcheck-image --help)"};
}

}  // namespace

int RunImageProgram(const std::vector<std::string>& args, const std::function<std::string()>& readStandardInput,
                    std::ostream& out, std::ostream& err) {
  std::string failure;
  int status = 2;
  try {
    status = Dispatch(ParseCommandLine(args), readStandardInput, out, err);
  } catch (const UsageError& e) {
    failure = e.message;
  } catch (const RuntimeError& e) {
    failure = e.message;
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = std::string("internal error: ") + e.what();
  }
  out.flush();
  if (status != 2 && !out) failure = "cannot write to standard output";
  if (!failure.empty()) {
    for (char& c : failure) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    err << "refcheck-image: " << failure << "\n";
    return 2;
  }
  return status;
}

}  // namespace image
