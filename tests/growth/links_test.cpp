#include "growth/links.hpp"

#include <gtest/gtest.h>

namespace fw {
namespace {

struct LinkCase {
    const char* uri;
    const char* expected;  // the parsed link as JSON
};

TEST(Links, ParsesAppAndWebFormsQueriesAndPaths) {
    const LinkCase cases[] = {
        {"fernwhisk://invite/abc12?party=XYZ", R"({"party":"XYZ","code":"ABC12"})"},
        {"  fernwhisk://invite/abc12  ", R"({"code":"ABC12"})"},
        {"https://play.example.net/i/abc12?clan=g-1", R"({"clan":"g-1","code":"ABC12"})"},
        {"https://play.example.net/p/ROOM42", R"({"party":"ROOM42"})"},
        {"http://play.example.net/c/some%20clan", R"({"clan":"some clan"})"},
        {"fernwhisk://x?invite=qq7", R"({"code":"QQ7"})"},
        // The path's value wins over the query's for the same field.
        {"fernwhisk://invite/path1?invite=query1", R"({"code":"PATH1"})"},
        {"fernwhisk://party/AAA?party=BBB&clan=c9", R"({"party":"AAA","clan":"c9"})"},
        // Other keys, empty values and a code of spaces are ignored.
        {"fernwhisk://x?foo=1&party=&invite=%20%20&clan=ok", R"({"clan":"ok"})"},
        {"fernwhisk://invite/%20%20%20", R"({})"},
        // The query ends at a further "?" or "#"; a value ends at a further "=".
        {"fernwhisk://x?party=AB#clan=zz", R"({"party":"AB"})"},
        {"fernwhisk://x?party=AB=CD", R"({"party":"AB"})"},
        {"fernwhisk://x?party=AB?clan=zz", R"({"party":"AB"})"},
        // Nothing recognised.
        {"", R"({})"},
        {"mailto:someone", R"({})"},
        {"ftp://host/i/abc", R"({})"},
        {"fernwhisk://invite", R"({})"},
        {"https://host/i", R"({})"},
        // A broken escape stays as it is.
        {"fernwhisk://invite/ab%zz", R"({"code":"AB%ZZ"})"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.uri);
        const Var expected = *Var::parse(c.expected);
        const Var got = Links::parse(c.uri);
        ASSERT_EQ(got.size(), expected.size()) << got.dump();
        for (const auto& [key, value] : expected.as_dict()) EXPECT_EQ(got.get(key), value) << key;
    }
}

TEST(Links, DropsValuesLongerThanACodeARoomOrAClanCanBe) {
    const std::string code32(32, 'a'), code33(33, 'a');
    EXPECT_EQ(Links::parse("fernwhisk://invite/" + code32).get("code").as_string(), std::string(32, 'A'));
    EXPECT_TRUE(Links::parse("fernwhisk://invite/" + code33).empty());
    EXPECT_EQ(Links::parse("fernwhisk://x?party=12345678").get("party").as_string(), "12345678");
    EXPECT_TRUE(Links::parse("fernwhisk://x?party=123456789").empty());
    EXPECT_EQ(Links::parse("fernwhisk://c/" + std::string(64, 'z')).size(), 1u);
    EXPECT_TRUE(Links::parse("fernwhisk://c/" + std::string(65, 'z')).empty());
    // Percent-encoding is undone before the length is judged.
    std::string encoded;
    for (int i = 0; i < 8; ++i) encoded += "%41";
    EXPECT_EQ(Links::parse("fernwhisk://p/" + encoded).get("party").as_string(), "AAAAAAAA");
    // A long value alone is dropped; the rest of the link stands.
    const Var mixed = Links::parse("fernwhisk://invite/ok1?clan=" + std::string(200, 'x'));
    EXPECT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed.get("code").as_string(), "OK1");
}

TEST(Links, KnowsItsScheme) {
    EXPECT_TRUE(Links::is_app_link("fernwhisk://invite/A"));
    EXPECT_TRUE(Links::is_app_link("FernWhisk://invite/A"));
    EXPECT_FALSE(Links::is_app_link("fernwhisk:/invite"));
    EXPECT_FALSE(Links::is_app_link("--headless"));
}

}  // namespace
}  // namespace fw
