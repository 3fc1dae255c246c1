// The document engine: tokenizer and parser on tolerant input, navigation, attributes and
// appending.

#include "app/profile/xml/XmlDocument.h"

#include "Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The element tree as text: name, "/" for an empty element, "!" for one without end tag,
// children in parentheses, siblings separated by spaces.
std::string shape(const XmlDocument& doc, int parent = 0) {
    // Walks the children of parent through the firstChild and next links, where a link of 0 ends
    // the chain, and recurses into each child that has children. Index 0 stands for the document
    // level, so shape(doc) covers the whole tree. For example, "<a><b/><c></c></a>" gives "a(b/
    // c)": c has an end tag but no children, so it shows as a bare name.
    std::string out;
    for (int c = doc.element(parent).firstChild; c; c = doc.element(c).next) {
        if (!out.empty())
            out += ' ';
        // A name with non-ASCII characters comes out with '#' in their places, as the NonAsciiName
        // case expects ("#t#/").
        out += narrow(doc.elementName(c));
        if (doc.element(c).flags & XmlDocument::kEmptyElement)
            out += '/';
        if (doc.element(c).flags & XmlDocument::kUnended)
            out += '!';
        // Parentheses appear only when there is a first child, so an element with start and end
        // tags and nothing inside reads the same as one with no flags.
        if (doc.element(c).firstChild)
            out += "(" + shape(doc, c) + ")";
    }
    return out;
}

// Event names of the result log in order.
std::vector<std::string> events(const std::u16string& log) {
    // Takes each '<' in the log and the text after it up to the first space, slash or '>'. For
    // example, `<lone_end_tag tagname="x"/>` yields "lone_end_tag". If no such character follows,
    // find_first_of gives npos and substr takes the rest of the string.
    std::vector<std::string> out;
    std::string s = narrow(log);
    for (std::size_t p = s.find('<'); p != std::string::npos; p = s.find('<', p + 1)) {
        std::size_t e = s.find_first_of(" />", p + 1);
        out.push_back(s.substr(p + 1, e - p - 1));
    }
    return out;
}

// Checks every link and offset of the index against a fresh parse of the same text.
void expectSameIndexAsReparse(const XmlDocument& doc) {
    // The text is parsed again from scratch, so the index that edits kept up to date must equal
    // the one built by a plain load.
    XmlDocument fresh;
    fresh.loadText(doc.text());
    // A failed ASSERT in this void helper returns only from the helper; the calling test goes on
    // and reports the failure at the end.
    ASSERT_EQ(shape(doc), shape(fresh));
    // Walk both trees in document order side by side.
    std::vector<std::pair<int, int>> stack{
        {doc.element(0).firstChild, fresh.element(0).firstChild}};
    // The document-level record's length must cover the whole text, including anything before and
    // after the elements.
    EXPECT_EQ(doc.element(0).length, doc.text().size());
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        // A missing link on one side must be missing on the other; the shape check above already
        // makes this hold, so this only reports where it breaks.
        if (!a || !b) {
            EXPECT_EQ(a == 0, b == 0);
            continue;
        }
        const auto& ea = doc.element(a);
        const auto& eb = fresh.element(b);
        EXPECT_EQ(ea.start, eb.start) << narrow(doc.elementName(a));
        EXPECT_EQ(ea.length, eb.length) << narrow(doc.elementName(a));
        EXPECT_EQ(ea.startTagLength, eb.startTagLength);
        EXPECT_EQ(ea.endTagLength, eb.endTagLength);
        EXPECT_EQ(ea.flags, eb.flags);
        // The next sibling is pushed before the first child, so the child is popped first and both
        // trees are walked in document order.
        stack.push_back({ea.next, eb.next});
        stack.push_back({ea.firstChild, eb.firstChild});
    }
}

// One parse case: name becomes the test suffix, text is loaded, shape is the expected shape()
// output, events are the expected record names of the result log in order, and flags go to the
// constructor.
struct ParseCase {
    const char* name;
    std::u16string text;
    std::string shape;
    std::vector<std::string> events;
    int flags = 0;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, BuildsTheIndexAndLogsTheProblems) {
    const ParseCase& c = GetParam();
    XmlDocument doc(c.flags);
    // loadText returns true even when the log records problems or there is no root, as in the
    // Empty and OnlyText cases.
    ASSERT_TRUE(doc.loadText(c.text));
    EXPECT_EQ(shape(doc), c.shape);
    EXPECT_EQ(events(doc.result()), c.events) << narrow(doc.result());
}

