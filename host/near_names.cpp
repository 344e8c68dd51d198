#include "near_names.h"

#include <algorithm>

#include "text.h"

namespace host {
namespace {

// Edits from a to b, a swap of two neighbours counting as one.
size_t Distance(const std::wstring& a, const std::wstring& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

// The letters of an option's name, without its leading dashes.
size_t Letters(const std::wstring& name) {
  const size_t dashes = name.find_first_not_of(L'-');
  return dashes == std::wstring::npos ? 0 : name.size() - dashes;
}

}  // namespace

std::wstring NearestName(const std::wstring& typed, const std::vector<std::wstring>& names) {
  // Mistyped texts of any length are compared, but a very long one is no
  // slip of a short name: there is no point in measuring it.
  if (typed.size() > 64) return {};
  const std::wstring lower = ToLowerAscii(typed);
  const size_t allowed = Letters(typed) <= 6 ? 1 : 2;
  std::wstring best;
  size_t bestDistance = allowed + 1;
  bool tie = false;
  for (const std::wstring& name : names) {
    const size_t distance = Distance(lower, ToLowerAscii(name));
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
      tie = false;
    } else if (distance == bestDistance && name != best) {
      tie = true;
    }
  }
  // Nothing typed stands for a name made of nothing but what was typed
  // wrong ("-x" is not "-h").
  if (tie || best.empty() || bestDistance >= Letters(best)) return {};
  return best;
}

std::wstring DidYouMean(const std::wstring& typed, const std::vector<std::wstring>& names) {
  const std::wstring nearest = NearestName(typed, names);
  return nearest.empty() ? std::wstring() : L": did you mean " + nearest + L"?";
}

}  // namespace host
