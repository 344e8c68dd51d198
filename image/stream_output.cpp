#include "stream_output.h"

#include "text.h"

namespace image {

void StreamOutput::Write(std::wstring_view text) { WriteUtf8(host::ToUtf8(text)); }

void StreamOutput::WriteUtf8(std::string_view bytes) { stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

}  // namespace image
