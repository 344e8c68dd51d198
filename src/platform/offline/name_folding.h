// How Windows compares the names of files and registry keys: without case,
// by its upper-case table rather than by ASCII alone ("Ä" and "ä" are one
// name in both places). The table here covers the scripts names are written
// in: ASCII, Latin-1 and Latin Extended-A, Greek, Cyrillic and the fullwidth
// Latin letters; characters outside it are compared exactly.
#pragma once

#include <string>
#include <string_view>

namespace offline {

char16_t UpperCaseForNames(char16_t c);

// The name with every character upper-cased as above: two names are one
// exactly when their folded forms are equal.
std::u16string FoldName(std::u16string_view name);

bool SameName(std::u16string_view a, std::u16string_view b);

// Whether the name holds a letter of a cased script the table above does not
// cover (Latin Extended-B and Additional, the rest of Greek and Cyrillic,
// Armenian, Georgian, ...): Windows may find it in another case where the
// table cannot ("Nguy\u1EC5n" and "NGUY\u1EC4N" are one name on Windows).
bool HasCaseBeyondTheTable(std::u16string_view name);

}  // namespace offline
