#pragma once
// A data protector whose blobs are easy to recognise ("P1" + the bytes reversed) and that
// can be switched to fail, as it does when no keyring answers. Blobs of another "user"
// (any other prefix) do not unprotect.
#include <algorithm>
#include <string>

#include "platform/protector.h"

namespace orvanta::fakes {

class FakeProtector : public platform::Protector {
public:
    bool fail_protect = false;
    bool fail_unprotect = false;
    int protect_calls = 0;
    int unprotect_calls = 0;

    std::optional<platform::Bytes> protect(std::string_view plain) override {
        ++protect_calls;
        if (fail_protect) return std::nullopt;
        return blob_of(plain);
    }

    std::optional<std::string> unprotect(std::span<const std::uint8_t> blob) override {
        ++unprotect_calls;
        if (fail_unprotect || blob.size() < 2 || blob[0] != 'P' || blob[1] != '1') return std::nullopt;
        std::string plain(blob.begin() + 2, blob.end());
        std::reverse(plain.begin(), plain.end());
        return plain;
    }

    // The blob this fake makes of a text.
    static platform::Bytes blob_of(std::string_view plain) {
        platform::Bytes blob = {'P', '1'};
        blob.insert(blob.end(), plain.rbegin(), plain.rend());
        return blob;
    }
};

}  // namespace orvanta::fakes
