// An owned COM interface pointer, released when it goes out of scope (the
// program uses no ATL or WRL, whose smart pointers would do this).
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace host {

template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  Interface* Get() const { return p_; }
  Interface* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For a call that hands out an interface: releases what is held first.
  Interface** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Another interface of the same object, or an empty ComRef.
  template <typename Other>
  HRESULT As(REFIID iid, ComRef<Other>& other) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, other.PutVoid());
  }

  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  Interface* p_ = nullptr;
};

}  // namespace host
