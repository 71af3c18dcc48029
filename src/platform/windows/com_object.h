#pragma once
// The IUnknown part of every COM object the program implements (WebView2's handlers and
// options): an atomic reference count starting at 1 for the creator, QueryInterface for
// IUnknown and each listed interface, and deletion at the last Release. An interface type
// names its id as `static constexpr GUID iid`.
#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace orvanta::platform::windows_backend {

// COM interfaces have no virtual destructor: the object deletes itself in Release, and a
// virtual destructor would put two extra slots into the vtable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <typename Derived, typename... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(id, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(static_cast<first_interface*>(this));
        } else {
            ((IsEqualIID(id, Interfaces::iid) && !*out ? (*out = static_cast<Interfaces*>(this), true) : false), ...);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

protected:
    // Only Release deletes; a COM object never lives on the stack.
    ~ComObject() = default;

private:
    template <typename First, typename...>
    struct first_of {
        using type = First;
    };
    using first_interface = typename first_of<Interfaces...>::type;
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace orvanta::platform::windows_backend
