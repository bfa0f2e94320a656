/*
 * Tests the readers that turn server replies into values: the two error-reply forms, JSON helpers
 * that give values as text, strict decimal integers, and the safebox listing with its labels. Each
 * reader takes raw bytes or text and returns plain results, an optional, or a level holding
 * elements plus an optional fault. The cases pin down which forms are accepted and where reading
 * stops.
 */
#include "server/ErrorReply.h"
#include "server/JsonReader.h"
#include "server/SafeboxListing.h"

#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TErrorCase
{
    const char* Name;
    QByteArray Body;
    std::optional<TErrorReply> Expected;
};

class ErrorReplyForms : public ::testing::TestWithParam<TErrorCase>
{
};

TEST_P(ErrorReplyForms, RecognisesOnlyTheServersForms)
{
    // Presence must match first, and only then are message and subject compared.
    const TErrorCase& c = GetParam();
    const std::optional<TErrorReply> got = ParseErrorReply(c.Body);
    ASSERT_EQ(got.has_value(), c.Expected.has_value());
    if (got) {
        EXPECT_EQ(got->Message, c.Expected->Message);
        EXPECT_EQ(got->Subject, c.Expected->Subject);
    }
}

const char* kDuplicate = R"({"msg":[{"severity":"ERROR","subject":"name","message":"m:account.duplicate"}]})";

// The "err," prefix is matched in any letter case, and everything after the first comma is the
// message. The JSON form needs an object whose msg array starts with an object of severity "error"
// in any case and carrying a message, while a missing subject becomes empty. Only the first entry
// counts, and duplicate keys resolve to their first occurrence. Values are read as text, so null
// becomes "null" and 12.50 keeps its written form.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReplyForms,
    ::testing::Values(
        TErrorCase{"ErrPrefix", "err,Bad thing", TErrorReply{"Bad thing", ""}},
        TErrorCase{"ErrPrefixAnyCase", "ErR,x,y", TErrorReply{"x,y", ""}},
        TErrorCase{"ErrPrefixOnly", "err,", TErrorReply{"", ""}}, TErrorCase{"ErrWithoutComma", "error", std::nullopt},
        TErrorCase{"JsonError", kDuplicate, TErrorReply{"m:account.duplicate", "name"}},
        TErrorCase{"SeverityLowerCase", R"({"msg":[{"severity":"error","subject":"s","message":"m"}]})",
                   TErrorReply{"m", "s"}},
        TErrorCase{"FirstDuplicateKeyWins",
                   R"({"msg":[{"severity":"ERROR","subject":"a","subject":"b","message":"m","message":"n"}],"msg":1})",
                   TErrorReply{"m", "a"}},
        TErrorCase{"ValuesReadAsText", R"({"msg":[{"severity":"ERROR","subject":null,"message":12.50}]})",
                   TErrorReply{"12.50", "null"}},
        TErrorCase{"OnlyFirstEntryCounts",
                   R"({"msg":[{"severity":"WARN","subject":"s","message":"m"},{"severity":"ERROR","message":"x"}]})",
                   std::nullopt},
        TErrorCase{"EmptyArray", R"({"msg":[]})", std::nullopt},
        TErrorCase{"MsgNotArray", R"({"msg":{"severity":"ERROR"}})", std::nullopt},
        TErrorCase{"FirstNotObject", R"({"msg":["ERROR"]})", std::nullopt},
        TErrorCase{"NoSeverity", R"({"msg":[{"subject":"s","message":"m"}]})", std::nullopt},
        TErrorCase{"NoMessage", R"({"msg":[{"severity":"ERROR","subject":"s"}]})", std::nullopt},
        TErrorCase{"NoSubject", R"({"msg":[{"severity":"ERROR","message":"m"}]})", TErrorReply{"m", ""}},
        TErrorCase{"NotJson", "<html>500</html>", std::nullopt},
        TErrorCase{"TopLevelArray", R"([{"msg":[]}])", std::nullopt}, TErrorCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.Name; });

TEST(JsonReader, ValuesAsTextAndExactNumbers)
{
    rapidjson::Document document;
    // Numbers keep the exact text they were written with, so -0.10e+3 is not normalised and a
    // value past 64 bits survives intact. String escapes are decoded, and objects and arrays read
    // as empty text.
    ASSERT_TRUE(ParseJsonObject(R"({"a":"\u00e9\/","n":-0.10e+3,"big":123456789012345678901234,"t":true,"f":false,)"
                                R"("z":null,"o":{},"l":[1]})",
                                document));
    const std::pair<const char*, QString> expected[] = {{"a", QString::fromUtf8("\xc3\xa9/")},
                                                        {"n", "-0.10e+3"},
                                                        {"big", "123456789012345678901234"},
                                                        {"t", "true"},
                                                        {"f", "false"},
                                                        {"z", "null"},
                                                        {"o", ""},
                                                        {"l", ""}};
    for (const auto& [key, text] : expected) {
        const rapidjson::Value* value = JsonMember(document, key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(JsonText(*value), text) << key;
    }
    // Member lookup is case-sensitive, so "A" does not find "a".
    EXPECT_EQ(JsonMember(document, "A"), nullptr);
}

TEST(JsonReader, DeepNestingIsRefusedOrReadWithoutCrashing)
{
    // Deep but balanced nesting inside an object must parse. The second input is unbalanced and
    // not an object, so it must fail without crashing.
    const QByteArray deep = "{\"a\":" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}";
    rapidjson::Document document;
    EXPECT_TRUE(ParseJsonObject(deep, document));
    EXPECT_FALSE(ParseJsonObject(QByteArray(200000, '['), document));
}

