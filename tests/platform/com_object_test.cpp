// The platform's objects as the system's COM sees them: created through the sample server's class object,
// aggregated, marshalled and dispatched through the type library.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/com_ptr.h"
#include "tests/platform/outer_object.h"
#include "tests/platform/sample_server_test.h"

using platform::ComPtr;
using test::Outer;
using test::SampleServer;

namespace {

TEST_F(SampleServer, AnswersOneClassObjectPerClassAndRefusesOthers) {
    ComPtr<IUnknown> first, second;
    ASSERT_EQ(S_OK, s_get_class_object(CLSID_Sample, IID_IUnknown, &first));
    ASSERT_EQ(S_OK, s_get_class_object(CLSID_Sample, IID_IClassFactory, &second));
    ComPtr<IUnknown> second_identity;
    second.As(&second_identity);
    EXPECT_EQ(first.Get(), second_identity.Get());

    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, s_get_class_object(IID_ISample, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_POINTER, s_get_class_object(CLSID_Sample, IID_IClassFactory, nullptr));
}

TEST_F(SampleServer, StaysLoadedWhileAnObjectLivesOrTheServerIsLocked) {
    ComPtr<IClassFactory> factory = Factory();
    ComPtr<ISample> sample;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ISample, &sample));
    EXPECT_EQ(S_FALSE, s_can_unload_now());
    sample.Reset();
    EXPECT_EQ(S_OK, s_can_unload_now());
    factory->LockServer(TRUE);
    EXPECT_EQ(S_FALSE, s_can_unload_now());
    factory->LockServer(FALSE);
}

TEST_F(SampleServer, DestroysAnObjectWhoseFinalConstructionFails) {
    ISample* sample = reinterpret_cast<ISample*>(1);
    EXPECT_EQ(E_ACCESSDENIED,
              Factory(CLSID_Refusing)->CreateInstance(nullptr, IID_ISample, reinterpret_cast<void**>(&sample)));
    EXPECT_EQ(nullptr, sample);
    // TearDown finds no object left.
}

TEST_F(SampleServer, AnswersOnlyItsInterfaces) {
    ComPtr<ISample> sample = NewSample();
    for (const IID& other : {IID_IClassFactory, IID_IPersist, IID_IStream}) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, sample->QueryInterface(other, &object));
        EXPECT_EQ(nullptr, object);
    }
    EXPECT_EQ(E_POINTER, sample->QueryInterface(IID_ISample, nullptr));
}

TEST_F(SampleServer, IsAggregatedByAnOuterObject) {
    Outer outer;
    ComPtr<IClassFactory> factory = Factory();
    void* refused = nullptr;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_ISample, &refused));
    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, &outer.inner));

    ISample* sample = nullptr;
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_ISample, reinterpret_cast<void**>(&sample)));
    EXPECT_EQ(2u, outer.references) << "the inner object's interface counts on the outer object";
    IUnknown* identity = nullptr;
    sample->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    identity->Release();
    sample->put_Value(7);
    LONG value = 0;
    sample->get_Value(&value);
    EXPECT_EQ(7, value);
    sample->Release();
    EXPECT_EQ(1u, outer.references);
    outer.inner.Reset();
}

TEST_F(SampleServer, PassesToAnotherApartmentWithoutAProxy) {
    ComPtr<ISample> sample = NewSample();
    ComPtr<IMarshal> marshal;
    ASSERT_EQ(S_OK, sample.As(&marshal));
    CLSID unmarshaler{};
    ASSERT_EQ(S_OK, marshal->GetUnmarshalClass(IID_ISample, sample.Get(), MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL,
                                               &unmarshaler));
    // {0000033A-0000-0000-C000-000000000046}, the system's free-threaded marshaler.
    constexpr CLSID kFreeThreadedMarshaler = {0x33A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    EXPECT_EQ(kFreeThreadedMarshaler, unmarshaler);

    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_ISample, sample.Get(), &stream));
    ISample* received = nullptr;
    std::thread other_apartment([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoGetInterfaceAndReleaseStream(stream, IID_ISample, reinterpret_cast<void**>(&received));
        CoUninitialize();
    });
    other_apartment.join();
    EXPECT_EQ(sample.Get(), received);
    if (received) received->Release();
}

TEST_F(SampleServer, DispatchesThroughItsTypeLibrary) {
    ComPtr<ISample> sample = NewSample();
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, sample.As(&dispatch));
    EXPECT_EQ(static_cast<IDispatch*>(sample.Get()), dispatch.Get());

    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Twice")};
    DISPID twice = 0;
    ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &twice));
    EXPECT_EQ(2, twice);

    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = 21;
    DISPID named_put = DISPID_PROPERTYPUT;
    DISPPARAMS put{&argument, &named_put, 1, 1};
    ASSERT_EQ(S_OK, dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
    DISPPARAMS one{&argument, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, dispatch->Invoke(twice, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(42, result.lVal);
    LONG value = 0;
    sample->get_Value(&value);
    EXPECT_EQ(21, value);
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
              dispatch->Invoke(twice, IID_ISample, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr));
}

TEST_F(SampleServer, TurnsEscapingExceptionsIntoResultCodes) {
    ComPtr<ISample> sample = NewSample();
    const struct {
        LONG thrown;
        HRESULT expected;
    } kCases[] = {{0, E_OUTOFMEMORY}, {1, E_UNEXPECTED}, {E_ACCESSDENIED, E_ACCESSDENIED}, {S_FALSE, E_UNEXPECTED}};
    for (const auto& c : kCases) EXPECT_EQ(c.expected, sample->Fail(c.thrown)) << c.thrown;
}

}  // namespace