// An element without a matching end tag keeps only its start tag, and what followed it moves up to
// its parent's level. So "<a><b><c/><d></d></a>" gives a(b! c/ d). Events follow the order they
// are logged: in CaseMatters the lone </A> is logged when it is met, before a is found unended at
// the end of the text. A '<' followed by a digit or a space starts no element.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    testing::Values(
        ParseCase{"WellFormed",
                  u"<?xml version=\"1.0\"?>\r\n<a>\r\n<b/>\r\n<c x=\"1\"></c>\r\n</a>\r\n",
                  "a(b/ c)",
                  {}},
        ParseCase{"UnendedInside", u"<a><b></a>", "a(b!)", {"unended_start_tag"}},
        ParseCase{"UnendedChildrenBecomeSiblings",
                  u"<a><b><c/><d></d></a>",
                  "a(b! c/ d)",
                  {"unended_start_tag"}},
        ParseCase{
            "AllOpenAtEndAreUnended",
            u"<a><b><c>",
            "a! b! c!",
            {"unended_start_tag", "unended_start_tag", "unended_start_tag", "root_has_sibling"}},
        ParseCase{"LoneEndTag", u"</x><a/>", "a/", {"lone_end_tag"}},
        ParseCase{"DigitRootIsNoElement",
                  u"<5M(X).Y>\r\n<B/>\r\n</5M(X).Y>\r\n",
                  "B/",
                  {"first_tag_syntax", "lone_end_tag"}},
        ParseCase{"SpaceAfterLtIsNoElement", u"< a/><b/>", "b/", {"first_tag_syntax"}},
        ParseCase{"RootHasSibling", u"<a/><b/>", "a/ b/", {"root_has_sibling"}},
        ParseCase{"Empty", u"", "", {"no_root_element"}},
        ParseCase{"OnlyText", u"just text", "", {"no_root_element"}},
        ParseCase{"QuotedGreaterThan", u"<a x='>' y=\">/\"/><b/>", "a/ b/", {"root_has_sibling"}},
        ParseCase{"NonAsciiName", u"<\u00e9t\u00e9/>", "#t#/", {}},
        ParseCase{"CaseMatters", u"<a></A>", "a!", {"lone_end_tag", "unended_start_tag"}},
        ParseCase{"IgnoreCase", u"<a></A>", "a", {}, XmlDocument::kIgnoreCase},
        ParseCase{"CommentsCdataPi", u"<?pi x?><!-- <no/> --><a><![CDATA[<no/>]]></a>", "a", {}},
        ParseCase{"BadComment", u"<!- x><a/>", "a/", {"comment_tag_syntax"}},
        ParseCase{"BadCdata", u"<![X y><a/>", "a/", {"cdata_section_syntax"}},
        ParseCase{"Doctype", u"<!DOCTYPE a [<!ENTITY e 'x>'> %p; <!-- ] -->]><a/>", "a/", {}},
        ParseCase{"BadDoctype", u"<!DOCTYPE a [ junk ]><a/>", "a/", {"doctype_tag_syntax"}},
        ParseCase{"Exclamation", u"<!X><a/>", "a/", {"exclamation_tag_syntax"}},
        ParseCase{"UnterminatedStartTag",
                  u"<a><b x=\"1>",
                  "a!",
                  {"unterminated_tag_syntax", "unended_start_tag"}},
        ParseCase{"UnterminatedEndTag",
                  u"<a></a",
                  "a!",
                  {"unterminated_tag_syntax", "unended_start_tag"}},
        ParseCase{"UnterminatedComment", u"<a/><!-- x", "a/", {"unterminated_tag_syntax"}},
        ParseCase{"UnterminatedPi", u"<a/><?x", "a/", {"unterminated_tag_syntax"}},
        ParseCase{"LoneLt", u"<a/><", "a/", {"unterminated_tag_syntax"}},
        ParseCase{"UnterminatedUnknown",
                  u"<a/><5 x",
                  "a/",
                  {"first_tag_syntax", "unterminated_tag_syntax"}}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST(XmlDocumentTest, UnendedElementIsOnlyItsStartTag) {
    XmlDocument doc;
    doc.loadText(u"<a><b></a>");
    ASSERT_TRUE(doc.seekElement(u"a"));
    const auto& a = doc.element(doc.currentElement());
    // a covers all ten units of "<a><b></a>", and its end tag "</a>" is four units.
    EXPECT_EQ(a.length, 10u);
    EXPECT_EQ(a.endTagLength, 4u);
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.seekElement(u"b"));
    const auto& b = doc.element(doc.currentElement());
    // b is unended, so its length is only the three units of "<b>", the same as its start tag.
    EXPECT_EQ(b.length, 3u);
    EXPECT_EQ(b.length, b.startTagLength);
    EXPECT_TRUE(b.flags & XmlDocument::kUnended);
}

