#pragma once
// The system clipboard as the clipboard sequences see it: a session that is opened with one
// attempt (the retries are the caller's), the formats it holds with their bytes, text in
// and out, the private marks for clipboard managers and history, a sequence number that
// changes with every new content, and the window that owns what we write.
//
// A session is closed when it is destroyed. What a write session put is what the clipboard
// holds from then on (on X11 the backend keeps serving it until another program takes
// the clipboard).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace orvanta::platform {

using Bytes = std::vector<std::uint8_t>;

struct ClipboardFormatInfo {
    std::uint32_t id = 0;  // the system's format number (an atom on X11)
    // The format carries a system handle or a request, not a block of bytes, so it cannot
    // be saved and put back (bitmaps and metafiles on Windows; TARGETS, MULTIPLE... on X11).
    bool handle = false;
    friend bool operator==(const ClipboardFormatInfo&, const ClipboardFormatInfo&) = default;
};

enum class ClipboardAccess : std::uint8_t { read, write };

class ClipboardSession {
public:
    virtual ~ClipboardSession() = default;
    // The formats now on the clipboard, in the clipboard's own order.
    virtual std::vector<ClipboardFormatInfo> formats() = 0;
    // The bytes of one format; absent when it has none or cannot be read.
    virtual std::optional<Bytes> read(std::uint32_t format) = 0;
    // The clipboard's text as UTF-8 exactly as stored (it may hold NUL characters; broken
    // sequences already replaced); absent when there is no text.
    virtual std::optional<std::string> read_text() = 0;
    // Empties the clipboard (write sessions).
    virtual void clear() = 0;
    // Adds one format (write sessions); false when it could not be placed.
    virtual bool put(std::uint32_t format, std::span<const std::uint8_t> bytes) = 0;
    // Adds the text in the system's text format(s) (write sessions).
    virtual bool put_text(std::string_view utf8) = 0;
    // Adds the marks that keep clipboard history, cloud clipboard and clipboard managers
    // away from this content (write sessions).
    virtual void mark_private() = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // One attempt to open the clipboard; null when another program holds it.
    virtual std::unique_ptr<ClipboardSession> open(ClipboardAccess access) = 0;
    // Changes whenever the clipboard gets new content (ours included).
    virtual std::uint32_t sequence_number() = 0;
    // The window named as the owner of our writes from now on.
    virtual void set_owner(WindowId window) = 0;
};

}  // namespace orvanta::platform
