// HRESULT and the codes the system uses, with the values Windows gives them.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;

// Any non-negative value is success, so S_FALSE and STG_S_CONVERTED pass SUCCEEDED just as S_OK
// does; only codes with the top bit set fail.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The codes are written as unsigned hex, and the conversion to the signed type keeps the bit
// pattern: 0x80004005 becomes -2147467259, which FAILED sees as negative.
constexpr HRESULT MakeHresult(std::uint32_t value) { return static_cast<HRESULT>(value); }

constexpr HRESULT S_OK = 0;
// S_FALSE succeeds while meaning a negative answer, so a test against S_OK and a SUCCEEDED test
// disagree on it.
constexpr HRESULT S_FALSE = 1;
// A 32-bit unsigned value taken from elsewhere must go through MakeHresult before it is compared
// with these signed constants, or equal bit patterns won't compare equal.
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);

constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
// GuidFromString returns this for any text that is not exactly the braced form.
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0);

constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeHresult(0x80030003);
constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHresult(0x80030004);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = MakeHresult(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHresult(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = MakeHresult(0x80030012);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeHresult(0x80030013);
constexpr HRESULT STG_E_SEEKERROR = MakeHresult(0x80030019);
constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = MakeHresult(0x80030020);
constexpr HRESULT STG_E_LOCKVIOLATION = MakeHresult(0x80030021);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHresult(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHresult(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070);
constexpr HRESULT STG_E_ABNORMALAPIEXIT = MakeHresult(0x800300FA);
constexpr HRESULT STG_E_INVALIDHEADER = MakeHresult(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = MakeHresult(0x800300FC);
constexpr HRESULT STG_E_UNKNOWN = MakeHresult(0x800300FD);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHresult(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = MakeHresult(0x800300FF);
constexpr HRESULT STG_E_INUSE = MakeHresult(0x80030100);
constexpr HRESULT STG_E_NOTCURRENT = MakeHresult(0x80030101);
constexpr HRESULT STG_E_REVERTED = MakeHresult(0x80030102);
constexpr HRESULT STG_E_CANTSAVE = MakeHresult(0x80030103);
constexpr HRESULT STG_E_OLDFORMAT = MakeHresult(0x80030104);
constexpr HRESULT STG_E_OLDDLL = MakeHresult(0x80030105);
constexpr HRESULT STG_E_SHAREREQUIRED = MakeHresult(0x80030106);
constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = MakeHresult(0x80030107);
constexpr HRESULT STG_E_EXTANTMARSHALLINGS = MakeHresult(0x80030108);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHresult(0x80030109);
constexpr HRESULT STG_E_BADBASEADDRESS = MakeHresult(0x80030110);
constexpr HRESULT STG_E_INCOMPLETE = MakeHresult(0x80030201);
constexpr HRESULT STG_E_TERMINATED = MakeHresult(0x80030202);
// The top bit is clear, so this code counts as success although it is not S_OK; the plain literal
// fits the signed type without MakeHresult.
constexpr HRESULT STG_S_CONVERTED = 0x00030200;