TEST(XmlDocumentTest, LogNamesTheKindOfAnUnterminatedNode) {
    XmlDocument doc;
    doc.loadText(u"<a/><!-- x");
    // The log record for an unterminated node says what kind it was, and a lone end tag's record
    // carries its tag name.
    EXPECT_NE(doc.result().find(u"type=\"comment\""), std::u16string::npos);
    doc.loadText(u"</x><a/>");
    EXPECT_NE(doc.result().find(u"<lone_end_tag tagname=\"x\""), std::u16string::npos);
}

TEST(XmlDocumentTest, ResultLogStopsGrowingNearAThousandCharacters) {
    // 5000 lone end tags would each add a record; the log must stop near a thousand units instead
    // of holding them all.
    std::u16string text;
    for (int i = 0; i < 5000; ++i)
        text += u"</x>";
    XmlDocument doc;
    doc.loadText(text);
    EXPECT_GT(doc.result().size(), 900u);
    EXPECT_LT(doc.result().size(), 1100u);
}

TEST(XmlDocumentTest, HostileNestingAndLoneTagsParseWithoutRecursionOrRescans) {
    // Deep nesting, then a flood of end tags that match nothing open: both must stay
    // cheap (a quadratic parser would take minutes here).
    const int depth = 200000;
    std::u16string text;
    // depth * 10 covers both loops: at most six units per start tag ("<List>") plus four per end
    // tag ("</y>").
    text.reserve(depth * 10);
    for (int i = 0; i < depth; ++i)
        text += i % 2 ? u"<x>" : u"<List>";
    for (int i = 0; i < depth; ++i)
        text += u"</y>";
    XmlDocument doc;
    doc.loadText(text);
    // One record per start tag, plus record 0 for the document level.
    EXPECT_EQ(doc.elementCount(), std::size_t(depth) + 1);
    // Everything was flattened into the document level by the unended rule.
    int n = 0;
    // All depth elements are top-level siblings, so none of them stayed nested.
    for (int c = doc.element(0).firstChild; c; c = doc.element(c).next)
        ++n;
    EXPECT_EQ(n, depth);
}

TEST(XmlDocumentTest, LoadTextRefusesWhileAFileModeFlagIsSet) {
    // With kReadFile set, loadText fails and leaves the text empty; clearing the flags with
    // setFlags(0) lets the same call succeed.
    XmlDocument doc(XmlDocument::kReadFile);
    EXPECT_FALSE(doc.loadText(u"<a/>"));
    EXPECT_EQ(doc.text(), u"");
    doc.setFlags(0);
    EXPECT_TRUE(doc.loadText(u"<a/>"));
}

// --- navigation --------------------------------------------------------------------------

TEST(XmlDocumentTest, SeekIsCaseSensitiveAndStaysOnItsLevel) {
    // Right after loading, the current level is the document level and nothing is current, so a
    // seek looks only at top-level elements.
    XmlDocument doc;
    doc.loadText(u"<r><b/><c><B/></c></r>");
    EXPECT_FALSE(doc.seekElement(u"b")); // only r is at the top
    ASSERT_TRUE(doc.seekElement(u"r"));
    ASSERT_TRUE(doc.descend());
    EXPECT_FALSE(doc.seekElement(u"B")); // "b" is not "B", and c's child is deeper
    // Entering r left nothing current, and the failed seek did not change that.
    EXPECT_EQ(doc.currentElement(), 0);  // a failed search moves nothing
    EXPECT_TRUE(doc.seekElement(u"b"));
    EXPECT_TRUE(doc.seekElement(u"c"));
    // After c there is no later sibling named b, and the earlier b is not searched again.
    EXPECT_FALSE(doc.seekElement(u"b")); // searches continue after the current element
    EXPECT_EQ(doc.tagName(), u"c");
}

// Ascending makes the outer A current again, so the next seek starts after it and skips the inner
// A, finding n="2".
TEST(XmlDocumentTest, AscendThenSeekContinuesAfterTheElementLeft) {
    XmlDocument doc;
    doc.loadText(u"<r><A n=\"1\"><A n=\"inner\"/></A><A n=\"2\"/></r>");
    ASSERT_TRUE(doc.seekElement(u"r"));
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.seekElement(u"A"));
    EXPECT_EQ(doc.readAttribute(u"n"), u"1");
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.ascend());
    EXPECT_EQ(doc.readAttribute(u"n"), u"1");
    ASSERT_TRUE(doc.seekElement(u"A"));
    EXPECT_EQ(doc.readAttribute(u"n"), u"2");
}

