// A small XML reader for the files of one fixed schema that this program
// reads (the task definitions of the Task Scheduler). It keeps elements and
// their character data, and reads everything else the format allows only to
// pass over it correctly: the declaration and processing instructions,
// comments, a document type, attributes (either quote), namespace prefixes,
// CDATA sections, and character and the predefined entity references.
//
// A file on disk is input from anyone who could write it: no input makes the
// reader recurse, loop or allocate without bound (the depth is bounded and
// the tree is built without recursion), and what is not well-formed is
// refused with a message and the offset of the fault rather than guessed at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct XmlElement {
  std::wstring name;  // the local name: <t:Exec> gives "Exec"
  std::wstring text;  // the character data directly inside it, entities decoded
  std::vector<XmlElement> children;

  // The first child of that name, or nullptr.
  const XmlElement* Child(std::wstring_view childName) const;
};

// Deeper than this no task definition goes (they nest five or six levels).
inline constexpr size_t kMaxXmlDepth = 64;

struct XmlDocument {
  bool ok = false;
  std::wstring error;  // why not, when not ok
  size_t errorOffset = 0;  // in code units of the decoded text
  XmlElement root;
};

// Parses decoded text (a byte-order mark at its start is passed over).
XmlDocument ParseXml(std::wstring_view text);

// The file's bytes as text, in the encoding it declares: UTF-16 with a
// byte-order mark (little or big endian, how the Task Scheduler writes its
// files), UTF-8 with or without one, and UTF-16 without a mark when the file
// starts with "<" as two bytes. UTF-8 must be well-formed and UTF-16 whole
// code units: a file that is not is refused (false, with the reason), so that
// nothing is judged after a silent replacement. A declaration naming another
// encoding is accepted when every byte is ASCII (which it then is).
bool DecodeXmlBytes(std::string_view bytes, std::wstring& text, std::wstring& error);

}  // namespace host
