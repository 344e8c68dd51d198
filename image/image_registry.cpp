/*
 * Answers the scan's registry questions from the hives of the offline image set with Use,
 * translating handles, views, error codes and texts between the host's types and the image's. A
 * caller starts from Root, opens keys with Open, lists or reads them, and gives them back with
 * Close while the same image is still in use. Single reads go through ReadTyped and report a
 * status; listings return what could be read and add the rest to the caller's problem counters.
 * With no image set, nothing opens and lists are empty without a problem being counted.
 */
#include "image_registry.h"

#include "platform/platform.h"
#include "value_formats.h"

namespace image {
namespace {

bool IsStringType(uint32_t type) { return type == platform::kRegSz || type == platform::kRegExpandSz; }
bool IsMultiStringType(uint32_t type) { return type == offline::kRegMultiSz; }

// The code units of a value's data as they are stored (little-endian, no NUL
// added); an odd last byte is no character and is dropped.
std::wstring Units(const offline::RegistryValue& value) {
  std::wstring units(value.data.size() / 2, L'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // The low byte comes first: 0x41 0x00 gives 0x0041, and 0x3D 0xD8 gives the surrogate 0xD83D,
    // which is kept even without its partner.
    units[i] = static_cast<wchar_t>(value.data[2 * i] | value.data[2 * i + 1] << 8);
  }
  return units;
}

// A string value's text: its code units up to the first NUL.
std::wstring StringText(const offline::RegistryValue& value) { return FromSeamText(offline::TextOf(value)); }

// The result is combined with the read access in Open; a native view adds no bit.
uint32_t ViewFlag(host::ViewKind view) {
  switch (view) {
    case host::ViewKind::Native: return 0;
    case host::ViewKind::Bit32: return offline::kKeyWow64_32Key;
    case host::ViewKind::Bit64: return offline::kKeyWow64_64Key;
  }
  return 0;
}

// A listing the registry refused: the key is not one it knows.
void CountUnlisted(size_t& unreadable, host::ReadProblems& problems) {
  ++unreadable;
  problems.enumerationCut = true;
}

// One value of a type `wanted` takes; one too large is counted, never
// converted.
host::ReadStatus ReadTyped(offline::Image* image, host::KeyHandle key, const std::wstring& name,
                           bool (*wanted)(uint32_t), offline::RegistryValue& value) {
  if (image == nullptr) return host::ReadStatus::Absent;
  const long status = image->Registry().QueryValue(key, ToSeamText(name), value);
  if (status == platform::kErrorFileNotFound) return host::ReadStatus::Absent;
  if (status != platform::kErrorSuccess) return host::ReadStatus::Unreadable;
  // The type is tested before the size, so a huge binary value is reported as not text rather than
  // as too large. A value of exactly kMaxValueBytes is still read.
  if (!wanted(value.type)) return host::ReadStatus::NotText;
  if (value.data.size() > host::kMaxValueBytes) return host::ReadStatus::TooLarge;
  return host::ReadStatus::Read;
}

}  // namespace

// The roots are fixed handles, available without an image and without a call to Open.
host::KeyHandle ImageRegistry::Root(host::RootKey root) {
  switch (root) {
    case host::RootKey::LocalMachine: return offline::kLocalMachineHandle;
    case host::RootKey::CurrentUser: return offline::kCurrentUserHandle;
    case host::RootKey::ClassesRoot: return offline::kClassesRootHandle;
  }
  return offline::kLocalMachineHandle;
}

host::OpenStatus ImageRegistry::Open(host::KeyHandle parent, const std::wstring& subkey, host::ViewKind view,
                                     host::KeyHandle& key) {
  // Cleared first, so that after any failure the caller holds 0, which Close ignores.
  key = 0;
  if (!image_) return host::OpenStatus::NotFound;
  uintptr_t opened = 0;
  const long status =
      image_->Registry().Open(parent, ToSeamText(subkey).c_str(), offline::kKeyRead | ViewFlag(view), &opened);
  if (status == platform::kErrorSuccess) {
    key = opened;
    return host::OpenStatus::Opened;
  }
  // Both codes mean that the key is not there, an ordinary answer for a scan, and are kept apart
  // from a refusal or another failure.
  if (status == platform::kErrorFileNotFound || status == platform::kErrorPathNotFound) {
    return host::OpenStatus::NotFound;
  }
  if (status == platform::kErrorAccessDenied) return host::OpenStatus::AccessDenied;
  return host::OpenStatus::Failed;
}

// Closes in the image in use now, so a key has to be closed before Use names another image.
void ImageRegistry::Close(host::KeyHandle key) {
  if (key != 0 && image_) image_->Registry().Close(key);
}

std::vector<std::wstring> ImageRegistry::SubkeyNames(host::KeyHandle key, host::ReadProblems& problems) {
  std::vector<std::wstring> names;
  if (!image_) return names;
  bool incomplete = false;
  const auto subkeys = image_->Registry().Subkeys(key, &incomplete);
  // No list at all differs from an empty one: a key without subkeys returns no names and counts no
  // problem.
  if (!subkeys) {
    CountUnlisted(problems.subkeysUnreadable, problems);
    return names;
  }
  // A list a damaged hive lost entries of: what could be read, and the rest
  // counted as one entry that could not be.
  if (incomplete) CountUnlisted(problems.subkeysUnreadable, problems);
  names.reserve(subkeys->size());
  for (const std::u16string& name : *subkeys) names.push_back(FromSeamText(name));
  return names;
}

// Each listed entry ends up either in the result or in one counter. A key with a string, a number
// and an unreadable value returns one item and adds 1 to valuesNotText and 1 to valuesUnreadable.
// The counters are added to, not reset, so one ReadProblems can sum up several keys.
std::vector<host::StringValue> ImageRegistry::StringValues(host::KeyHandle key, host::ReadProblems& problems) {
  std::vector<host::StringValue> values;
  if (!image_) return values;
  bool incomplete = false;
  const auto listed = image_->Registry().Values(key, &incomplete);
  if (!listed) {
    CountUnlisted(problems.valuesUnreadable, problems);
    return values;
  }
  if (incomplete) ++problems.valuesUnreadable;
  for (const offline::OfflineRegistry::ListedValue& entry : *listed) {
    if (!entry.value) {
      ++problems.valuesUnreadable;
    } else if (!IsStringType(entry.value->type)) {
      ++problems.valuesNotText;
    } else if (entry.value->data.size() > host::kMaxValueBytes) {
      ++problems.valuesTooLarge;
    } else {
      values.push_back({FromSeamText(entry.name), StringText(*entry.value)});
    }
  }
  return values;
}

// Type and size do not matter here, so a number's name is listed too; only an entry whose value
// could not be read is left out and counted.
std::vector<std::wstring> ImageRegistry::ValueNames(host::KeyHandle key, host::ReadProblems& problems) {
  std::vector<std::wstring> names;
  if (!image_) return names;
  bool incomplete = false;
  const auto listed = image_->Registry().Values(key, &incomplete);
  if (!listed) {
    CountUnlisted(problems.valuesUnreadable, problems);
    return names;
  }
  if (incomplete) ++problems.valuesUnreadable;
  for (const offline::OfflineRegistry::ListedValue& entry : *listed) {
    if (entry.value) {
      names.push_back(FromSeamText(entry.name));
    } else {
      ++problems.valuesUnreadable;
    }
  }
  return names;
}

host::ReadStatus ImageRegistry::ReadString(host::KeyHandle key, const std::wstring& name, std::wstring& text) {
  offline::RegistryValue value;
  const host::ReadStatus status = ReadTyped(image_.get(), key, name, IsStringType, value);
  // On any other status `text` keeps what the caller had in it, so the status must be checked
  // first.
  if (status == host::ReadStatus::Read) text = StringText(value);
  return status;
}

host::ReadStatus ImageRegistry::ReadMultiString(host::KeyHandle key, const std::wstring& name,
                                                std::vector<std::wstring>& items) {
  offline::RegistryValue value;
  const host::ReadStatus status = ReadTyped(image_.get(), key, name, IsMultiStringType, value);
  // Needs all the code units: the items are separated by NULs, and StringText would stop after the
  // first item.
  if (status == host::ReadStatus::Read) items = host::MultiStringItems(Units(value));
  return status;
}

// An empty text means that there is no identity to compare, either for lack of an image or because
// the registry gave none.
std::wstring ImageRegistry::Identity(host::KeyHandle key) {
  if (!image_) return std::wstring();
  const auto identity = image_->Registry().Identity(key);
  return identity ? FromSeamText(*identity) : std::wstring();
}

}  // namespace image
