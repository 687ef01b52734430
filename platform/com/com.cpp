/*
 * Keeps one process-wide registry of class factories and ProgIDs and makes objects through it.
 * Registering appends a factory under a new cookie and adds a reference to it; CoCreateInstance
 * takes the newest entry for the CLSID, asks it for IClassFactory and lets that make the object;
 * revoking by cookie removes the entry and drops the reference. Initialisation calls only count
 * their nesting, separately on each thread.
 */
#include "platform/com/com.h"

#include <string>
#include <vector>

namespace {

struct ClassEntry {
  DWORD cookie;
  CLSID clsid;
  IUnknown* factory;  // one reference held
};

struct ProgIdEntry {
  std::u16string progId;
  CLSID clsid;
};

struct Registry {
  std::vector<ClassEntry> classes;  // in registration order: the last of a CLSID wins
  std::vector<ProgIdEntry> progIds;
  // Cookies count up from 1, one per registration.
  DWORD nextCookie = 1;
};

// Never destroyed: class objects may be released by static destructors of other files.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

thread_local int initCount = 0;

// Only A-Z fold, so "ABC" matches "abc" but letters outside ASCII must match exactly.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool SameProgId(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

IUnknown* FindFactory(REFCLSID clsid) {
  const auto& classes = TheRegistry().classes;
  // Searched from the back so the newest registration of a CLSID wins; the pointer comes back
  // without a reference of its own.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it)
    if (it->clsid == clsid) return it->factory;
  return nullptr;
}

}  // namespace

// Flags are ignored; two calls on one thread give S_OK, then S_FALSE.
HRESULT CoInitializeEx(void*, DWORD) { return initCount++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
HRESULT OleInitialize(void* reserved) { return CoInitialize(reserved); }
void CoUninitialize() {
  // Calls past zero are ignored, so the count never goes negative.
  if (initCount > 0) --initCount;
}
void OleUninitialize() { CoUninitialize(); }

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (factory == nullptr || cookie == nullptr) return E_INVALIDARG;
  Registry& registry = TheRegistry();
  factory->AddRef();
  *cookie = registry.nextCookie++;
  // The same CLSID may be added again; the older entry stays, hidden, until the newer one is
  // revoked.
  registry.classes.push_back({*cookie, clsid, factory});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  auto& classes = TheRegistry().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->cookie != cookie) continue;
    IUnknown* factory = it->factory;
    // The entry is erased before Release, which may destroy the factory.
    classes.erase(it);
    factory->Release();
    return S_OK;
  }
  return E_INVALIDARG;
}

void RegisterProgID(std::u16string_view progId, REFCLSID clsid) {
  // Registering a ProgID again, in any ASCII case, changes its CLSID in place rather than adding a
  // second entry; the first spelling is kept.
  for (ProgIdEntry& entry : TheRegistry().progIds) {
    if (SameProgId(entry.progId, progId)) {
      entry.clsid = clsid;
      return;
    }
  }
  TheRegistry().progIds.push_back({std::u16string(progId), clsid});
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  for (const ProgIdEntry& entry : TheRegistry().progIds) {
    if (SameProgId(entry.progId, progId)) {
      *clsid = entry.clsid;
      return S_OK;
    }
  }
  *clsid = GUID_NULL;
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown* factory = FindFactory(clsid);
  // Only the in-process bit counts: CLSCTX_LOCAL_SERVER alone fails, CLSCTX_ALL passes.
  if (factory == nullptr || (context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  ComPtr<IClassFactory> classFactory;
  if (FAILED(
          factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(classFactory.Put()))))
    return REGDB_E_CLASSNOTREG;
  // Aggregation and a missing interface are left to the factory to report.
  return classFactory->CreateInstance(outer, iid, object);
}

ScopedClassObject::ScopedClassObject(REFCLSID clsid, IUnknown* factory)
    : result_(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_)) {}

ScopedClassObject::~ScopedClassObject() {
  // A failed registration got no cookie, so nothing is revoked.
  if (SUCCEEDED(result_)) CoRevokeClassObject(cookie_);
}
