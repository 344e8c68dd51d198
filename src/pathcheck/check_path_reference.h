// What the CheckPathReference export does, apart from its call frame, kept
// portable so that the native tests exercise it.
#pragma once

namespace pathcheck {

// Validates the host's text with the export's fixed options,
// kCheckPathReferenceOptions of validation_options.h. A null pointer, or a pointer value from 1 to 65535
// (a string resource identifier, not an address), is an empty text and answers
// true without any memory being read. Every error, including exhausted memory
// while the text is copied, answers true.
bool CheckPathReferenceText(const char16_t* hostText) noexcept;

}  // namespace pathcheck
