// In-process COM: class objects registered under their CLSIDs (and ProgIDs), created through
// CoCreateInstance. There are no out-of-process servers and no apartments: every object lives on
// the thread that made it, and the initialisation calls only count their nesting.
#pragma once

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/win/unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// {00000001-0000-0000-C000-000000000046}
constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IClassFactory : public IUnknown {
 public:
  static const IID& Iid() { return IID_IClassFactory; }
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// S_OK for the first call of the thread's nesting, S_FALSE for nested ones.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
HRESULT OleInitialize(void* reserved);
void CoUninitialize();
void OleUninitialize();

// Registers a class object; the latest registration of a CLSID is the one CoCreateInstance
// uses, and revoking it brings back the one it hid (so a test can put a double in place of a
// real object and restore it). The registry holds a reference to the factory.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// The registry's ProgID table (ProgIDs compare without regard to ASCII case).
void RegisterProgID(std::u16string_view progId, REFCLSID clsid);
// CO_E_CLASSSTRING for a ProgID nobody registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// REGDB_E_CLASSNOTREG when no class object is registered (or context names no in-process
// server), E_NOINTERFACE when the object lacks iid, CLASS_E_NOAGGREGATION for an outer unknown.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Registers a class object for the lifetime of this value, then revokes it.
class ScopedClassObject {
 public:
  ScopedClassObject(REFCLSID clsid, IUnknown* factory);
  ScopedClassObject(const ScopedClassObject&) = delete;
  ScopedClassObject& operator=(const ScopedClassObject&) = delete;
  ~ScopedClassObject();
  HRESULT result() const { return result_; }

 private:
  DWORD cookie_ = 0;
  HRESULT result_;
};
