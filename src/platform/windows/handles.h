#pragma once
// Owners of the Win32 handles the backend keeps: each closes its handle exactly once.
#include <windows.h>

#include <utility>

namespace orvanta::platform::windows_backend {

// A kernel handle closed with CloseHandle (files, events, mutexes, processes, threads).
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

// An open registry key closed with RegCloseKey.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (k_) RegCloseKey(k_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* out() { return &k_; }
    HKEY get() const { return k_; }
    explicit operator bool() const { return k_ != nullptr; }

private:
    HKEY k_ = nullptr;
};

// Memory the system allocated with LocalAlloc for us (DPAPI blobs, FormatMessage texts).
template <typename T>
class LocalMemory {
public:
    LocalMemory() = default;
    ~LocalMemory() {
        if (p_) LocalFree(p_);
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    T** out() { return &p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Memory that a shell or COM call gave us, freed with CoTaskMemFree.
template <typename T>
class TaskMemory {
public:
    TaskMemory() = default;
    ~TaskMemory() {
        if (p_) CoTaskMemFree(p_);
    }
    TaskMemory(const TaskMemory&) = delete;
    TaskMemory& operator=(const TaskMemory&) = delete;
    T** out() { return &p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

}  // namespace orvanta::platform::windows_backend
