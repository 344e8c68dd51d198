// Benchmark (not a test) of the offline hive reading on the largest hive
// the tests make: a SOFTWARE hive of hundreds of thousands of keys (classes
// with their servers, installed programs), laid out cell by cell
// (support/hives/cell_writer.h) in an installation of its own. Measured, the
// fastest of several turns each:
//   - one plain hivex walk of the whole hive (every key, its name, every
//     value's name, type and data): the yardstick;
//   - opening it as refcheck-image does (the header, the trial read of the
//     whole hive in a child process, hivex's open);
//   - opening it and reading every key and value through the loader;
//   - refcheck-image scan of the places that read those keys (clsid,
//     uninstall, app-paths, typelib): the whole run (the image opened, its
//     hives read), and the scan's own walk and judgement as its summary
//     gives them.
// Each as values per second and against the plain walk, in a GitHub table.
//
//   hive_bench FOLDER [KEYS] [TURNS]   (300000 keys, 5 turns by default)
#include <hivex.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_set>

#include "platform/offline/hive.h"
#include "platform/offline/utf.h"
#include "program.h"
#include "support/hives/hive_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::u16string U16(const std::string& text) { return offline::Utf8ToUtf16(text); }

std::string Guid(size_t i) {
  char text[64];
  std::snprintf(text, sizeof text, "{%08zX-0000-4000-8000-%012zX}", i * 2654435761u % 0xFFFFFFFFu, i);
  return text;
}

// The installation: a SOFTWARE hive of `keys` keys, a SYSTEM hive, the
// folders, and one program in ten of those the hive names.
void MakeImage(const std::string& root, size_t keys) {
  namespace fs = std::filesystem;
  fs::remove_all(root);
  for (const char* folder : {"Windows/System32/config", "Windows/SysWOW64", "ProgramData", "Users/Public",
                             "Program Files (x86)"}) {
    fs::create_directories(root + "/" + folder);
  }
  hives::HiveTree software;
  const std::u16string cv = u"Microsoft\\Windows\\CurrentVersion";
  software.SetString(u"Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot", u"C:\\Windows");
  software.SetString(cv, u"ProgramFilesDir", u"C:\\Program Files");
  software.SetString(cv, u"ProgramFilesDir (x86)", u"C:\\Program Files (x86)");
  // Spread over four places, no key with more subkeys than hivex lists
  // (70,000): classes with their servers (40% of the keys, two each),
  // installed programs (20%), App Paths (20%), type libraries (20%, four
  // keys each).
  const size_t classes = keys * 2 / 10;
  const size_t programs = keys * 2 / 10;
  const size_t appPaths = keys * 2 / 10;
  const size_t typeLibraries = keys * 2 / 10 / 4;
  auto vendorFolder = [&](size_t i) { return "C:\\Program Files\\Vendor" + std::to_string(i % 500); };
  for (size_t i = 0; i < classes; ++i) {
    const std::string server = vendorFolder(i) + "\\server" + std::to_string(i) + ".dll";
    const std::u16string key = u"Classes\\CLSID\\" + U16(Guid(i)) + u"\\InprocServer32";
    software.SetString(key, u"", U16(server));
    software.SetString(key, u"ThreadingModel", u"Both");
    if (i % 10 == 0) {
      const std::string vendor = "Vendor" + std::to_string(i % 500);
      fs::create_directories(root + "/Program Files/" + vendor);
      std::ofstream(root + "/Program Files/" + vendor + "/server" + std::to_string(i) + ".dll") << "MZ";
    }
  }
  for (size_t i = 0; i < programs; ++i) {
    const std::string folder = vendorFolder(i) + "\\App" + std::to_string(i);
    const std::u16string key = cv + u"\\Uninstall\\App" + U16(std::to_string(i));
    software.SetString(key, u"DisplayName", U16("Application " + std::to_string(i)));
    software.SetString(key, u"DisplayIcon", U16(folder + "\\app.exe,0"));
    software.SetString(key, u"UninstallString", U16("\"" + folder + "\\uninstall.exe\" /S"));
    software.SetString(key, u"InstallLocation", U16(folder));
  }
  for (size_t i = 0; i < appPaths; ++i) {
    const std::u16string key = cv + u"\\App Paths\\tool" + U16(std::to_string(i)) + u".exe";
    software.SetString(key, u"", U16(vendorFolder(i) + "\\tool" + std::to_string(i) + ".exe"));
    software.SetString(key, u"Path", U16(vendorFolder(i)));
  }
  for (size_t i = 0; i < typeLibraries; ++i) {
    const std::u16string key = u"Classes\\TypeLib\\" + U16(Guid(i + classes)) + u"\\1.0\\0\\win32";
    software.SetString(key, u"", U16(vendorFolder(i) + "\\types" + std::to_string(i) + ".tlb"));
  }
  hives::HiveTree system;
  system.SetDword(u"Select", u"Current", 1);
  system.SetString(u"ControlSet001\\Control\\Session Manager\\Environment", u"PROCESSOR_ARCHITECTURE", u"AMD64");
  std::string error;
  if (!software.WriteCells(root + "/Windows/System32/config/SOFTWARE", &error) ||
      !system.WriteCells(root + "/Windows/System32/config/SYSTEM", &error)) {
    std::fprintf(stderr, "hive_bench: %s\n", error.c_str());
    std::exit(2);
  }
}

