#include "progress_line.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{200};

}  // namespace

ProgressLine::ProgressLine(Output& err, bool enabled) : err_(err), enabled_(enabled && err.IsConsole()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Update(const std::wstring& text) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shownLength_ != 0 && now - lastShown_ < kProgressInterval) return;
  lastShown_ = now;
  std::wstring line = L"\r" + text;
  if (text.size() < shownLength_) line.append(shownLength_ - text.size(), L' ');
  err_.Write(line);
  shownLength_ = std::max(shownLength_, text.size());
}

void ProgressLine::Clear() {
  if (!enabled_ || shownLength_ == 0) return;
  err_.Write(L"\r" + std::wstring(shownLength_, L' ') + L"\r");
  shownLength_ = 0;
}

}  // namespace host
