#include "image_machine.h"

#include <algorithm>

#include "errors.h"
#include "pathcheck/system_folders.h"
#include "platform/platform_offline.h"
#include "text.h"
#include "verdict/judge_reference.h"

namespace image {

ImageMachine::ImageMachine(offline::ImageOptions options, std::function<void(const std::string&)> report)
    : options_(std::move(options)), report_(std::move(report)) {}

offline::Image& ImageMachine::Opened() {
  if (!current_) Use(Open(options_.user));
  return *current_;
}

std::shared_ptr<offline::Image> ImageMachine::Open(const std::string& user) {
  offline::ImageOptions options = options_;
  options.user = user;
  std::string error;
  std::shared_ptr<offline::Image> image = offline::Image::Open(options, error);
  if (!image) throw host::RuntimeError{host::FromUtf8(error)};
  for (const std::string& problem : image->Problems()) {
    if (std::find(reported_.begin(), reported_.end(), problem) != reported_.end()) continue;
    reported_.push_back(problem);
    report_(problem);
  }
  return image;
}

// The library takes its process-wide facts (the system folders, the drive
// list) from the platform once, as a DLL takes them at load: they are taken
// again for each image handed over.
void ImageMachine::Use(std::shared_ptr<offline::Image> image) {
  current_ = std::move(image);
  offline::UseImage(current_);
  registry_.Use(current_);
  pathcheck::LoadProcessFacts();
}

host::TextJudge ImageMachine::JudgeText(bool libraryOnly) {
  Opened();
  return [libraryOnly](const std::wstring& text, host::PlaceKind kind, host::View view) {
    return verdict::JudgeReference(text, kind, view, libraryOnly);
  };
}

host::PlaceFiles& ImageMachine::PlaceFilesToScan() {
  Opened();
  return placeFiles_;
}

bool ImageMachine::IsWow64() { return Opened().Is64Bit(); }

std::vector<std::wstring> ImageMachine::UsersToScan() {
  const offline::Image& image = Opened();
  if (!options_.user.empty()) return {FromSeamText(image.UserName())};
  std::vector<std::wstring> users;
  for (const std::u16string& user : image.Profiles()) users.push_back(FromSeamText(user));
  return users;
}

std::vector<std::wstring> ImageMachine::NotRead() {
  std::vector<std::wstring> out;
  auto add = [&](const offline::Image& image) {
    for (const std::string& line : image.NotRead()) {
      const std::wstring text = host::FromUtf8(line);
      if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
    }
  };
  if (current_) add(*current_);
  for (const auto& [user, image] : byUser_) add(*image);
  return out;
}

void ImageMachine::BecomeUser(const std::wstring& user) {
  if (FromSeamText(Opened().UserName()) == user) return;
  auto found = byUser_.find(user);
  if (found == byUser_.end()) {
    found = byUser_.emplace(user, Open(host::ToUtf8(user))).first;
  }
  Use(found->second);
}

}  // namespace image