struct Walked {
  size_t keys = 0;
  size_t values = 0;
};

// One plain walk with hivex: every key once, its name, its values' names,
// types and data.
Walked PlainWalk(const std::string& path) {
  Walked out;
  hive_h* h = hivex_open(path.c_str(), 0);
  if (h == nullptr) std::exit(2);
  std::vector<hive_node_h> pending{hivex_root(h)};
  while (!pending.empty()) {
    const hive_node_h node = pending.back();
    pending.pop_back();
    ++out.keys;
    std::free(hivex_node_name(h, node));
    if (hive_value_h* values = hivex_node_values(h, node)) {
      for (size_t i = 0; values[i] != 0; ++i) {
        std::free(hivex_value_key(h, values[i]));
        hive_type type;
        size_t length = 0;
        std::free(hivex_value_value(h, values[i], &type, &length));
        ++out.values;
      }
      std::free(values);
    }
    if (hive_node_h* children = hivex_node_children(h, node)) {
      for (size_t i = 0; children[i] != 0; ++i) pending.push_back(children[i]);
      std::free(children);
    }
  }
  hivex_close(h);
  return out;
}

// Every key and value read through the loader, as the offline registry reads them.
Walked LoaderWalk(offline::Hive& hive) {
  Walked out;
  std::vector<offline::Hive::Node> pending{hive.Root()};
  while (!pending.empty()) {
    const offline::Hive::Node node = pending.back();
    pending.pop_back();
    ++out.keys;
    for (const offline::Hive::ValueEntry& value : hive.Values(node)) {
      uint32_t type = 0;
      std::vector<uint8_t> data;
      hive.Read(value.value, &type, &data);
      ++out.values;
    }
    for (const offline::Hive::Child& child : hive.Children(node)) pending.push_back(child.node);
  }
  return out;
}

double Best(int turns, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < turns; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

double Field(const std::string& json, const std::string& name) {
  const size_t at = json.rfind("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hive_bench FOLDER [KEYS] [TURNS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const size_t keys = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300000;
  const int turns = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::string root = folder + "/image";
  const std::string marker = folder + "/image.keys";
  std::string made;
  std::ifstream(marker) >> made;
  // The layout's version and the count: an installation made otherwise is made anew.
  const std::string wanted = "layout2-" + std::to_string(keys);
  if (made != wanted) {
    std::fprintf(stderr, "making an installation with a SOFTWARE hive of %zu keys in %s\n", keys, root.c_str());
    MakeImage(root, keys);
    std::ofstream(marker) << wanted;
  }
  const std::string software = root + "/Windows/System32/config/SOFTWARE";
  struct stat st;
  stat(software.c_str(), &st);

  Walked walked;
  const double walk = Best(turns, [&] { walked = PlainWalk(software); });
  const double open = Best(turns, [&] {
    offline::Hive::Opened opened = offline::Hive::Open(software);
    if (!opened.hive) std::exit(2);
  });
  Walked loaded;
  const double openAndRead = Best(turns, [&] {
    offline::Hive::Opened opened = offline::Hive::Open(software);
    loaded = LoaderWalk(*opened.hive);
  });
  std::string report;
  const double scan = Best(turns, [&] {
    std::ostringstream out, err;
    std::istringstream in;
    image::RunImageProgram({"scan", "--image", root, "--place", "clsid,uninstall,app-paths,typelib", "--json", "--quiet"},
                           in, out, err);
    report = out.str();
  });
  const double scanSeconds = Field(report, "seconds");
  const double checked = Field(report, "values_checked");

  std::printf("SOFTWARE hive of %zu keys and %zu values, %.1f MiB; hivex %s; the fastest of %d turns\n\n", walked.keys,
              walked.values, st.st_size / 1048576.0, "1.3.23", turns);
  std::printf("| | ms | values | values/s | against the plain walk |\n|---|---:|---:|---:|---:|\n");
  auto row = [&](const char* what, double seconds, double values) {
    std::printf("| %s | %.1f | %.0f | %.0f | %.2fx |\n", what, seconds * 1000, values, values / seconds, seconds / walk);
  };
  row("plain hivex walk", walk, static_cast<double>(walked.values));
  row("opening (header, trial read in a child, hivex's open)", open, static_cast<double>(walked.values));
  row("opening, then every key and value through the loader", openAndRead, static_cast<double>(loaded.values));
  row("refcheck-image scan of those places, whole run", scan, checked);
  row("the scan's walk and judgement (its summary)", scanSeconds, checked);
  return 0;
}