TEST(JsonReader, DecimalInteger)
{
    // Only an optional sign followed by digits within the int range is accepted. The minimum is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(DecimalInteger("12"), 12);
    EXPECT_EQ(DecimalInteger("-7"), -7);
    EXPECT_EQ(DecimalInteger("+7"), 7);
    EXPECT_EQ(DecimalInteger("2147483647"), 2147483647);
    EXPECT_EQ(DecimalInteger("-2147483648"), -2147483647 - 1);
    for (const char* bad : {"", "-", "2147483648", "99999999999999999999", "1.0", "1e3", " 1", "1 ", "0x1", "abc"})
        EXPECT_EQ(DecimalInteger(bad), std::nullopt) << bad;
}

TEST(SafeboxListing, ReadsElementsAndStopsAtAnIncompleteOne)
{
    // The non-object 7 is skipped, a null owner reads as "null", and the text id "12" is accepted
    // as 12. C lacks an id, so reading stops there with a fault naming "id", and D is never read.
    const TBoxLevel level = ParseSafeboxLevel(
        R"({"other":1,"safeboxes":[{"name":"A","ownerName":"","id":1,"type":"REGULAR","x":0},7,)"
        R"({"name":"B","ownerName":null,"id":"12","type":"GROUP"},{"name":"C","ownerName":"","type":"SAFEBOX"},)"
        R"({"name":"D","ownerName":"","id":4,"type":"SAFEBOX"}]})");
    ASSERT_EQ(level.Elements.size(), 2u);
    EXPECT_EQ(level.Elements[0].Name, "A");
    EXPECT_EQ(level.Elements[0].Id, 1);
    EXPECT_EQ(level.Elements[1].Owner, "null");
    EXPECT_EQ(level.Elements[1].Id, 12);
    ASSERT_TRUE(level.Fault.has_value());
    EXPECT_TRUE(level.Fault->contains("\"id\"")) << level.Fault->toStdString();
}

TEST(SafeboxListing, AnIdThatIsNoWholeNumberEndsTheLevel)
{
    // An id of "x" is no whole number, so the level ends at B, with a fault naming it, and the
    // valid C after it is dropped.
    const TBoxLevel level = ParseSafeboxLevel(R"({"safeboxes":[{"name":"A","ownerName":"","id":1,"type":"REGULAR"},)"
                                              R"({"name":"B","ownerName":"","id":"x","type":"REGULAR"},)"
                                              R"({"name":"C","ownerName":"","id":3,"type":"REGULAR"}]})");
    ASSERT_EQ(level.Elements.size(), 1u);
    ASSERT_TRUE(level.Fault.has_value());
    EXPECT_TRUE(level.Fault->contains("\"B\"")) << level.Fault->toStdString();
}

TEST(SafeboxListing, RepliesWithoutAListAreEmptyLevels)
{
    // A missing list, a non-array or an empty array gives an empty level with no fault.
    for (const char* body : {"{}", R"({"safeboxes":{}})", R"({"safeboxes":[]})"}) {
        const TBoxLevel level = ParseSafeboxLevel(body);
        EXPECT_TRUE(level.Elements.empty()) << body;
        EXPECT_FALSE(level.Fault.has_value()) << body;
    }
}

TEST(SafeboxListing, RepliesThatAreNoJsonObjectAreFaults)
{
    // Any body that is not a JSON object yields a fault and no elements.
    for (const char* body : {"", "not json", "[]", "\x1f\x8b\x08"}) {
        const TBoxLevel level = ParseSafeboxLevel(body);
        EXPECT_TRUE(level.Elements.empty()) << body;
        EXPECT_TRUE(level.Fault.has_value()) << body;
    }
}

TEST(SafeboxListing, Labels)
{
    const QString dot = QString::fromUtf8(" \xe2\x97\x8f ");
    // An owner, when present, is shown after the separator and the path is ignored. Without an
    // owner, a path is prefixed with '/', and with neither the bare name is returned. Leaf types
    // match in any letter case, while GROUP and empty are not leaves.
    EXPECT_EQ(SafeboxLabel("Box", "", ""), "Box");
    EXPECT_EQ(SafeboxLabel("Box", "Eva", ""), "Box" + dot + "Eva");
    EXPECT_EQ(SafeboxLabel("Box", "", "Team/Sub"), "Team/Sub/Box");
    EXPECT_EQ(SafeboxLabel("Box", "Eva", "Team"), "Box" + dot + "Eva");
    EXPECT_TRUE(IsLeafType("regular"));
    EXPECT_TRUE(IsLeafType("SafeBox"));
    EXPECT_FALSE(IsLeafType(""));
    EXPECT_FALSE(IsLeafType("GROUP"));
}

} // namespace