// descend needs a current element to enter, and ascend needs a level above the current one.
TEST(XmlDocumentTest, DescendAndAscendNeedSomethingToEnterOrLeave) {
    XmlDocument doc;
    doc.loadText(u"<a><b/><c/></a>");
    EXPECT_FALSE(doc.descend()); // nothing current
    EXPECT_FALSE(doc.ascend());  // already at the document level
    ASSERT_TRUE(doc.seekElement(u"a"));
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.seekElement(u"b"));
    ASSERT_TRUE(doc.ascend());
    // After ascending, the child remembered is b, which is a's first child.
    EXPECT_EQ(doc.childElement(), doc.element(doc.currentElement()).firstChild);
    // Entering again returns to the remembered child.
    ASSERT_TRUE(doc.descend());
    EXPECT_EQ(doc.tagName(), u"b");
    doc.rewind();
    // rewind resets parent, current and child together; the sum is zero only because all three are
    // 0.
    EXPECT_EQ(doc.parentElement() + doc.currentElement() + doc.childElement(), 0);
}

// --- attributes --------------------------------------------------------------------------

TEST(XmlDocumentTest, AttributeTextsSurviveEscaping) {
    // Values with markup characters, a pair from beyond the basic plane, a literal "&amp;", an
    // empty value and surrounding spaces must each read back unchanged, both from the same
    // document and from a fresh parse of its text.
    const std::u16string values[] = {
        u"<30 ms>",         u"Ctrl&Caps Exchange",
        u"say \"hi\" it's", u"\u4e2d\u6587 \U0001F600",
        u"&amp; literally", u"",
        u"  spaced  ",
    };
    for (const auto& v : values) {
        XmlDocument doc;
        doc.loadText(u"<x/>\r\n");
        ASSERT_TRUE(doc.seekElement(u"x"));
        ASSERT_TRUE(doc.writeAttribute(u"t1", v));
        EXPECT_EQ(doc.readAttribute(u"t1"), v) << narrow(v);
        XmlDocument again;
        again.loadText(doc.text());
        ASSERT_TRUE(again.seekElement(u"x"));
        EXPECT_EQ(again.readAttribute(u"t1"), v) << narrow(v);
    }
    XmlDocument doc;
    doc.loadText(u"<x/>");
    doc.seekElement(u"x");
    doc.writeAttribute(u"t1", u"<\"&'>");
    // Each of the five markup characters is written as its named reference.
    EXPECT_EQ(doc.text(), u"<x t1=\"&lt;&quot;&amp;&apos;&gt;\"/>");
}

