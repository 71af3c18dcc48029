// Decoding what pages post to the shell: each message shape page_api.js sends, and every
// member of the wrong type refused without an exception.
#include "platform/page_message.h"

#include <gtest/gtest.h>

namespace orvanta::platform {
namespace {

using nlohmann::json;

// The invoke, emit, fetch and cancel rows check the decoded members, while the drag row checks
// only that the message is accepted, as it carries nothing but its kind.
TEST(PageMessage, DecodesTheShapesThePageApiSends) {
    auto invoke = decode_page_message(json::parse(R"({"k":"invoke","cmd":"store_get","args":{"defaults":null}})"));
    ASSERT_TRUE(invoke) << invoke.error;
    EXPECT_EQ(invoke.value->kind, PageMessage::Kind::invoke);
    EXPECT_EQ(invoke.value->command, "store_get");
    EXPECT_EQ(invoke.value->args, json::parse(R"({"defaults":null})"));
    auto bare = decode_page_message(json::parse(R"({"k":"invoke","cmd":"app_info"})"));
    ASSERT_TRUE(bare);
    // An invoke without args decodes to an empty object, not to null.
    EXPECT_EQ(bare.value->args, json::object());

    auto emit = decode_page_message(json::parse(R"({"k":"emit","event":"sync:now","payload":[1]})"));
    ASSERT_TRUE(emit);
    EXPECT_EQ(emit.value->event, "sync:now");
    EXPECT_EQ(emit.value->payload, json::array({1}));

    // The id is written 3.0 on purpose: a JSON float is accepted as long as its value is whole, so
    // it decodes to 3. The refused list below holds the other side, 1.5 and 1e300.
    auto fetch = decode_page_message(json::parse(
        R"({"k":"fetch","id":3.0,"url":"https://a/","method":"POST","headers":[["A","1"]],"body":"{}"})"));
    ASSERT_TRUE(fetch) << fetch.error;
    EXPECT_EQ(fetch.value->id, 3);
    EXPECT_EQ(fetch.value->request.url, "https://a/");
    EXPECT_EQ(fetch.value->request.method, "POST");
    EXPECT_EQ(fetch.value->request.headers, (HttpHeaders{{"A", "1"}}));
    EXPECT_EQ(fetch.value->request.body, "{}");
    // GET stands in only for an absent method; a method that is present but null is refused in the
    // next test.
    auto plain = decode_page_message(json::parse(R"({"k":"fetch","id":4,"url":"https://a/"})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.value->request.method, "GET");

    auto cancel = decode_page_message(json::parse(R"({"k":"cancel","id":4})"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel.value->id, 4);
    EXPECT_TRUE(decode_page_message(json::parse(R"({"k":"drag"})")));
    auto title = decode_page_message(json::parse(R"({"k":"title","title":"Orvanta 设置"})"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title.value->title, "Orvanta 设置");
}

// json::parse throws on malformed text, so each row has to be well-formed JSON with a wrong shape;
// a syntax error would end the test before the decoder ran.
TEST(PageMessage, RefusesEveryMemberOfTheWrongType) {
    const char* refused[] = {
        R"({"k":"invoke","cmd":5})",
        R"({"k":"invoke"})",
        R"({"k":"invoke","cmd":"x","args":"a"})",
        R"({"k":"invoke","cmd":"x","args":[1]})",
        R"({"k":"emit","event":7})",
        R"({"k":"emit"})",
        R"({"k":"fetch","id":"1","url":"https://a/"})",
        R"({"k":"fetch","url":"https://a/"})",
        R"({"k":"fetch","id":1.5,"url":"https://a/"})",
        R"({"k":"fetch","id":1e300,"url":"https://a/"})",
        R"({"k":"fetch","id":1,"url":5})",
        R"({"k":"fetch","id":1})",
        R"({"k":"fetch","id":1,"url":"https://a/","method":null})",
        R"({"k":"fetch","id":1,"url":"https://a/","body":{}})",
        R"({"k":"fetch","id":1,"url":"https://a/","headers":{"A":"1"}})",
        R"({"k":"fetch","id":1,"url":"https://a/","headers":[["A",1]]})",
        R"({"k":"fetch","id":1,"url":"https://a/","headers":[["A","1","2"]]})",
        R"({"k":"cancel","id":{}})",
        R"({"k":"cancel"})",
        R"({"k":"title","title":9})",
        R"({"k":7})",
        R"({"k":"other"})",
        R"({})",
        R"("invoke")",
        R"(null)",
        R"([{"k":"drag"}])",
    };
    for (const char* text : refused) {
        auto decoded = decode_page_message(json::parse(text));
        EXPECT_FALSE(decoded) << text;
        // rfind with position 0 can match only at the start, so this is a prefix check: 0 when the
        // error begins with "bad message", npos otherwise.
        EXPECT_EQ(decoded.error.rfind("bad message", 0), 0u) << text << ": " << decoded.error;
    }
}

// The check takes raw text because a parsed json object holds each name once, so the repeat would
// already be gone.
TEST(PageMessage, FindsAMemberGivenTwiceAtAnyDepth) {
    EXPECT_TRUE(repeats_a_member(R"({"a":1,"a":2})"));
    EXPECT_TRUE(repeats_a_member(R"({"args":{"labels":{"toggle":"a","quit":"q","toggle":"b"}}})"));
    EXPECT_TRUE(repeats_a_member(R"([{"x":1},{"y":[{"z":1,"z":1}]}])"));
    // A name counts as repeated only within one object: "a" inside "a" and "a" in two neighbouring
    // array elements are different members.
    EXPECT_FALSE(repeats_a_member(R"({"a":{"a":1},"b":[{"a":2},{"a":3}]})"));
    // Unfinished and empty text answer false without an exception, so false does not mean that the
    // text is valid JSON.
    EXPECT_FALSE(repeats_a_member(R"({"a":1)"));
    EXPECT_FALSE(repeats_a_member(""));
}

}  // namespace
}  // namespace orvanta::platform
