// Stored objects: owners, permissions and optimistic versions.

#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Objects are written, read and deleted over the storage HTTP calls, with each test signing in its
// own players. The write and read helpers wrap one object in the list that the calls expect; tests
// of whole batches post directly. An object is found by owner, collection and key, and its version
// rises by one with each accepted write. Refused writes must leave the stored value and version as
// they were, which later reads and version numbers confirm.
class ObjectsTest : public ServerTest {
protected:
    // The whole reply is returned unchecked, because many callers expect a refusal and look at its
    // status or code.
    Reply write(const std::string& token, Json obj) {
        return client->post("/v1/storage/write", {{"objects", Json::array({obj})}}, token);
    }
    // An object that is absent or hidden from the caller is simply left out of the list, with
    // status 200, so callers test for an empty array and not for an error.
    Json read(const std::string& token, Json id) {
        Reply r = client->post("/v1/storage/read", {{"objects", Json::array({id})}}, token);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body["objects"];
    }
};
FWS_BACKEND_TESTS(ObjectsTest);

TEST_P(ObjectsTest, VersionsGuardWrites) {
    const std::string t = device("device-0123456789")["token"];
    // The value is JSON text inside a string, not a nested object, so reading it back takes a
    // second parse.
    Json save{{"collection", "save"}, {"key", "profile"}, {"value", R"({"ts":1,"profile":{"gold":5}})"}};
    Reply first = write(t, save);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body["acks"][0]["version"], 1);

    // Version 0 means "only when nothing is stored".
    Json create_only = save;
    create_only["version"] = 0;
    EXPECT_EQ(write(t, create_only).code(), "version_conflict");
    Json stale = save;
    // The stored version is 1 here, so 5 doesn't match. The different value would show up in a
    // later read if the write got through.
    stale["version"] = 5;
    stale["value"] = R"({"lost":true})";
    EXPECT_EQ(write(t, stale).code(), "version_conflict");
    Json good = save;
    good["version"] = 1;
    good["value"] = R"({"ts":2,"profile":{"gold":9}})";
    // Version 1 matches what is stored, so the write is accepted and the version becomes 2. Had
    // either refused write counted, the number would differ.
    EXPECT_EQ(write(t, good).body["acks"][0]["version"], 2);
    // No version: the value is replaced whatever is stored.
    EXPECT_EQ(write(t, save).body["acks"][0]["version"], 3);

    Json got = read(t, {{"collection", "save"}, {"key", "profile"}});
    ASSERT_EQ(got.size(), 1u);
    // The last write carried no version and put the first value back, so gold is 5 again and not
    // the 9 written at version 2.
    EXPECT_EQ(Json::parse(got[0]["value"].get<std::string>())["profile"]["gold"], 5);
    EXPECT_EQ(got[0]["version"], 3);
}

TEST_P(ObjectsTest, WritesOfOneCallAreAllOrNothing) {
    const std::string t = device("device-0123456789")["token"];
    // Storing b first is what makes the batch below fail: its second entry asks for version 0,
    // which needs b to be absent.
    ASSERT_EQ(write(t, {{"collection", "c"}, {"key", "b"}, {"value", "{}"}}).status, 200);
    Reply r =
        client->post("/v1/storage/write",
                     {{"objects", Json::array({{{"collection", "c"}, {"key", "a"}, {"value", "{}"}},
                                               {{"collection", "c"}, {"key", "b"}, {"value", "{}"}, {"version", 0}}})}},
                     t);
    EXPECT_EQ(r.code(), "version_conflict");
    // Entry a was valid and came before the conflict, so finding it absent shows that the whole
    // batch was undone or never applied.
    EXPECT_TRUE(read(t, {{"collection", "c"}, {"key", "a"}}).empty());
}

TEST_P(ObjectsTest, ReadPermissionsDecideWhoSeesAnObject) {
    Json a = device("device-aaaaaaaaaa");
    const std::string b = device("device-bbbbbbbbbb")["token"];
    const std::string owner = a["user_id"];
    // No read permission is given here, and the default keeps the object to its owner. The card
    // below asks for 2, which lets other players read it.
    ASSERT_EQ(write(a["token"], {{"collection", "save"}, {"key", "profile"}, {"value", R"({"x":1})"}}).status, 200);
    ASSERT_EQ(
        write(a["token"], {{"collection", "card"}, {"key", "public"}, {"value", R"({"y":2})"}, {"read", 2}}).status,
        200);
    EXPECT_TRUE(read(b, {{"collection", "save"}, {"key", "profile"}, {"owner", owner}}).empty());
    EXPECT_EQ(read(b, {{"collection", "card"}, {"key", "public"}, {"owner", owner}}).size(), 1u);
    // Another user's write lands under that user, never over the owner's object.
    ASSERT_EQ(write(b, {{"collection", "save"}, {"key", "profile"}, {"value", R"({"x":666})"}}).status, 200);
    // With no owner named, a read looks among the caller's own objects, so Ann gets her value and
    // not the one Bo wrote under the same collection and key.
    Json mine = read(a["token"], {{"collection", "save"}, {"key", "profile"}});
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["value"], R"({"x":1})");

    // Write permission 0: the owner reads it but cannot change or delete it.
    ASSERT_EQ(write(a["token"], {{"collection", "lock"}, {"key", "k"}, {"value", "{}"}, {"write", 0}}).status, 200);
    // The permission that counts is the stored one. This write leaves the field out, which does
    // not lift the 0 set before.
    EXPECT_EQ(write(a["token"], {{"collection", "lock"}, {"key", "k"}, {"value", "{}"}}).code(), "forbidden");
    EXPECT_EQ(client
                  ->post("/v1/storage/delete", {{"objects", Json::array({{{"collection", "lock"}, {"key", "k"}}})}},
                         a["token"])
                  .code(),
              "forbidden");
}

TEST_P(ObjectsTest, BadObjectsAreRefused) {
    const std::string t = device("device-0123456789")["token"];
    // In turn: a value that is an array, one that isn't JSON, a space in the collection, a key
    // with forbidden characters, a key of 65 characters, a read permission out of range, and a
    // value sent as an object instead of text.
    const Json bad[] = {
        {{"collection", "save"}, {"key", "profile"}, {"value", "[1,2]"}},
        {{"collection", "save"}, {"key", "profile"}, {"value", "not json"}},
        {{"collection", "sa ve"}, {"key", "profile"}, {"value", "{}"}},
        {{"collection", "save"}, {"key", "x'; DROP TABLE objects; --"}, {"value", "{}"}},
        {{"collection", "save"}, {"key", std::string(65, 'k')}, {"value", "{}"}},
        {{"collection", "save"}, {"key", "profile"}, {"value", "{}"}, {"read", 3}},
        {{"collection", "save"}, {"key", "profile"}, {"value", Json{{"a", 1}}}},
    };
    for (const Json& o : bad) EXPECT_EQ(write(t, o).status, 400) << o.dump();
    EXPECT_EQ(client->post("/v1/storage/write", {{"objects", Json::array()}}, t).status, 400);
    // All 33 entries are valid and have distinct keys, so the refusal comes from the size of the
    // batch alone.
    Json many = Json::array();
    for (int i = 0; i < 33; ++i)
        many.push_back({{"collection", "c"}, {"key", "k" + std::to_string(i)}, {"value", "{}"}});
    EXPECT_EQ(client->post("/v1/storage/write", {{"objects", many}}, t).status, 400);
}

}  // namespace
}  // namespace fw::server::test