TEST(XmlDocumentTest, UnescapeUndoesReferencesAndKeepsStrayAmpersands) {
    // The five XML names are matched ignoring case ("&AMP;", "&Lt;"). For Agrave, the exact forms
    // keep their case, and the all-capital "&AGRAVE;" gives the small letter. Decimal and hex (x
    // or X) references are decoded. Empty, zero, surrogate, out-of-range and overflowing numbers,
    // a missing semicolon and unknown names stay as written. In "&&lt;", the first '&' is stray
    // and kept.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"&lt;&gt;&amp;&quot;&apos;", u"<>&\"'"},
        {u"&#65;&#x42;&#X43;", u"ABC"},
        {u"&#128512;", u"\U0001F600"},
        {u"&AMP;&Lt;", u"&<"},
        {u"&Agrave;&agrave;&AGRAVE;", u"\u00c0\u00e0\u00e0"},
        {u"&nbsp;&euro;&thetasym;", u"\u00a0\u20ac\u03d1"},
        {u"a & b", u"a & b"},
        {u"&lt", u"&lt"},
        {u"&bogus;", u"&bogus;"},
        {u"&abcdefghij;", u"&abcdefghij;"},
        {u"&#;&#x;&#0;&#xD800;&#x110000;&#99999999999;",
         u"&#;&#x;&#0;&#xD800;&#x110000;&#99999999999;"},
        {u"&&lt;", u"&<"},
        {u"&", u"&"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(XmlDocument::unescape(in), out) << narrow(in);
}

TEST(XmlDocumentTest, ReadAttributeTakesEveryQuotingStyle) {
    XmlDocument doc;
    // The attributes cover spaces around '=', single quotes, double quotes, an unquoted value, a
    // bare name, '>' inside quotes, and names where one is a prefix of another.
    doc.loadText(u"<a one = '1' two=\"2\" three=3 flag four=\"x>y\" t1=\"\" t=\"short\"/>");
    ASSERT_TRUE(doc.seekElement(u"a"));
    EXPECT_EQ(doc.readAttribute(u"one"), u"1");
    EXPECT_EQ(doc.readAttribute(u"two"), u"2");
    EXPECT_EQ(doc.readAttribute(u"three"), u"3");
    EXPECT_EQ(doc.readAttribute(u"four"), u"x>y");
    // A name without "=" reads as empty, the same as a missing attribute.
    EXPECT_EQ(doc.readAttribute(u"flag"), u"");
    EXPECT_EQ(doc.readAttribute(u"t"), u"short"); // a whole name, not a prefix of t1
    EXPECT_EQ(doc.readAttribute(u"missing"), u"");
    // Quotes pair up the same way wherever they stand, as when the tag's end was found.
    doc.loadText(u"<a t1=pr\"x ID=1\" ID=\"5\"/>");
    // The unquoted value "pr..." runs on through the quoted part, so "ID=1" lies inside t1's value
    // and the only real ID is the later one, 5.
    ASSERT_TRUE(doc.seekElement(u"a"));
    EXPECT_EQ(doc.readAttribute(u"ID"), u"5");
    EXPECT_EQ(doc.readAttribute(u"t1"), u"pr\"x ID=1\"");
    // An unquoted value must follow "=" directly.
    doc.loadText(u"<a x= y=\"2\"/>");
    ASSERT_TRUE(doc.seekElement(u"a"));
    // "x=" followed by a space has an empty value, so "y" is read as its own attribute, not as x's
    // value.
    EXPECT_EQ(doc.readAttribute(u"x"), u"");
    EXPECT_EQ(doc.readAttribute(u"y"), u"2");
    ASSERT_TRUE(doc.writeAttribute(u"x", u"1"));
    // Writing x replaces the bare "x=" with x="1" and keeps the space before y.
    EXPECT_EQ(doc.text(), u"<a x=\"1\" y=\"2\"/>");
    doc.rewind();
    // After rewind nothing is current: a read gives empty and a write fails.
    EXPECT_EQ(doc.readAttribute(u"one"), u"");
    EXPECT_FALSE(doc.writeAttribute(u"one", u"x"));
}

TEST(XmlDocumentTest, NumbersReadAsTheirTextsRead) {
    // One to nine plain digits are read from the text itself; every other value reaches the
    // parser as readAttribute gives it.
    static std::u16string handed;
    static bool parsed;
    // It returns -7, so a result of -7 shows that the parser gave the value, and any other result
    // shows that the digits were read directly.
    auto parse = [](std::u16string_view text) {
        handed = text;
        parsed = true;
        return -7;
    };
    const struct {
        const char16_t* attribute;
        int expected;
    } cases[] = {
        {u"v='0'", 0},
        {u"v=\"42\"", 42},
        {u"v=\"007\"", 7},
        {u"v=\"999999999\"", 999999999},
        {u"v=\"1234567890\"", -7},
        {u"v=\"\"", -7},
        {u"v=\" 5\"", -7},
        {u"v=\"&#53;\"", -7},
        {u"v=\"5&amp;\"", -7},
        {u"v=\"-3\"", -7},
        {u"v=3", -7},
        {u"v=\"\u0663\"", -7},
        {u"v", -7},
        {u"w=\"1\"", -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.attribute,
                                    c.attribute + std::char_traits<char16_t>::length(c.attribute)));
        XmlDocument doc;
        // A second attribute z follows v, so reads of v and z can be checked in either order.
        doc.loadText(u"<a " + std::u16string(c.attribute) + u" z=\"1\"/>");
        ASSERT_TRUE(doc.seekElement(u"a"));
        handed = u"unset";
        parsed = false;
        EXPECT_EQ(doc.readAttributeNumber(u"v", parse), c.expected);
        // The parser runs exactly when the value is not one to nine plain ASCII digits. That
        // includes ten digits, an empty value, a space, references, a sign, an unquoted value, a
        // non-ASCII digit, a bare name and a missing v.
        EXPECT_EQ(parsed, c.expected == -7);
        if (parsed) // the same text, read after the number as before it
            EXPECT_EQ(handed, doc.readAttribute(u"v"));
        // In order and out of order the reads agree.
        EXPECT_EQ(doc.readAttributeNumber(u"z", parse), 1);
        EXPECT_EQ(doc.readAttributeNumber(u"v", parse), c.expected);
    }
}

