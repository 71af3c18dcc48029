// The Win32 clipboard under wine: several formats in and out, text with characters beyond
// the BMP, the private marks, and the sequence number.
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/windows/clipboard_win32.h"

namespace orvanta::platform::windows_backend {
namespace {

// True when the id is in the list, wherever it stands; Windows may add formats it converts itself,
// so the tests do not compare whole lists.
bool has_format(const std::vector<ClipboardFormatInfo>& formats, std::uint32_t id) {
    return std::any_of(formats.begin(), formats.end(), [id](const ClipboardFormatInfo& f) { return f.id == id; });
}

TEST(Win32Clipboard, FormatsRoundTripWithThePrivateMarks) {
    Win32Clipboard clipboard;
    const UINT custom = RegisterClipboardFormatW(L"Orvanta Test Bytes");
    ASSERT_NE(custom, 0u);
    // Zeros at both ends and a zero high byte show that the data is handled by its length and not
    // as text.
    const Bytes custom_bytes{0, 1, 2, 0xFE, 0xFF, 0};
    const std::uint32_t before = clipboard.sequence_number();
    {
        // The inner block ends the write session before the read session opens; the Win32
        // clipboard can be open for only one holder at a time.
        auto session = clipboard.open(ClipboardAccess::write);
        ASSERT_TRUE(session);
        session->clear();
        EXPECT_TRUE(session->put_text("译文 😀 é"));
        EXPECT_TRUE(session->put(custom, custom_bytes));
        session->mark_private();
    }
    // Only a difference is checked, because one session makes several changes and the size of the
    // step is not fixed.
    EXPECT_NE(clipboard.sequence_number(), before);

    auto session = clipboard.open(ClipboardAccess::read);
    ASSERT_TRUE(session);
    const auto formats = session->formats();
    EXPECT_TRUE(has_format(formats, CF_UNICODETEXT));
    EXPECT_TRUE(has_format(formats, custom));
    EXPECT_EQ(session->read_text(), "译文 😀 é");
    const auto read_back = session->read(custom);
    ASSERT_TRUE(read_back);
    // A global block may be rounded up; what we placed comes first.
    ASSERT_GE(read_back->size(), custom_bytes.size());
    EXPECT_TRUE(std::equal(custom_bytes.begin(), custom_bytes.end(), read_back->begin()));
    for (const wchar_t* name : private_mark_names) {
        // Registering a name that is already known answers the same id, so this finds the formats
        // that mark_private() placed.
        const UINT mark = RegisterClipboardFormatW(name);
        EXPECT_TRUE(has_format(formats, mark));
        const auto value = session->read(mark);
        ASSERT_TRUE(value);
        ASSERT_GE(value->size(), 4u);
        // Each mark carries a 32-bit zero; only the first four bytes are compared because its
        // block may be rounded up too.
        EXPECT_EQ(Bytes(value->begin(), value->begin() + 4), (Bytes{0, 0, 0, 0}));
    }
    // The flag in the list must agree with is_handle_format() for whatever formats are present,
    // including any the system added.
    for (const auto& f : formats) EXPECT_EQ(f.handle, is_handle_format(f.id)) << f.id;
}

TEST(Win32Clipboard, TextStopsAtTheFirstNulAndMissingTextIsAbsent) {
    Win32Clipboard clipboard;
    {
        auto session = clipboard.open(ClipboardAccess::write);
        ASSERT_TRUE(session);
        session->clear();
        // Six units, "ab", NUL, "cd" and the literal's own terminator, so sizeof passes 12 bytes.
        // They go in through the raw put(), and read_text() must end at the first NUL.
        const char16_t units[] = u"ab\0cd";
        session->put(CF_UNICODETEXT, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(units),
                                                                   sizeof units));
    }
    {
        auto session = clipboard.open(ClipboardAccess::read);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->read_text(), "ab");
    }
    {
        // Clearing and placing nothing leaves an empty clipboard, for which read_text() has to
        // answer no value, not an empty string.
        auto session = clipboard.open(ClipboardAccess::write);
        ASSERT_TRUE(session);
        session->clear();
    }
    auto session = clipboard.open(ClipboardAccess::read);
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->read_text());
    EXPECT_TRUE(session->formats().empty());
}

TEST(Win32Clipboard, HandleFormatsAreKnown) {
    // The handle formats form no single range: 14 is one while 13 and 15 are not, so neighbours
    // are checked on both sides.
    for (std::uint32_t f : {2u, 3u, 9u, 14u, 128u, 130u, 131u, 142u}) EXPECT_TRUE(is_handle_format(f)) << f;
    for (std::uint32_t f : {1u, 7u, 13u, 15u, 16u, 0xC000u}) EXPECT_FALSE(is_handle_format(f)) << f;
}

}  // namespace
}  // namespace orvanta::platform::windows_backend
