#pragma once
// A data protector whose blobs are easy to recognise ("P1" + the bytes reversed) and that
// can be put in the states of a real keyring: locked or with its prompt dismissed (protect
// and unprotect fail: "cannot now"), or answering late (both fail until `arrive()`, which
// then runs the callbacks waiting for the key). Blobs of another "user" (any other prefix)
// do not unprotect.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/protector.h"

namespace orvanta::fakes {

class FakeProtector : public platform::Protector {
public:
    bool fail_protect = false;
    bool fail_unprotect = false;
    bool late = false;  // the key has not arrived yet
    int protect_calls = 0;
    int unprotect_calls = 0;
    std::vector<std::chrono::milliseconds> waits;  // every wait_until_ready limit, in order

    // The keyring states the store meets, by name: "unlocked", "locked", "prompt dismissed"
    // (both fail at once, as the real protector does without a prompt), "answers late".
    void set_keyring(std::string_view state) {
        fail_protect = fail_unprotect = state == "locked" || state == "prompt dismissed";
        late = state == "answers late";
    }

    std::optional<platform::Bytes> protect(std::string_view plain) override {
        ++protect_calls;
        if (fail_protect || late) return std::nullopt;
        return blob_of(plain);
    }

    std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) override {
        ++unprotect_calls;
        if (fail_unprotect || late || blob.size() < 2 || blob[0] != 'P' || blob[1] != '1') return std::nullopt;
        std::string plain(blob.begin() + 2, blob.end());
        std::reverse(plain.begin(), plain.end());
        return plain;
    }

    bool wait_until_ready(std::chrono::milliseconds limit) override {
        waits.push_back(limit);
        return works();
    }

    void when_ready(std::function<void()> callback) override {
        if (works()) {
            callback();
        } else {
            waiting_.push_back(std::move(callback));
        }
    }

    // The key arrives: protection works from now on and the waiting callbacks run.
    void arrive() {
        set_keyring("unlocked");
        auto callbacks = std::move(waiting_);
        waiting_.clear();
        for (auto& callback : callbacks) callback();
    }

    // The blob this fake makes of a text.
    static platform::Bytes blob_of(std::string_view plain) {
        platform::Bytes blob = {'P', '1'};
        blob.insert(blob.end(), plain.rbegin(), plain.rend());
        return blob;
    }

private:
    bool works() const { return !fail_protect && !fail_unprotect && !late; }
    std::vector<std::function<void()>> waiting_;
};

}  // namespace orvanta::fakes
