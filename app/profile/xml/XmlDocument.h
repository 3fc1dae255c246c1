#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The program's own small XML document engine: one UTF-16 text, an index of the elements
// found in it and a current position. It is tolerant: malformed input never stops parsing,
// problems become records in a result log that nobody has to look at.
//
// Navigation works level by level: seekElement() looks among the children of the element
// being visited, descend() enters the current element, ascend() leaves it again so that the
// next seekElement() continues after the element that was left.
//
// Appending is cheap when it happens where a writer naturally writes: after the element
// last appended or at the end of the innermost open element. Only the closing tags that
// follow the insertion point move, so building a document from start to end stays linear.
//
// Inside, the text is kept in UTF-8 and each element costs eight bytes of index, so a
// document takes little more memory than its file whatever the file holds. The UTF-16
// text and the full element records are made only when a caller asks for them.
class XmlDocument {
public:
    // Document flags.
    enum : int {
        kBomUtf16LE = 0x01,
        kBomUtf8 = 0x04,
        kIgnoreCase = 0x08, // tag-name comparisons ignore ASCII case
        kReadFile = 0x10,
        kWriteFile = 0x20,
        kAppendFile = 0x40,
        kBomUtf16BE = 0x80,
    };
    static constexpr int kBomFlags = kBomUtf16LE | kBomUtf8 | kBomUtf16BE;
    static constexpr int kFileModeFlags = kReadFile | kWriteFile | kAppendFile;

    // Element record flags (of the records element() gives).
    enum : std::uint32_t {
        kEmptyElement = 0x1, // start tag closed by "/>"
        kUnended = 0x2,      // no end tag was found; the element is only its start tag
    };

    // One element of the index as element() gives it. Offsets and lengths count UTF-16
    // units of text(). Record 0 stands for the document itself. prev of a first child
    // points to the last child of the same parent.
    struct Element {
        std::uint32_t start = 0;          // offset of the start tag's "<"
        std::uint32_t length = 0;         // start tag to the end of the end tag
        std::uint32_t startTagLength = 0; // "<" to ">" of the start tag
        std::uint32_t endTagLength = 0;   // 0 for empty and unended elements
        std::uint32_t nameLength = 0;     // tag name, which starts at start + 1
        std::uint32_t flags = 0;
        std::int32_t parent = 0;
        std::int32_t firstChild = 0;
        std::int32_t next = 0;
        std::int32_t prev = 0;
    };

    // Longest text that is indexed, in bytes of its UTF-8 form; offsets are 31-bit. Anything
    // beyond is not parsed and a "truncation_error" is recorded.
    static constexpr std::size_t kMaxTextLength = 0x7FFFFFF0;
    // Largest file loadFile() reads. The largest profile the editor can make holds a
    // 1600-item macro on every key of both layers (about 48 MB), plus libraries that only
    // the user limits (about 0.22 MB for every 1600-item library macro): this leaves room for
    // the keys and a thousand such library entries. A document takes little more than its
    // file, and loading a profile at most about four times the file, so the limit also keeps
    // a load of any file near 1 GB at most.
    static constexpr std::uintmax_t kMaxFileSize = std::uintmax_t(256) << 20;
    // The result log takes no further record once it is longer than this.
    static constexpr std::size_t kResultLimit = 999;

    XmlDocument();
    explicit XmlDocument(int flags);

    // Replaces the text, empties the result log, parses and resets the position.
    // Does nothing and returns false while a file-mode flag is set.
    bool loadText(const std::u16string& text = {});
    bool loadText(std::u16string&& text);

    // Room for a document that is about to be built by appending, so that a large one
    // does not grow by repeated copying.
    void reserve(std::size_t textLength, std::size_t elementCount);

    // Back to the document level, before its first element.
    void rewind();
    // Makes the next element named name at the current level current (after the current
    // one, or from the first child when there is no current one). Deeper levels are not
    // searched. False, with the position unchanged, when there is none.
    bool seekElement(std::u16string_view name);
    // Enters the current element: its children are visited next.
    bool descend();
    // Leaves the element being visited; it becomes current again.
    bool ascend();

    // Unescaped value of the current element's attribute; empty when there is none.
    std::u16string readAttribute(std::u16string_view name) const;
    // The same attribute read as a number: a value of one to nine plain decimal digits is
    // read straight from the document's text; any other value (and none) is handed to parse
    // as readAttribute would give it.
    int readAttributeNumber(std::u16string_view name, int (*parse)(std::u16string_view)) const;
    // Sets or adds an attribute of the current element; false without a current element.
    bool writeAttribute(std::u16string_view name, std::u16string_view value);
    bool writeAttribute(std::u16string_view name, long long value);
    // Appends the empty element "<name/>" and a line break after the current element (or at
    // the end of the element being visited) and makes it current. The name is not checked.
    bool appendElement(std::u16string_view name);

