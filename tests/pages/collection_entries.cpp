/*
 * Looks up built-in templates by their limits, and puts a class factory of its own in front of the
 * module's so that new collections contain two bad entries. FirstEntryWhere walks a collection
 * made through CoCreateInstance. CollectionWithBadEntries fetches the module's factory, wraps it
 * in BadEntriesFactory and registers the wrapper under the same class id, so creations by class id
 * reach the wrapper until it is revoked. The wrapper creates a real collection and puts BadEntries
 * around it, which refuses one index and hands out another as Nameless. The wrappers hold
 * references to what they wrap and pass on the calls that they don't answer themselves.
 */
#include "tests/pages/collection_entries.h"

#include <gtest/gtest.h>

#include "profiles/profile_interfaces.h"

namespace test {

// Tries the entries in index order. The result holds its own reference to the profile, so it
// outlives the local collection. ADD_FAILURE does not stop the test: without a match the caller
// goes on with index -1 and a null profile.
CollectionEntry FirstEntryWhere(const std::function<bool(const ConstraintsBlock&)>& wanted) {
    platform::ComPtr<IEnumProfiles> collection;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                     reinterpret_cast<void**>(collection.GetAddressOf())));
    // Without a collection the count stays 0, the loop is skipped and the search ends in the
    // failure below.
    LONG count = 0;
    if (collection) collection->get_count(&count);
    for (LONG index = 0; index < count; ++index) {
        platform::ComPtr<IProfile> profile;
        collection->get_Profile(index, profile.GetAddressOf());
        platform::ComPtr<IProfileConstraints> limits;
        profile->QueryInterface(IID_IProfileConstraints, reinterpret_cast<void**>(limits.GetAddressOf()));
        // Zeroed first, so a profile without IProfileConstraints is still offered to `wanted`,
        // with all limits 0. A predicate that accepts zeros, such as one asking for a cleared
        // flag, then matches it.
        ConstraintsBlock block{};
        if (limits) limits->GetConstraints(&block);
        if (wanted(block)) return {index, profile};
    }
    ADD_FAILURE() << "no template has such limits";
    return {};
}

namespace {

// Reference counting of the stand-ins: each is owned by its references.
template <class Interface>
class Counted : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        // The result of the decrement is kept in a local because m_references can no longer be
        // read once the object has deleted itself.
        LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // Virtual because Release deletes through this base; the derived destructor must run to let go
    // of the wrapped object.
    virtual ~Counted() = default;

private:
    // Starts at 1 for the creator, who must release that reference or hand it on.
    LONG m_references = 1;
};

// A profile of the module whose name cannot be read; everything else is the profile's own, and its other
// interfaces are those of the profile.
class Nameless final : public Counted<IProfile> {
public:
    explicit Nameless(IProfile* inner) : m_inner(inner) {}
    // Only the three interfaces that lead to get_name return the wrapper. Another one, such as
    // IProfileConstraints, comes from the inner profile, and a query for IProfile made through
    // that pointer no longer passes through this class.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IProfile) {
            *object = static_cast<IProfile*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner->QueryInterface(iid, object);
    }
    STDMETHODIMP get_params(OLE_IVRA_PARAMS_PTR* value) override { return m_inner->get_params(value); }
    STDMETHODIMP put_params(OLE_IVRA_PARAMS_PTR value) override { return m_inner->put_params(value); }
    STDMETHODIMP get_name(BSTR*) override { return E_FAIL; }
    STDMETHODIMP put_name(BSTR value) override { return m_inner->put_name(value); }
    STDMETHODIMP get_description(BSTR* value) override { return m_inner->get_description(value); }
    STDMETHODIMP put_description(BSTR value) override { return m_inner->put_description(value); }
    STDMETHODIMP get_read_only(VARIANT_BOOL* value) override { return m_inner->get_read_only(value); }
    STDMETHODIMP put_read_only(VARIANT_BOOL value) override { return m_inner->put_read_only(value); }
    STDMETHODIMP get_unique_id(GUID* value) override { return m_inner->get_unique_id(value); }
    STDMETHODIMP put_unique_id(GUID value) override { return m_inner->put_unique_id(value); }
    STDMETHODIMP get_caps(tagPREPROC_CAPS index, VARIANT* value) override { return m_inner->get_caps(index, value); }
    STDMETHODIMP put_caps(tagPREPROC_CAPS index, VARIANT value) override { return m_inner->put_caps(index, value); }
    STDMETHODIMP get_priority(LONG* value) override { return m_inner->get_priority(value); }
    STDMETHODIMP put_priority(LONG value) override { return m_inner->put_priority(value); }
    STDMETHODIMP get_nth_pass_file(BSTR* value) override { return m_inner->get_nth_pass_file(value); }
    STDMETHODIMP put_nth_pass_file(BSTR value) override { return m_inner->put_nth_pass_file(value); }
    STDMETHODIMP get_fourCC(LONG* value) override { return m_inner->get_fourCC(value); }
    STDMETHODIMP put_fourCC(LONG value) override { return m_inner->put_fourCC(value); }
    STDMETHODIMP get_type(LONG* value) override { return m_inner->get_type(value); }
    STDMETHODIMP put_type(LONG value) override { return m_inner->put_type(value); }
    // The copy is made by the inner profile and is not wrapped, so the failing name does not carry
    // over to it.
    STDMETHODIMP Clone(IUnknown** copy) override { return m_inner->Clone(copy); }
    STDMETHODIMP Default() override { return m_inner->Default(); }