TEST(XmlDocumentTest, WriteAttributeReplacesInPlaceAndKeepsTheIndexRight) {
    XmlDocument doc;
    doc.loadText(u"<r>\r\n<a v='1' w=\"2\"><k/></a>\r\n<b v=\"2\"/>\r\n</r>\r\n");
    ASSERT_TRUE(doc.seekElement(u"r"));
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.seekElement(u"a"));
    // The longer value shifts every offset after it; expectSameIndexAsReparse then checks that k,
    // b and r were moved to match.
    ASSERT_TRUE(doc.writeAttribute(u"v", u"a much longer value"));
    ASSERT_TRUE(doc.writeAttribute(u"w", u""));
    ASSERT_TRUE(doc.writeAttribute(u"new", 42));
    // The single-quoted v is rewritten with double quotes, and the new attribute goes at the end
    // of the start tag, before '>'.
    EXPECT_EQ(doc.text(), u"<r>\r\n<a v=\"a much longer value\" w=\"\" new=\"42\"><k/></a>\r\n"
                          u"<b v=\"2\"/>\r\n</r>\r\n");
    expectSameIndexAsReparse(doc);
    ASSERT_TRUE(doc.seekElement(u"b"));
    EXPECT_EQ(doc.readAttribute(u"v"), u"2");
    // Editing a later element must also keep the index equal to a reparse.
    ASSERT_TRUE(doc.writeAttribute(u"v", u"3"));
    expectSameIndexAsReparse(doc);
}

// --- appending ---------------------------------------------------------------------------

TEST(XmlDocumentTest, AppendingWritesOneElementPerLineWithoutIndentation) {
    // One key of a profile, built the way the profile writer builds it.
    XmlDocument doc;
    // The text holds only the declaration, so the first append goes at the document level, at the
    // end of the text.
    doc.loadText(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // Appends a List at the current level and writes seven number attributes to it, leaving List
    // current.
    auto list = [&] {
        doc.appendElement(u"List");
        for (auto [n, v] : {std::pair{u"SizeOfView", 6},
                            {u"ViewStartAt", 0},
                            {u"CursorPos", 0},
                            {u"Cycles", 1},
                            {u"IsAutoInterval", 0},
                            {u"Delay", 30},
                            {u"PlayMode", 0}})
            doc.writeAttribute(n, v);
    };
    ASSERT_TRUE(doc.appendElement(u"KEY"));
    doc.writeAttribute(u"ID", 5);
    doc.writeAttribute(u"Level", 0);
    doc.writeAttribute(u"Mode", 2);
    doc.writeAttribute(u"HWCode", 5);
    // The element just appended is entered while it has no children, so the next append goes
    // inside it.
    doc.descend();
    doc.appendElement(u"ComboKey");
    doc.descend();
    // The List holding the two x elements is entered so that they become its children.
    list();
    doc.descend();
    for (int i = 0; i < 2; ++i) {
        doc.appendElement(u"x");
        doc.writeAttribute(u"ID", i);
        doc.writeAttribute(u"t1", i ? u"C" : u"LCTRL");
        doc.descend();
        list();
        doc.ascend();
    }
    // These three ascents go back up past List and ComboKey to KEY's level.
    doc.ascend();
    doc.ascend();
    doc.ascend();
    const std::u16string attrs =
        u"SizeOfView=\"6\" ViewStartAt=\"0\" CursorPos=\"0\" Cycles=\"1\" IsAutoInterval=\"0\" "
        u"Delay=\"30\" PlayMode=\"0\"";
    // Each element is on its own CRLF-ended line with no indentation. Elements that got children
    // have separate end tags, and the others stay empty ("<List .../>").
    EXPECT_EQ(doc.text(), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          u"<KEY ID=\"5\" Level=\"0\" Mode=\"2\" HWCode=\"5\">\r\n"
                          u"<ComboKey>\r\n"
                          u"<List " +
                              attrs +
                              u">\r\n"
                              u"<x ID=\"0\" t1=\"LCTRL\">\r\n"
                              u"<List " +
                              attrs +
                              u"/>\r\n"
                              u"</x>\r\n"
                              u"<x ID=\"1\" t1=\"C\">\r\n"
                              u"<List " +
                              attrs +
                              u"/>\r\n"
                              u"</x>\r\n"
                              u"</List>\r\n"
                              u"</ComboKey>\r\n"
                              u"</KEY>\r\n");
    expectSameIndexAsReparse(doc);
}

// The appends here go into text that was parsed, not built, so every later offset has to shift.
TEST(XmlDocumentTest, AppendingInsideAParsedDocumentKeepsTheIndexRight) {
    XmlDocument doc;
    doc.loadText(u"<r>\r\n<a/>\r\n<c><d/></c>\r\n</r>\r\n<s/>\r\n");
    ASSERT_TRUE(doc.seekElement(u"r"));
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.seekElement(u"a"));
    // Appending with a current element inserts right after it, on a new line.
    ASSERT_TRUE(doc.appendElement(u"b")); // between a and c
    ASSERT_TRUE(doc.writeAttribute(u"k", u"v"));
    expectSameIndexAsReparse(doc);
    ASSERT_TRUE(doc.seekElement(u"c"));
    ASSERT_TRUE(doc.descend());
    // With nothing current inside c, the new element goes after c's last child: "<d/><e/>"
    // followed by a line break before "</c>".
    ASSERT_TRUE(doc.appendElement(u"e")); // at the end of c's content, after d
    expectSameIndexAsReparse(doc);
    ASSERT_TRUE(doc.ascend());
    ASSERT_TRUE(doc.ascend());
    ASSERT_TRUE(doc.seekElement(u"s"));
    ASSERT_TRUE(doc.descend());
    // s was empty ("<s/>"), so it is turned into start and end tags around the new child.
    ASSERT_TRUE(doc.appendElement(u"t")); // splits the empty s
    EXPECT_EQ(doc.text(), u"<r>\r\n<a/>\r\n<b k=\"v\"/>\r\n<c><d/><e/>\r\n</c>\r\n</r>\r\n"
                          u"<s>\r\n<t/>\r\n</s>\r\n");
    expectSameIndexAsReparse(doc);
    doc.rewind();
    // At the document level with nothing current, the new element goes at the end of the text.
    ASSERT_TRUE(doc.appendElement(u"u")); // document level: the end of the text
    EXPECT_EQ(doc.text().substr(doc.text().size() - 6), u"<u/>\r\n");
    expectSameIndexAsReparse(doc);
}

