// Room messages read from their text without a JSON tree: what is read must
// be what the full parse reads, and every other form is left to it.

#include "realtime/room_data.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace fw::server {
namespace {

using Json = nlohmann::json;

// Expected values come from Json::parse on the same text rather than being written out by hand, so
// a text added here is checked against the full parse with no second list to keep in step.
TEST(RoomData, ThePlainFormIsReadAsTheFullParseReadsIt) {
    // The op codes 0 and 255 are the two ends of the accepted range: the next test has -1 and 256
    // refused. The last text carries keys the reader has no field for, a number and a string,
    // which must be passed over without refusing the message.
    const char* texts[] = {
        R"({"op":"match_data","match_id":"ab12.cd","op_code":2,"data_b64":"AAEC"})",
        R"({"data_b64":"","op_code":0,"match_id":"m","op":"match_data"})",
        R"(  { "cid" : "7" , "op" : "match_data" , "match_id" : "m.1" , "op_code" : 255 , "data_b64" : "QQ==" }  )",
        "{\n\t\"op\":\"match_data\",\r\n\"match_id\":\"x\",\"op_code\":41,\"data_b64\":\"QUJD\"}\n",
        R"({"op":"match_data","match_id":"m","op_code":7,"data_b64":"QQ==","seq":12,"note":"hi"})",
    };
    for (const char* text : texts) {
        auto d = read_room_data(text, 1024);
        // Fatal, because the lines below dereference d; the first text refused ends the test and
        // leaves the later ones unchecked.
        ASSERT_TRUE(d) << text;
        const Json j = Json::parse(text);
        // j is const, so operator[] cannot add a missing key and the key has to exist: each text
        // in the list needs match_id, op_code and data_b64.
        EXPECT_EQ(d->match_id, j["match_id"].get<std::string>()) << text;
        EXPECT_EQ(d->op_code, j["op_code"].get<int64_t>()) << text;
        EXPECT_EQ(d->data_b64, j["data_b64"].get<std::string>()) << text;
        // A message without a cid must give an empty optional, not an empty string.
        EXPECT_EQ(d->cid.has_value(), j.contains("cid")) << text;
        if (d->cid) {
            EXPECT_EQ(*d->cid, j["cid"].get<std::string>()) << text;
        }
    }
}

TEST(RoomData, EveryOtherFormIsLeftToTheFullParse) {
    // Plain letters, so that length alone is what gets these refused. 1028 is a multiple of four
    // and would decode to 771 bytes, under the 1024 passed below, so the limit cannot be counting
    // decoded bytes.
    const std::string long_id(65, 'a'), long_cid(33, 'c'), long_b64(1028, 'A');
    const std::string texts[] = {
        // Not the relay's message, or a key it needs missing.
        R"({"op":"match_join","match_id":"m"})",
        R"({"op":"match_data","op_code":2,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2})",
        R"({})",
        // Escapes, other characters and other numbers the full parse reads its own way.
        R"({"op":"match_data","match_id":"m\u002e1","op_code":2,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"a\/b="})",
        "{\"op\":\"match_data\",\"match_id\":\"\xc3\xa9\",\"op_code\":2,\"data_b64\":\"\"}",
        R"({"op":"match_data","match_id":"m","op_code":2.0,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2e0,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":-1,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":02,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":"2","data_b64":""})",
        R"({"op":"match_data","match_id":null,"op_code":2,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":null})",
        // Out of range: the full parse answers with the reason.
        R"({"op":"match_data","match_id":"m","op_code":256,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":12345678901,"data_b64":""})",
        R"({"op":"match_data","match_id":")" + long_id + R"(","op_code":2,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":")" + long_b64 + R"("})",
        R"({"cid":")" + long_cid + R"(","op":"match_data","match_id":"m","op_code":2,"data_b64":""})",
        R"({"cid":7,"op":"match_data","match_id":"m","op_code":2,"data_b64":""})",
        // Repeated keys, nested values, broken text.
        R"({"op":"match_data","match_id":"m","match_id":"n","op_code":2,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2,"op_code":3,"data_b64":""})",
        R"({"op":"match_data","op":"ping","match_id":"m","op_code":2,"data_b64":""})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"","x":{"a":1}})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"","x":[1]})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"","x":true})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"",})",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":""} x)",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"")",
        R"({"op":"match_data","match_id":"m","op_code":2,"data_b64":"})",
        R"([{"op":"match_data","match_id":"m","op_code":2,"data_b64":""}])",
    };
    // Not fatal, so one run reports each text that was wrongly accepted.
    for (const std::string& text : texts) EXPECT_FALSE(read_room_data(text, 1024)) << text;
}

}  // namespace
}  // namespace fw::server