private:
    platform::ComPtr<IProfile> m_inner;
};

// The bad entries are positions, not profiles: after Insert or Remove the same indexes stay bad.
// When both indexes are equal, the entry is unreadable, since that test comes first.
class BadEntries final : public Counted<IEnumProfiles> {
public:
    BadEntries(IEnumProfiles* inner, LONG unreadable, LONG nameless)
        : m_inner(inner), m_unreadable(unreadable), m_nameless(nameless) {}
    // Other interfaces are refused rather than forwarded, because a pointer from the inner
    // collection would lead around get_Profile below.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IEnumProfiles)
            return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<IEnumProfiles*>(this);
        AddRef();
        return S_OK;
    }
    // The bad entries are still counted, so a caller that loops up to the count meets them.
    STDMETHODIMP get_count(LONG* count) override { return m_inner->get_count(count); }
    STDMETHODIMP get_Profile(LONG index, IProfile** profile) override {
        if (index == m_unreadable) return E_FAIL;
        HRESULT result = m_inner->get_Profile(index, profile);
        if (SUCCEEDED(result) && index == m_nameless) {
            // The inner collection has handed over one reference. Nameless takes its own through
            // m_inner, so the one received is released here, and the wrapper's initial reference
            // becomes the caller's.
            IProfile* inner = *profile;
            *profile = new Nameless(inner);
            inner->Release();
        }
        return result;
    }
    STDMETHODIMP put_Profile(LONG index, IProfile* profile) override { return m_inner->put_Profile(index, profile); }
    STDMETHODIMP Insert(IProfile* profile, LONG index) override { return m_inner->Insert(profile, index); }
    STDMETHODIMP Remove(LONG index) override { return m_inner->Remove(index); }
    // The match is passed on as it comes, without a Nameless wrapper even if it is the entry at
    // m_nameless.
    STDMETHODIMP GetBestMatch(LONG width, LONG height, float rate, IUnknown** profile) override {
        return m_inner->GetBestMatch(width, height, rate, profile);
    }
    STDMETHODIMP Save(BSTR path) override { return m_inner->Save(path); }
    STDMETHODIMP Open(BSTR path) override { return m_inner->Open(path); }

private:
    platform::ComPtr<IEnumProfiles> m_inner;
    LONG m_unreadable, m_nameless;
};

// Keeps the module's factory instead of creating collections by class id: while this factory is
// registered under that id, CoCreateInstance would come back to it and recurse.
class BadEntriesFactory final : public IClassFactory {
public:
    BadEntriesFactory(IClassFactory* module, LONG unreadable, LONG nameless)
        : m_module(module), m_unreadable(unreadable), m_nameless(nameless) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // Counted can't be the base here, because its IDispatch methods are marked override and
    // IClassFactory does not declare them.
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        platform::ComPtr<IEnumProfiles> inner;
        HRESULT result =
            m_module->CreateInstance(nullptr, IID_IEnumProfiles, reinterpret_cast<void**>(inner.GetAddressOf()));
        if (FAILED(result)) return result;
        // The new collection starts with one reference, QueryInterface adds the caller's, and
        // Release drops the first: 1, 2, 1. If the interface is refused, the count goes from 1 to
        // 0, the collection is deleted and `object` stays null.
        auto* collection = new BadEntries(inner.Get(), m_unreadable, m_nameless);
        result = collection->QueryInterface(iid, object);
        collection->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    // Private, so the factory can't be placed on the stack or deleted from outside; it ends
    // through Release.
    ~BadEntriesFactory() = default;
    platform::ComPtr<IClassFactory> m_module;
    LONG m_unreadable, m_nameless, m_references = 1;
};

}  // namespace

// The module's factory has to be fetched before the registration, since afterwards the same
// request would return the wrapper. If it can't be had, the cookie stays 0 and the destructor has
// nothing to revoke.
CollectionWithBadEntries::CollectionWithBadEntries(LONG unreadable, LONG nameless) {
    platform::ComPtr<IClassFactory> module;
    EXPECT_EQ(S_OK, CoGetClassObject(CLSID_EnumProfiles, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(module.GetAddressOf())));
    if (!module) return;
    // Adopt takes over the reference that the factory is born with, so no extra Release is needed.
    m_factory = platform::Adopt<IClassFactory>(new BadEntriesFactory(module.Get(), unreadable, nameless));
    EXPECT_EQ(S_OK, CoRegisterClassObject(CLSID_EnumProfiles, m_factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &m_cookie));
}

CollectionWithBadEntries::~CollectionWithBadEntries() {
    // Runs before m_factory lets go of its reference. Collections that already exist keep their
    // bad entries, because each holds the real collection itself.
    if (m_cookie) CoRevokeClassObject(m_cookie);
}

}  // namespace test
