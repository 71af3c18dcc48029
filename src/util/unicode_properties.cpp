// The two character properties, asked of ICU. A build without ICU's library (the Windows
// cross build) compiles tables made from the same ICU instead (cmake/unicode_table_gen.cpp).
#include <unicode/uchar.h>

#include "util/unicode.h"

namespace orvanta::util {

bool is_white_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool is_alphabetic(char32_t c) {
    return u_isUAlphabetic(static_cast<UChar32>(c)) != 0;
}

}  // namespace orvanta::util