// --- the engine's own storage -------------------------------------------------------------

// End tags that match nothing, or something further out, while names are opened again.
INSTANTIATE_TEST_SUITE_P(
    StrayEndTags, ParseTest,
    testing::Values(ParseCase{"InnerNameClosedBeforeTheOuter",
                              u"</z><a><b><a></b></a></a>",
                              "a(b(a!))",
                              {"lone_end_tag", "unended_start_tag", "lone_end_tag"}},
                    ParseCase{"NamesClosedAsUnendedAreOpenNoLonger",
                              u"<a><b><c></z></a></c></b>",
                              "a(b! c!)",
                              {"lone_end_tag", "unended_start_tag", "unended_start_tag",
                               "lone_end_tag", "lone_end_tag"}},
                    ParseCase{"ReopenedAfterClosing",
                              u"</z><a></a><a><b></a>",
                              "a a(b!)",
                              {"lone_end_tag", "unended_start_tag", "root_has_sibling"}},
                    ParseCase{"IgnoreCaseMatchesFurtherOut",
                              u"</z><A><b></a>",
                              "A(b!)",
                              {"lone_end_tag", "unended_start_tag"},
                              XmlDocument::kIgnoreCase}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST(XmlDocumentTest, RecordsCountUtf16UnitsOfTextWithAnyCharacters) {
    // Names, attributes and text of one, two, three and four bytes in UTF-8.
    XmlDocument doc;
    // é and 中 take one UTF-16 unit each and 😀 takes two. The outer start tag has 13 units: '<',
    // three for the name, a space, 'v', '=', two quotes, 中, two for 😀 and '>'. The inner element
    // starts at 13 + 2 = 15 and spans 11 units. The end tag "</été>" is six units.
    const std::u16string text = u"<\u00e9t\u00e9 v=\"\u4e2d\U0001F600\">\U0001F600"
                                u"<x t1=\"\u00e9\"/>\u4e2d</\u00e9t\u00e9>";
    doc.loadText(text);
    ASSERT_EQ(doc.text(), text);
    ASSERT_EQ(doc.elementCount(), 3u);
    const auto& outer = doc.element(1);
    EXPECT_EQ(outer.start, 0u);
    EXPECT_EQ(outer.nameLength, 3u);
    EXPECT_EQ(outer.startTagLength, 13u);
    EXPECT_EQ(outer.length, text.size());
    EXPECT_EQ(outer.endTagLength, 6u);
    const auto& inner = doc.element(2);
    EXPECT_EQ(inner.start, 15u);
    EXPECT_EQ(inner.length, 11u);
    EXPECT_EQ(doc.elementName(2), u"x");
    ASSERT_TRUE(doc.seekElement(u"\u00e9t\u00e9"));
    EXPECT_EQ(doc.readAttribute(u"v"), u"\u4e2d\U0001F600");
    ASSERT_TRUE(doc.descend());
    ASSERT_TRUE(doc.seekElement(u"x"));
    // The attribute name 中 and its value from beyond the basic plane must also round-trip through
    // a write while the index still matches a reparse.
    ASSERT_TRUE(doc.writeAttribute(u"\u4e2d", u"\U0001F600"));
    EXPECT_EQ(doc.readAttribute(u"\u4e2d"), u"\U0001F600");
    expectSameIndexAsReparse(doc);
}

TEST(XmlDocumentTest, AttributeReadsAgreeWithAFreshDocumentThroughEdits) {
    // Tags of the same text (read once, shared), a tag of more attributes than are kept at
    // once, repeated names, and edits between the reads.
    std::u16string many = u"<m";
    // Builds a tag with twenty attributes named aa to at, with the values 0 to 9 twice, then ab a
    // second time.
    for (int i = 0; i < 20; ++i)
        many += u" a" + std::u16string(1, char16_t(u'a' + i)) + u"=\"" + char16_t(u'0' + i % 10) +
                u"\"";
    many += u" ab=\"again\"/>\r\n";
    const std::u16string list = u"<List SizeOfView=\"9\" Delay=\"30\" ID=\"1\" ID=\"2\"/>\r\n";
    XmlDocument doc;
    doc.loadText(u"<r>\r\n" + list + list + many + list + u"</r>\r\n");
    const char16_t* names[] = {u"Delay", u"ID", u"SizeOfView", u"aa", u"ab", u"at", u"none"};
    // Reads the same seven names from the four elements in order, so results from the edited
    // document and from a fresh parse can be compared element by element.
    auto readAll = [&](XmlDocument& d, std::vector<std::u16string>& out) {
        d.rewind();
        d.seekElement(u"r");
        d.descend();
        for (const char16_t* tag : {u"List", u"List", u"m", u"List"}) {
            ASSERT_TRUE(d.seekElement(tag));
            for (const char16_t* n : names)
                out.push_back(d.readAttribute(n));
        }
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<std::u16string> ours, fresh;
        readAll(doc, ours);
        XmlDocument again;
        again.loadText(doc.text());
        readAll(again, fresh);
        EXPECT_EQ(ours, fresh) << "round " << round;
        // With duplicate IDs a read gives the first one, and a write changes only the first one.
        EXPECT_EQ(ours[1], round == 0 ? u"1" : u"changed"); // the first of two IDs
        // Change the last list (read last, through a tag of the same text), the first two
        // and the long tag, then read everything again.
        ASSERT_TRUE(doc.writeAttribute(u"Delay", u"last"));
        doc.rewind();
        doc.seekElement(u"r");
        doc.descend();
        doc.seekElement(u"List");
        ASSERT_TRUE(doc.writeAttribute(u"ID", u"changed"));
        doc.seekElement(u"List");
        // New is appended after the existing attributes. Delay grows in place, which shifts
        // everything after it, including m and the last List.
        ASSERT_TRUE(doc.writeAttribute(u"New", round));
        ASSERT_TRUE(doc.writeAttribute(u"Delay", u"much longer than before"));
        doc.seekElement(u"m");
        ASSERT_TRUE(doc.writeAttribute(u"at", u"x"));
        ASSERT_TRUE(doc.writeAttribute(u"extra", u"y"));
        expectSameIndexAsReparse(doc);
        if (round == 0) {
            // After the first round, only the first ID of the first List changed, and the second
            // List gained the longer Delay and New="0" at the end.
            const std::u16string expected =
                u"<List SizeOfView=\"9\" Delay=\"30\" ID=\"changed\" ID=\"2\"/>\r\n"
                u"<List SizeOfView=\"9\" Delay=\"much longer than before\" ID=\"1\" ID=\"2\" "
                u"New=\"0\"/>\r\n<m";
            EXPECT_NE(doc.text().find(expected), std::u16string::npos) << narrow(doc.text());
            EXPECT_NE(doc.text().find(u"<List SizeOfView=\"9\" Delay=\"last\" ID=\"1\" ID=\"2\"/>"
                                      u"\r\n</r>"),
                      std::u16string::npos);
        }
    }
}

TEST(XmlDocumentTest, AttributeNamesThatWouldNotReadBackAreRefused) {
    XmlDocument doc;
    doc.loadText(u"<a/>");
    ASSERT_TRUE(doc.seekElement(u"a"));
    // Each of these names is empty or holds a space, '=', '/', '>' or a quote; a write with any of
    // them fails and leaves the text as it was.
    for (const char16_t* name : {u"", u"a b", u"a=b", u"a/b", u"a>b", u"a\"b", u"a'b"})
        EXPECT_FALSE(doc.writeAttribute(name, u"v")) << narrow(name);
    EXPECT_EQ(doc.text(), u"<a/>");
}

} // namespace
