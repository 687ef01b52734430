/*
 * Exercises the COM layer: class registration and creation through CoCreateInstance, its error
 * results, reference counting, ProgID lookup and nested initialisation. Each Greeter<Answer>
 * counts itself in liveObjects and answers with its template argument. That way a test can tell
 * which registered factory made an object and whether any object leaked.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include "platform/com/com_object.h"

namespace {

// {5B6B1F7C-0A8E-4C3B-9B55-0F6C2D7A1E01}
constexpr IID IID_IGreeter{
    0x5B6B1F7C, 0x0A8E, 0x4C3B, {0x9B, 0x55, 0x0F, 0x6C, 0x2D, 0x7A, 0x1E, 0x01}};
// {5B6B1F7C-0A8E-4C3B-9B55-0F6C2D7A1E02}
constexpr CLSID CLSID_Greeter{
    0x5B6B1F7C, 0x0A8E, 0x4C3B, {0x9B, 0x55, 0x0F, 0x6C, 0x2D, 0x7A, 0x1E, 0x02}};
// {5B6B1F7C-0A8E-4C3B-9B55-0F6C2D7A1E03}
constexpr IID IID_Other{
    0x5B6B1F7C, 0x0A8E, 0x4C3B, {0x9B, 0x55, 0x0F, 0x6C, 0x2D, 0x7A, 0x1E, 0x03}};

class IGreeter : public IUnknown {
 public:
  static const IID& Iid() { return IID_IGreeter; }
  virtual int Greet() = 0;

 protected:
  // Protected, so an IGreeter can't be deleted through the interface; objects go away through
  // Release.
  ~IGreeter() = default;
};

int liveObjects = 0;

template <int Answer>
class Greeter : public ComObject<IGreeter> {
 public:
  Greeter() { ++liveObjects; }
  ~Greeter() override { --liveObjects; }
  int Greet() override { return Answer; }
};

int GreetThroughRegistry() {
  ComPtr<IGreeter> greeter;
  if (FAILED(CoCreateInstance(CLSID_Greeter, nullptr, CLSCTX_ALL, IID_IGreeter,
                              reinterpret_cast<void**>(greeter.Put()))))
    return -1;
  return greeter->Greet();
}

}  // namespace

TEST(Com, CreatesRegisteredClassesAndReportsErrors) {
  EXPECT_EQ(GreetThroughRegistry(), -1);
  // Starts nonzero so the check below shows that a failed creation clears the out pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Greeter, nullptr, CLSCTX_ALL, IID_IGreeter, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  {
    auto factory = MakeClassFactory<Greeter<1>>();
    ScopedClassObject registration(CLSID_Greeter, factory.Get());
    ASSERT_EQ(registration.result(), S_OK);
    EXPECT_EQ(GreetThroughRegistry(), 1);
    EXPECT_EQ(CoCreateInstance(CLSID_Greeter, nullptr, CLSCTX_ALL, IID_Other, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // A non-null outer unknown asks for aggregation, which the factory refuses.
    IUnknown* outer = factory.Get();
    EXPECT_EQ(CoCreateInstance(CLSID_Greeter, outer, CLSCTX_ALL, IID_IGreeter, &object),
              CLASS_E_NOAGGREGATION);
    // A request for CLSCTX_LOCAL_SERVER alone does not find the registered class.
    EXPECT_EQ(CoCreateInstance(CLSID_Greeter, nullptr, CLSCTX_LOCAL_SERVER, IID_IGreeter, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(liveObjects, 0);  // failed creations leak nothing
  }
  EXPECT_EQ(GreetThroughRegistry(), -1);
}

TEST(Com, DoubleHidesTheRealClassUntilRevoked) {
  auto real = MakeClassFactory<Greeter<1>>();
  ScopedClassObject registration(CLSID_Greeter, real.Get());
  {
    auto dbl = MakeClassFactory<Greeter<2>>();
    ScopedClassObject stand_in(CLSID_Greeter, dbl.Get());
    // The newer registration for the same CLSID wins while it stands, and ending it brings the
    // first one back.
    EXPECT_EQ(GreetThroughRegistry(), 2);
  }
  EXPECT_EQ(GreetThroughRegistry(), 1);
  // An unknown registration cookie is rejected.
  EXPECT_EQ(CoRevokeClassObject(0xFFFF), E_INVALIDARG);
}

TEST(Com, ReferenceCountingAndQueryInterface) {
  auto* greeter = new Greeter<3>();
  ComPtr<IGreeter> held(greeter);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(held->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // QueryInterface added one reference, and releasing it leaves one, held's, so the object is
  // still alive.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(liveObjects, 1);
  held.Reset();
  EXPECT_EQ(liveObjects, 0);
}

TEST(Com, ProgIdsAreFoundWithoutRegardToCase) {
  RegisterProgID(u"Test.Greeter", CLSID_Greeter);
  CLSID clsid = GUID_NULL;
  // Lookup ignores case, and a failed lookup resets the CLSID to GUID_NULL.
  EXPECT_EQ(CLSIDFromProgID(u"test.GREETER", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Greeter);
  EXPECT_EQ(CLSIDFromProgID(u"Test.Nobody", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(clsid, GUID_NULL);
}

TEST(Com, InitialisationNests) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // A nested initialisation returns S_FALSE. After balanced uninitialisation, a new one returns
  // S_OK again.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  OleUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}