    // Reads and decodes a whole file: byte-order mark, declared encoding, UTF-8 test, the
    // ANSI code page otherwise. flags receive the byte-order-mark flag found; result
    // receives the log of what happened.
    static bool loadFile(const std::filesystem::path& path, std::u16string& text, int& flags,
                         std::u16string& result);
    // Encodes text in the encoding it declares (UTF-8 when none) and writes it. An existing
    // file is replaced only once the new contents are completely on disk, so a failed save
    // never destroys it. With kAppendFile the text is appended to the file instead. A byte-
    // order mark is written only when flags ask for one.
    static bool saveFile(const std::filesystem::path& path, const std::u16string& text, int& flags,
                         std::u16string& result);

    // Reads, decodes and parses a whole file into this document: loadFile followed by
    // loadText, without a UTF-16 copy of the text in between. flags() receive the byte-
    // order-mark flag found; the result log holds the file's records, then the parser's.
    // Like loadText, refused while a file-mode flag is set.
    bool loadFile(const std::filesystem::path& path);
    // Writes the document's text to path as saveFile does (flags() ask for a byte-order
    // mark or for appending), without a UTF-16 copy of the text. The result log is that
    // of the write.
    bool saveFile(const std::filesystem::path& path);

    // The text in UTF-16 (made on the first call after a change).
    const std::u16string& text() const;
    // Hands the text over; the document is empty afterwards.
    std::u16string releaseText();
    const std::u16string& result() const { return result_; }
    int flags() const { return flags_; }
    void setFlags(int flags) { flags_ = flags; }

    // Position and index, for callers that need to look closer.
    int parentElement() const { return parent_; }
    int currentElement() const { return current_; }
    int childElement() const { return child_; }
    // Node kind of the current position: 1 for an element, 0 for none.
    int currentNodeKind() const { return current_ ? 1 : 0; }
    std::size_t elementCount() const { return nodes_.size(); }
    const Element& element(int index) const;
    std::u16string_view elementName(int index) const;
    // Tag name of the current element; empty when there is none.
    std::u16string_view tagName() const;
    // The flags of an element's record (kEmptyElement, kUnended) without making the full
    // records.
    std::uint32_t elementFlags(int index) const;
    // The text as the document keeps it: UTF-8, a caller's lone surrogates as three-byte
    // sequences.
    std::string_view utf8Text() const { return buf_; }
    // Where an element's start tag begins in utf8Text().
    std::size_t elementOffset(int index) const { return startOf(index); }
    // The UTF-16 form of a piece of utf8Text().
    static std::u16string utf16(std::string_view piece);
    // The elements at the top level, in order, without making the full records: the first
    // one, and the one after a given one; 0 when there is none.
    int firstTopElement() const { return firstChildOf(0); }
    int nextTopElement(int index) const { return nextSiblingOf(index, 0); }
    // Number of elements at the level being visited, for callers that size their storage
    // before reading them.
    std::size_t childCount() const;
    // Bytes the document holds for its text and index.
    std::size_t memoryUse() const;

    static std::u16string escapeAttribute(std::u16string_view value);
    static std::u16string escapeContent(std::u16string_view value);
    // Undoes decimal, hexadecimal and named (XML and HTML 4) character references; an
    // ampersand that starts none of them stays as it is.
    static std::u16string unescape(std::u16string_view value);

    // The ANSI code page used for undeclared text that is not UTF-8: the locale's character
    // set when it is neither UTF-8 nor plain ASCII, GB18030 (a superset of the Chinese
    // Windows page 936) otherwise.
    static std::string ansiCodePage();
    // Maps a declared encoding name to an iconv name; empty when it is not known.
    static std::string codePageForName(std::u16string_view name);

private:
    // One element: where its start tag begins and the offset below which its descendants
    // begin (the start of its end tag, or the end of an element that has none), both byte
    // offsets into buf_, with a flag bit each. Elements are kept in document order, so an
    // element's descendants are the records right after it, up to the first one that begins
    // at or after its limit. Record 0 is the document; its limit is the indexed length.
    struct Node {
        std::uint32_t a = 0; // start | kUnendedBit
        // limit | kEndTagBit; while parsing an open element, parent | both bits
        std::uint32_t b = 0;
    };
    static constexpr std::uint32_t kUnendedBit = 0x80000000u; // in a: no end tag was found
    static constexpr std::uint32_t kEndTagBit = 0x80000000u;  // in b: limit is the end tag
    static constexpr std::uint32_t kOffsetMask = 0x7FFFFFFFu;

