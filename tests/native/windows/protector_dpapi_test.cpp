// DPAPI under the test user's logon: what is protected comes back, the blob carries the
// program's description, and a damaged blob is refused.
#include <windows.h>
#include <dpapi.h>

#include <gtest/gtest.h>

#include "platform/windows/protector_dpapi.h"

namespace orvanta::platform::windows_backend {
namespace {

// Asks DPAPI directly rather than through DpapiProtector, so the stored description is checked
// independently. A failure gives "<failed>", which differs from a blob with an empty description.
std::wstring description_of(const Bytes& blob) {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
    DATA_BLOB out{};
    wchar_t* description = nullptr;
    if (!CryptUnprotectData(&in, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return L"<failed>";
    std::wstring text = description ? description : L"";
    // DPAPI allocates both the description and the plain data, and the caller must release them
    // with LocalFree; the text was copied out before.
    LocalFree(description);
    LocalFree(out.pbData);
    return text;
}

// Makes a blob with a description of the caller's choice, which DpapiProtector offers no say in
// here. An empty result means that DPAPI failed.
Bytes protect_with(const wchar_t* description, std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
    Bytes blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return blob;
}

TEST(DpapiProtector, RoundTripsSecretsWithTheProgramsDescription) {
    DpapiProtector protector;
    // The explicit length 3 keeps the bytes after the NUL, where a plain literal would end at "a".
    // The last case is the empty secret.
    for (const std::string& plain : {std::string("sk-0123456789abcdef"), std::string("密钥 é ✓"),
                                     std::string("a\0b", 3), std::string()}) {
        const auto blob = protector.protect(plain);
        ASSERT_TRUE(blob) << plain;
        // Short secrets are left out: an empty string is found at position 0 of any blob, and
        // three bytes could turn up by chance.
        if (plain.size() > 3) {
            EXPECT_EQ(std::string(blob->begin(), blob->end()).find(plain), std::string::npos)
                << "the blob does not hold the secret in the clear";
        }
        // For the empty secret this needs a result that holds an empty string, as an absent result
        // does not equal it.
        EXPECT_EQ(protector.unprotect(*blob), plain);
        EXPECT_EQ(description_of(*blob), L"Orvanta");
    }
}

TEST(DpapiProtector, BlobWithAnotherDescriptionStillUnprotects) {
    // The description is stored, never checked: a blob of this user is read whatever it says.
    const Bytes blob = protect_with(L"Something else", "secret");
    ASSERT_FALSE(blob.empty());
    DpapiProtector protector;
    EXPECT_EQ(protector.unprotect(blob), "secret");
}

TEST(DpapiProtector, DamagedOrForeignBlobsAreRefused) {
    DpapiProtector protector;
    auto blob = protector.protect("secret");
    ASSERT_TRUE(blob);
    Bytes flipped = *blob;
    // XOR with 0x40 inverts exactly one bit, so the byte surely changes while the length stays the
    // same.
    flipped[flipped.size() - 5] ^= 0x40;
    Bytes cut(blob->begin(), blob->begin() + static_cast<std::ptrdiff_t>(blob->size() / 2));
    Bytes empty;
    Bytes junk{'d', 'p', 'a', 'p', 'i'};
    for (const Bytes* bad : {&flipped, &cut, &empty, &junk}) EXPECT_FALSE(protector.unprotect(*bad));
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
