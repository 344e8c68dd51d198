#include "registry_classes.h"

namespace host {

ClassValueReader RegistryClassReader(Registry& registry, ViewKind view) {
  return [&registry, view](const std::wstring& subkey, const std::wstring& valueName) {
    ClassValue out;
    OpenKey key(registry);
    switch (key.Open(registry.Root(RootKey::ClassesRoot), subkey, view)) {
      case OpenStatus::Opened: break;
      case OpenStatus::NotFound: out.status = ClassValue::Status::NoKey; return out;
      case OpenStatus::AccessDenied:
      case OpenStatus::Failed: out.status = ClassValue::Status::Unreadable; return out;
    }
    switch (registry.ReadString(key.Get(), valueName, out.text)) {
      case ReadStatus::Read: out.status = ClassValue::Status::Read; break;
      case ReadStatus::Absent:
      case ReadStatus::NotText: out.status = ClassValue::Status::NoValue; break;
      case ReadStatus::TooLarge:
      case ReadStatus::Unreadable: out.status = ClassValue::Status::Unreadable; break;
    }
    return out;
  };
}

}  // namespace host