    // Where an attribute lies in a start tag: its name, and its value with the quotes (an
    // attribute written without "=" has no value). Byte offsets.
    struct AttributeSpan {
        std::uint32_t nameStart = 0;
        std::uint32_t nameEnd = 0;
        std::uint32_t valueStart = 0;
        std::uint32_t valueEnd = 0;
        bool hasValue = false;
        bool quoted = false;
    };
    // The attributes of the start tag last looked at, read in one go, so that reading or
    // writing several attributes of one element scans its tag once. Searches start after the
    // attribute found last, which is where a reader that goes through the attributes in order
    // looks next. Two tags are kept, the last two looked at, and an element whose start tag
    // is the same text as a kept one (as most list tags of a profile are) takes its spans
    // over without reading them again.
    struct AttributeCache {
        static constexpr int kSpans = 16;
        std::int32_t record = -1; // -1: nothing cached
        std::uint32_t start = 0;  // of the start tag
        std::uint32_t end = 0;    // where the attributes end (the "/" of "/>", or the ">")
        bool empty = false;       // the tag ends with "/>"
        bool overflow = false;    // too many to cache: every search reads the whole tag, and
                                  // end only bounds it (toGt: it ends at a ">" before)
        bool toGt = false;
        bool clean = true;    // every cached value is quoted: an added one cannot merge
        bool distinct = true; // no two cached attributes share a name
        int count = 0;
        int next = 0; // where the next search begins
        AttributeSpan spans[kSpans];
    };

    void parse();
    void noteSyntax(const char* event, const char16_t* type, std::size_t offset,
                    std::size_t offset2);
    // Drops the UTF-16 text and the full records made for callers (not the attributes).
    void invalidate();

    std::uint32_t startOf(std::int32_t r) const { return nodes_[std::size_t(r)].a & kOffsetMask; }
    std::uint32_t limitOf(std::int32_t r) const { return nodes_[std::size_t(r)].b & kOffsetMask; }
    bool hasEndTag(std::int32_t r) const { return nodes_[std::size_t(r)].b & kEndTagBit; }
    bool isUnended(std::int32_t r) const { return nodes_[std::size_t(r)].a & kUnendedBit; }
    bool isEmptyElement(std::int32_t r) const { return r && !hasEndTag(r) && !isUnended(r); }
    std::size_t endOf(std::int32_t r) const;
    std::size_t nameEndOf(std::int32_t r) const;
    std::size_t startTagCloseOf(std::int32_t r) const;
    std::string_view nameOf(std::int32_t r) const;
    // The first record after r's descendants.
    std::int32_t afterSubtree(std::int32_t r) const;
    std::int32_t firstChildOf(std::int32_t p) const;
    std::int32_t nextSiblingOf(std::int32_t r, std::int32_t parent) const;

    bool namesEqual(std::string_view a, std::string_view b) const;
    // The current element's attribute name: its span and, among the cached ones, its
    // number (-1 beyond them); when there is none, where the tag's attributes end.
    bool findAttribute(std::u16string_view name, AttributeSpan& span, int& cached,
                       std::size_t& end) const;
    template <typename Match>
    bool findAttributeBy(const Match& matches, AttributeSpan& span, int& cached,
                         std::size_t& end) const;
    void startAttributeCache() const;
    bool writeAttributeValue(std::u16string_view name, std::string_view value, bool nonAscii);
    std::u16string readAttributeValue(const AttributeSpan& span) const;
    // The current element's attribute of that name, the next one in order found first.
    bool locateAttribute(std::u16string_view name, AttributeSpan& span) const;
    // Moves every record from index first on by delta, and the limits of the element being
    // visited and its ancestors (their content grew).
    void shiftRecords(std::size_t first, std::ptrdiff_t delta);
    void growAncestors(std::ptrdiff_t delta, bool includingParent);
    void insertRecord(std::size_t at, Node node);

    std::string buf_; // the text, UTF-8
    bool nonAscii_ = false;
    std::u16string result_;
    std::vector<Node> nodes_;
    int flags_ = 0;
    std::int32_t parent_ = 0;
    std::int32_t current_ = 0;
    std::int32_t child_ = 0;
    std::vector<std::int32_t> path_; // the ancestors of parent_, outermost first

    // Made on demand and dropped by every change.
    mutable std::u16string text16_;
    mutable bool text16Valid_ = false;
    mutable std::vector<Element> records_;
    mutable bool recordsValid_ = false;
    mutable bool viewsMade_ = false; // either of the two has been made
    mutable AttributeCache attributes_[2];
    mutable int activeCache_ = 0; // the one of the current element
    AttributeCache& attributeCache() const { return attributes_[activeCache_]; }
    void dropAttributeCaches() { attributes_[0].record = attributes_[1].record = -1; }
};
