// GUID, CLSID and IID, with the braced text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#pragma once

#include <string>
#include <string_view>

#include "platform/win/hresult.h"
#include "platform/win/types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];

  friend bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

// Parses the braced form (hex digits in either case). Returns S_OK, or CO_E_CLASSSTRING
// when the text is not exactly that form.
HRESULT GuidFromString(std::string_view text, GUID* guid);

// The braced form with upper-case hex digits, as Windows formats it.
std::string GuidToString(REFGUID guid);
