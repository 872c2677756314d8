// Base64 both ways: every length and byte value round trips, and text that
// is not the standard padded form is refused wherever the fault sits.

#include "engine/data/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

TEST(Base64, EveryLengthAndByteRoundTrips) {
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (size_t n = 0; n <= all.size(); ++n) {
        const std::string bytes = all.substr(all.size() - n);
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes) << n;
    }
}

TEST(Base64, TextOutsideTheStandardFormIsRefused) {
    const char* texts[] = {
        "Zm9",       "Zm9vY",      "Zm9vYmFy=",  // not whole groups
        "Zm*vYmFy",  "Zm9vYmF*",   "*m9v",       // a stray character in a first, last or only group
        "Zm9v YmFy", "Zm9v\nYmFy",               // spaces and line breaks
        "Zm==YmFy",  "Zm9=YmFy",                 // padding before the end
        "Zm=v",      "Z===",       "====",       // padding inside the last group
        "Zm9vYmF-",  "Zm9vYmF_",                 // the URL-safe alphabet
    };
    for (const char* t : texts) EXPECT_FALSE(base64_decode(t)) << t;
    EXPECT_EQ(base64_decode(""), std::string());
}

}  // namespace
}  // namespace fw
