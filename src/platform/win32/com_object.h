// COM for the adapters that use it: the calling thread's apartment for as
// long as a call needs it, and interface pointers that are released however
// the call ends.
#pragma once

#include "platform/win32/win32_api.h"

#include <objbase.h>

namespace tovak::platform::win32 {

// COM for the calling thread, given back when done if this object started it.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // RPC_E_CHANGED_MODE: COM runs in the other model on this thread, which serves as well.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  Interface* operator->() const { return p_; }
  Interface** Out() { return &p_; }
  void** OutVoid() { return reinterpret_cast<void**>(&p_); }
  Interface* Get() const { return p_; }

 private:
  Interface* p_ = nullptr;
};

}  // namespace tovak::platform::win32
