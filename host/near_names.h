// "did you mean": the known name a mistyped one most likely stands for.
#pragma once

#include <string>
#include <vector>

namespace host {

// The name of `names` nearest to `typed` when it is near enough to be what
// was meant: at most one slip (a letter wrong, missing, added, or two
// neighbours swapped: "scna", "--palce") in a name of up to six letters,
// two in a longer one. Empty when none is, or when two are equally near.
// Compared without ASCII case ("SCAN" is scan).
std::wstring NearestName(const std::wstring& typed, const std::vector<std::wstring>& names);

// ": did you mean scan?" for the message of a name not known, or nothing.
std::wstring DidYouMean(const std::wstring& typed, const std::vector<std::wstring>& names);

}  // namespace host
