// Reference counting and QueryInterface for objects that implement one interface, and a class
// factory for them. The interface names its IID through a static Iid().
#pragma once

#include <new>

#include "platform/com/com.h"

template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == Interface::Iid()) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  ULONG references_ = 0;
};

// Makes a new T (default-constructed) for every CreateInstance.
template <typename T>
class ClassFactory final : public ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    T* instance = new (std::nothrow) T();
    if (instance == nullptr) return E_OUTOFMEMORY;
    instance->AddRef();
    const HRESULT hr = instance->QueryInterface(iid, object);
    instance->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// A new factory for T with one reference held by the caller.
template <typename T>
ComPtr<IClassFactory> MakeClassFactory() {
  return ComPtr<IClassFactory>(new ClassFactory<T>());
}
