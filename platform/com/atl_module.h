// The module object of a COM server: its object map of classes to register, its lock count
// and the registration of its class objects.
#pragma once

#include "platform/com/com.h"

// One entry of an object map: a class and its class object. The map ends with an entry whose
// clsid is null.
struct ATL_OBJMAP_ENTRY {
  const CLSID* clsid;
  IUnknown* (*createClassObject)();
  DWORD cookie;
};

class CComModule {
 public:
  CComModule();
  virtual ~CComModule();
  CComModule(const CComModule&) = delete;
  CComModule& operator=(const CComModule&) = delete;

  // The module constructed last, or null.
  static CComModule* GetInstance();

  HRESULT Init(ATL_OBJMAP_ENTRY* objectMap, void* instance);
  void Term();
  // Registers (revokes) the class object of every entry of the map.
  HRESULT RegisterClassObjects(DWORD context, DWORD flags);
  HRESULT RevokeClassObjects();

  virtual LONG Lock() { return ++locks_; }
  virtual LONG Unlock() { return --locks_; }
  LONG GetLockCount() const { return locks_; }
  bool IsInitialized() const { return initialized_; }

 private:
  ATL_OBJMAP_ENTRY* map_ = nullptr;
  LONG locks_ = 0;
  bool initialized_ = false;
};
