/*
 * Keeps a pointer to the module constructed last and registers or revokes the class objects of its
 * object map, walking entries up to the one with a null clsid.
 */
#include "platform/com/atl_module.h"

namespace {

CComModule*& Instance() {
  static CComModule* module = nullptr;
  return module;
}

}  // namespace

CComModule::CComModule() { Instance() = this; }

CComModule::~CComModule() {
  // Cleared only when this is still the current module, so destroying an older one leaves a newer
  // one in place.
  if (Instance() == this) Instance() = nullptr;
}

CComModule* CComModule::GetInstance() { return Instance(); }

HRESULT CComModule::Init(ATL_OBJMAP_ENTRY* objectMap, void*) {
  map_ = objectMap;
  initialized_ = true;
  return S_OK;
}

void CComModule::Term() {
  map_ = nullptr;
  initialized_ = false;
}

HRESULT CComModule::RegisterClassObjects(DWORD context, DWORD flags) {
  for (ATL_OBJMAP_ENTRY* entry = map_; entry != nullptr && entry->clsid != nullptr; ++entry) {
    IUnknown* factory = entry->createClassObject();
    // Stops at the first failure, and entries before it stay registered.
    if (factory == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = CoRegisterClassObject(*entry->clsid, factory, context, flags, &entry->cookie);
    factory->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CComModule::RevokeClassObjects() {
  for (ATL_OBJMAP_ENTRY* entry = map_; entry != nullptr && entry->clsid != nullptr; ++entry) {
    if (entry->cookie != 0) CoRevokeClassObject(entry->cookie);
    entry->cookie = 0;
  }
  return S_OK;
}
