#include "app/profile/xml/XmlDocument.h"

#include "app/profile/xml/XmlInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace xmlengine;

namespace {

// What a byte means inside tags.
enum : std::uint8_t {
    kSpace = 1,  // space, tab, CR, LF
    kEquals = 2, // "="
    kSlash = 4,  // "/"
    kQuote = 8,  // '"' or "'"
    kGt = 16,    // ">"
};

constexpr auto kByteClass = [] {
    std::array<std::uint8_t, 256> c{};
    c[' '] = c['\t'] = c['\r'] = c['\n'] = kSpace;
    c['='] = kEquals;
    c['/'] = kSlash;
    c['"'] = c['\''] = kQuote;
    c['>'] = kGt;
    return c;
}();

inline std::uint8_t byteClass(char c) {
    return kByteClass[std::uint8_t(c)];
}

bool isSpaceByte(char c) {
    return byteClass(c) & kSpace;
}

// "A".."Z", anything above 0x60 (lower case and every non-ASCII character), "_" and ":"
// start a tag name; a digit, white space or other punctuation does not.
bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || c > 0x60 || c == '_' || c == ':';
}

char lowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool equalIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerByte(a[i]) != lowerByte(b[i]))
            return false;
    return true;
}

bool equalBytes(const char* a, std::string_view b) {
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Whether the bytes at a spell the ASCII text n (a text with anything else never matches).
inline bool equalAscii(const char* a, std::u16string_view n) {
    const char16_t* u = n.data();
    std::uint64_t diff = 0;
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four at a time: the bytes spread out to 16 bits each and compared at once.
        for (; k + 4 <= n.size(); k += 4) {
            std::uint64_t units;
            std::uint32_t bytes;
            std::memcpy(&units, u + k, 8);
            std::memcpy(&bytes, a + k, 4);
            std::uint64_t wide = bytes;
            wide = (wide | wide << 16) & 0x0000FFFF0000FFFFull;
            wide = (wide | wide << 8) & 0x00FF00FF00FF00FFull;
            diff |= (units ^ wide) | (units & 0xFF80FF80FF80FF80ull);
        }
    }
    for (; k < n.size(); ++k)
        diff |= std::uint64_t(u[k] ^ std::uint8_t(a[k])) | (u[k] & 0xFF80u);
    return diff == 0;
}

bool isAscii(std::u16string_view n) {
    unsigned any = 0;
    for (char16_t c : n)
        any |= c;
    return any < 0x80;
}

// Position of the first occurrence of c in t[from, n), or n.
std::size_t findChar(const char* t, std::size_t from, std::size_t n, char c) {
    if (from >= n)
        return n;
    const void* p = std::memchr(t + from, c, n - from);
    return p ? std::size_t(static_cast<const char*>(p) - t) : n;
}

// The same for the short runs inside tags, where a call costs more than the search.
std::size_t findNear(const char* t, std::size_t from, std::size_t n, char c) {
    while (from < n && t[from] != c)
        ++from;
    return from;
}

// Position just after the first occurrence of the terminator in t[from, n), or n + 1 when
// the text ends first.
std::size_t findEnd(const char* t, std::size_t from, std::size_t n, std::string_view term) {
    while (from < n) {
        std::size_t p = findChar(t, from, n, term[0]);
        if (p >= n)
            break;
        if (n - p >= term.size() && std::memcmp(t + p, term.data(), term.size()) == 0)
            return p + term.size();
        from = p + 1;
    }
    return n + 1;
}

// End of the tag name that begins at from: white space, "/" or ">" ends it.
std::size_t tagNameEnd(const char* t, std::size_t from, std::size_t n) {
    while (from < n && !(byteClass(t[from]) & (kSpace | kSlash | kGt)))
        ++from;
    return from;
}

// The ">" that closes a start tag whose name ends at from: quotes pair up wherever they
// stand, and a ">" between them does not count. n when the text ends first.
std::size_t startTagClose(const char* t, std::size_t from, std::size_t n) {
    std::size_t i = from;
    char quote = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, looking only at the quotes and ">" among them.
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i dq = _mm_set1_epi8('"');
    const __m128i sq = _mm_set1_epi8('\'');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, gt), _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)))));
        for (; mask; mask &= mask - 1) {
            const std::size_t k = i + std::size_t(__builtin_ctz(mask));
            const char ch = t[k];
            if (quote) {
                if (ch == quote)
                    quote = 0;
            } else if (ch == '>') {
                return k;
            } else {
                quote = ch;
            }
        }
    }
#endif
    for (; i < n; ++i) {
        const char ch = t[i];
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '>') {
            return i;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        }
    }
    return n;
}

// The text of a tag name or value for the result log.
std::u16string logText(std::string_view s) {
    std::u16string out;
    appendUtf16(out, s);
    return out;
}

// Small texts (tag and attribute names) in the document's own encoding, without a heap
// allocation for the usual short ASCII name.
class Utf8Name {
public:
    explicit Utf8Name(std::u16string_view s) {
        if (s.size() <= sizeof small_) {
            unsigned any = 0;
            std::uint8_t classes = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                any |= s[i];
                small_[i] = char(s[i]);
                classes |= byteClass(small_[i]);
            }
            if (any < 0x80) {
                view_ = std::string_view(small_, s.size());
                classes_ = classes;
                return;
            }
        }
        nonAscii_ = appendWtf8(big_, s);
        view_ = big_;
        for (char c : big_)
            classes_ |= byteClass(c);
    }
    std::string_view view() const { return view_; }
    bool nonAscii() const { return nonAscii_; }
    // What its bytes mean inside a tag, together (kSpace, kEquals, ...).
    std::uint8_t classes() const { return classes_; }

private:
    char small_[48];
    std::string big_;
    std::string_view view_;
    bool nonAscii_ = false;
    std::uint8_t classes_ = 0;
};

// Appends value escaped for an attribute; true when it held anything but ASCII.
bool appendEscapedAttribute(std::string& out, std::u16string_view value) {
    bool nonAscii = false;
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t run = i;
        while (run < value.size() && value[run] < 0x80 && value[run] != u'"' &&
               value[run] != u'&' && value[run] != u'\'' && value[run] != u'<' &&
               value[run] != u'>')
            ++run;
        if (run > i) {
            const std::size_t old = out.size();
            out.resize(old + (run - i));
            for (std::size_t k = i; k < run; ++k)
                out[old + (k - i)] = char(value[k]);
            i = run;
            continue;
        }
        switch (value[i]) {
        case u'"':
            out += "&quot;";
            break;
        case u'&':
            out += "&amp;";
            break;
        case u'\'':
            out += "&apos;";
            break;
        case u'<':
            out += "&lt;";
            break;
        case u'>':
            out += "&gt;";
            break;
        default: {
            // A run of other characters, a surrogate pair kept whole.
            std::size_t end = i + 1;
            while (end < value.size() && value[end] >= 0x80)
                ++end;
            nonAscii |= appendWtf8(out, value.substr(i, end - i));
            i = end;
            continue;
        }
        }
        ++i;
    }
    return nonAscii;
}

// A name writeAttribute can write so that the tag still reads back as it did: one token
// that the attribute scanner takes whole.
bool isWritableAttributeName(const Utf8Name& name) {
    return !name.view().empty() && !(name.classes() & (kSpace | kEquals | kSlash | kQuote | kGt));
}

// The names of the open elements, kept from the first end tag that does not match the
// innermost open element on: each name maps to the outermost open element of that name.
// An end tag matching nothing open is then found out without walking a deep stack, and
// one that matches is found by a walk that only passes elements it closes. The table holds
// an entry per name open at the time, nothing per element.
template <typename NameOf> class OpenNames {
public:
    OpenNames(NameOf nameOf, bool ignoreCase) : nameOf_(nameOf), ignoreCase_(ignoreCase) {}

    bool active() const { return !slots_.empty(); }
    void activate() { slots_.assign(64, 0); }

    bool contains(std::string_view name) const { return slots_[probe(name)] != 0; }

    // Element r of this name is open. With replace it becomes the entry (it lies further
    // out than the one there); otherwise an entry already there stays.
    void opened(std::int32_t r, bool replace) {
        const std::size_t i = probe(nameOf_(r));
        if (slots_[i]) {
            if (replace)
                slots_[i] = std::uint32_t(r) + 1;
            return;
        }
        slots_[i] = std::uint32_t(r) + 1;
        if (++used_ * 2 > slots_.size())
            grow();
    }

    // Element r is closed: when it was the outermost of its name, none of that name is open.
    void closed(std::int32_t r) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = probe(nameOf_(r));
        if (slots_[i] != std::uint32_t(r) + 1)
            return;
        slots_[i] = 0;
        --used_;
        // Move later entries of the probe run back into the gap.
        for (std::size_t j = (i + 1) & mask; slots_[j]; j = (j + 1) & mask) {
            const std::size_t home = hash(nameOf_(std::int32_t(slots_[j] - 1))) & mask;
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!stays) {
                slots_[i] = slots_[j];
                slots_[j] = 0;
                i = j;
            }
        }
    }

private:
    std::uint64_t hash(std::string_view s) const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (char c : s)
            h = (h ^ std::uint8_t(lowerByte(c))) * 0x100000001B3ull;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 29);
    }
    bool same(std::string_view a, std::string_view b) const {
        return ignoreCase_ ? equalIgnoreCase(a, b) : a == b;
    }
    std::size_t probe(std::string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(name) & mask;
        while (slots_[i] && !same(nameOf_(std::int32_t(slots_[i] - 1)), name))
            i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<std::uint32_t> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, 0);
        for (std::uint32_t s : old)
            if (s)
                slots_[probe(nameOf_(std::int32_t(s - 1)))] = s;
    }

    NameOf nameOf_;
    bool ignoreCase_;
    std::vector<std::uint32_t> slots_; // record + 1, 0 = free
    std::size_t used_ = 0;
};

// UTF-16 offsets of byte offsets into a UTF-8 text, for the records element() gives.
class Utf16Offsets {
public:
    Utf16Offsets(std::string_view text, bool nonAscii) : text_(text), identity_(!nonAscii) {
        if (identity_)
            return;
        checkpoints_.reserve(text.size() / kStep + 1);
        std::uint32_t units = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i % kStep == 0)
                checkpoints_.push_back(units);
            const unsigned char c = std::uint8_t(text[i]);
            units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
        }
    }
    std::uint32_t operator()(std::size_t byte) const {
        if (identity_)
            return std::uint32_t(byte);
        const std::size_t k = byte / kStep;
        if (k >= checkpoints_.size())
            return std::uint32_t(utf16Length(text_));
        return checkpoints_[k] +
               std::uint32_t(utf16Length(text_.substr(k * kStep, byte - k * kStep)));
    }

private:
    static constexpr std::size_t kStep = 256;
    std::string_view text_;
    bool identity_;
    std::vector<std::uint32_t> checkpoints_;
};

} // namespace

XmlDocument::XmlDocument() : XmlDocument(0) {}

XmlDocument::XmlDocument(int flags) : flags_(flags) {
    nodes_.assign(1, Node{});
}

bool XmlDocument::loadText(const std::u16string& text) {
    if (flags_ & kFileModeFlags)
        return false;
    std::string().swap(buf_);
    nonAscii_ = appendWtf8(buf_, text);
    result_.clear();
    parse();
    rewind();
    return true;
}

bool XmlDocument::loadText(std::u16string&& text) {
    if (flags_ & kFileModeFlags)
        return false;
    std::u16string taken = std::move(text); // freed as soon as it is converted
    std::string().swap(buf_);
    nonAscii_ = appendWtf8(buf_, taken);
    std::u16string().swap(taken);
    result_.clear();
    parse();
    rewind();
    return true;
}

void XmlDocument::reserve(std::size_t textLength, std::size_t elementCount) {
    buf_.reserve(std::min(textLength, kMaxTextLength));
    nodes_.reserve(std::min(elementCount + 1, std::size_t(INT32_MAX)));
}

std::u16string XmlDocument::releaseText() {
    std::u16string out;
    appendUtf16(out, buf_);
    std::string().swap(buf_);
    nonAscii_ = false;
    nodes_.assign(1, Node{});
    invalidate();
    dropAttributeCaches();
    rewind();
    return out;
}

void XmlDocument::invalidate() {
    if (!viewsMade_)
        return;
    std::u16string().swap(text16_);
    text16Valid_ = false;
    std::vector<Element>().swap(records_);
    recordsValid_ = false;
    viewsMade_ = false;
}

void XmlDocument::rewind() {
    parent_ = current_ = child_ = 0;
    path_.clear();
}

std::u16string XmlDocument::utf16(std::string_view piece) {
    std::u16string out;
    appendUtf16(out, piece);
    return out;
}

const std::u16string& XmlDocument::text() const {
    if (!text16Valid_) {
        text16_.clear();
        appendUtf16(text16_, buf_);
        text16Valid_ = viewsMade_ = true;
    }
    return text16_;
}

std::u16string_view XmlDocument::elementName(int index) const {
    if (index <= 0 || std::size_t(index) >= nodes_.size())
        return {};
    const Element& e = element(index);
    return std::u16string_view(text()).substr(e.start + 1, e.nameLength);
}

std::u16string_view XmlDocument::tagName() const {
    return elementName(current_);
}

std::uint32_t XmlDocument::elementFlags(int index) const {
    if (index <= 0 || std::size_t(index) >= nodes_.size())
        return 0;
    return isUnended(index)   ? std::uint32_t(kUnended)
           : hasEndTag(index) ? 0u
                              : std::uint32_t(kEmptyElement);
}

std::size_t XmlDocument::childCount() const {
    std::size_t count = 0;
    for (std::int32_t c = firstChildOf(parent_); c; c = nextSiblingOf(c, parent_))
        ++count;
    return count;
}

std::size_t XmlDocument::memoryUse() const {
    return buf_.capacity() + nodes_.capacity() * sizeof(Node) +
           path_.capacity() * sizeof(std::int32_t) + text16_.capacity() * sizeof(char16_t) +
           records_.capacity() * sizeof(Element);
}

bool XmlDocument::namesEqual(std::string_view a, std::string_view b) const {
    return (flags_ & kIgnoreCase) ? equalIgnoreCase(a, b) : a == b;
}

void XmlDocument::noteSyntax(const char* event, const char16_t* type, std::size_t offset,
                             std::size_t offset2) {
    if (result_.size() > kResultLimit)
        return;
    appendLog(result_, kResultLimit, event,
              {{"type", type},
               {"offset", number((long long)offset)},
               {"offset2", number((long long)offset2)}});
}

// ---------------------------------------------------------------------------------------
// The index

std::size_t XmlDocument::endOf(std::int32_t r) const {
    const std::size_t limit = limitOf(r);
    if (!r || !hasEndTag(r))
        return limit;
    const std::size_t gt = findChar(buf_.data(), limit + 2, buf_.size(), '>');
    return gt < buf_.size() ? gt + 1 : buf_.size();
}

std::size_t XmlDocument::nameEndOf(std::int32_t r) const {
    return tagNameEnd(buf_.data(), std::size_t(startOf(r)) + 1, limitOf(r));
}

std::size_t XmlDocument::startTagCloseOf(std::int32_t r) const {
    const std::size_t limit = limitOf(r);
    if (isEmptyElement(r))
        return limit - 1;
    // Never past the element's limit, whatever a caller's names did to the tag.
    const std::size_t gt = startTagClose(buf_.data(), nameEndOf(r), limit);
    return gt < limit ? gt : limit - 1;
}

std::string_view XmlDocument::nameOf(std::int32_t r) const {
    const std::size_t s = startOf(r);
    return std::string_view(buf_).substr(s + 1, nameEndOf(r) - s - 1);
}

std::int32_t XmlDocument::afterSubtree(std::int32_t r) const {
    // Descendants begin below the limit, everything after them at or beyond it: a galloping
    // search from r finds the first record that does not, in steps that grow with the
    // subtree, so small subtrees cost a probe or two.
    const std::uint32_t limit = limitOf(r);
    const std::size_t n = nodes_.size();
    std::size_t lo = std::size_t(r) + 1;
    if (lo >= n || startOf(std::int32_t(lo)) >= limit)
        return std::int32_t(lo);
    std::size_t step = 1;
    std::size_t hi = lo + 1;
    while (hi < n && startOf(std::int32_t(hi)) < limit) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    hi = std::min(hi, n);
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (startOf(std::int32_t(mid)) < limit)
            lo = mid;
        else
            hi = mid;
    }
    return std::int32_t(hi);
}

std::int32_t XmlDocument::firstChildOf(std::int32_t p) const {
    const std::size_t c = std::size_t(p) + 1;
    return (c < nodes_.size() && startOf(std::int32_t(c)) < limitOf(p)) ? std::int32_t(c) : 0;
}

std::int32_t XmlDocument::nextSiblingOf(std::int32_t r, std::int32_t parent) const {
    const std::int32_t s = afterSubtree(r);
    return (std::size_t(s) < nodes_.size() && startOf(s) < limitOf(parent)) ? s : 0;
}

const XmlDocument::Element& XmlDocument::element(int index) const {
    if (!recordsValid_) {
        // The full records, worked out from the compact index in one pass.
        const Utf16Offsets u(buf_, nonAscii_);
        records_.assign(nodes_.size(), Element{});
        records_[0].length = u(limitOf(0));
        std::vector<std::int32_t> open{0};
        for (std::size_t i = 1; i < nodes_.size(); ++i) {
            const auto r = std::int32_t(i);
            const std::size_t start = startOf(r);
            while (open.back() != 0 && start >= limitOf(open.back()))
                open.pop_back();
            const std::int32_t p = open.back();
            Element& e = records_[i];
            Element& parent = records_[std::size_t(p)];
            e.parent = p;
            if (!parent.firstChild) {
                parent.firstChild = r;
                e.prev = r;
            } else {
                Element& first = records_[std::size_t(parent.firstChild)];
                records_[std::size_t(first.prev)].next = r;
                e.prev = first.prev;
                first.prev = r;
            }
            const std::size_t end = endOf(r);
            e.start = u(start);
            e.nameLength = u(nameEndOf(r)) - u(start + 1);
            e.startTagLength = u(startTagCloseOf(r) + 1) - e.start;
            e.length = u(end) - e.start;
            e.endTagLength = hasEndTag(r) ? u(end) - u(limitOf(r)) : 0;
            e.flags = isUnended(r)   ? std::uint32_t(kUnended)
                      : hasEndTag(r) ? 0u
                                     : std::uint32_t(kEmptyElement);
            open.push_back(r);
        }
        recordsValid_ = viewsMade_ = true;
    }
    return records_[std::size_t(index)];
}

// ---------------------------------------------------------------------------------------
// Parsing

void XmlDocument::parse() {
    invalidate();
    dropAttributeCaches();
    nodes_.clear();
    std::size_t n = buf_.size();
    if (n > kMaxTextLength) {
        appendLog(
            result_, kResultLimit, "truncation_error",
            {{"length", number((long long)n)}, {"offset", number((long long)kMaxTextLength)}});
        n = kMaxTextLength;
        while (n > 0 && (std::uint8_t(buf_[n]) & 0xC0) == 0x80)
            --n; // whole characters only
    }
    const char* t = buf_.data();
    // Every element begins with a "<": room for all of them, so the index never moves
    // while it grows (pages that stay unused are never touched).
    nodes_.reserve(countByte(std::string_view(t, n), '<') + 1);
    nodes_.push_back({0, std::uint32_t(n)});

    // The open elements form a stack threaded through their records: an open element has
    // both flag bits set and its parent in b, until it is closed.
    std::int32_t top = 0;
    auto link = [&](std::int32_t r) {
        return std::int32_t(nodes_[std::size_t(r)].b & kOffsetMask);
    };
    auto nameAt = [&](std::int32_t r) {
        const std::size_t s = nodes_[std::size_t(r)].a & kOffsetMask;
        return std::string_view(t + s + 1, tagNameEnd(t, s + 1, n) - s - 1);
    };
    OpenNames names(nameAt, (flags_ & kIgnoreCase) != 0);

    auto closeWithEndTag = [&](std::int32_t r, std::size_t lt) {
        if (names.active())
            names.closed(r);
        Node& node = nodes_[std::size_t(r)];
        node.a &= kOffsetMask;
        node.b = std::uint32_t(lt) | kEndTagBit;
    };
    // Closes every open element from `from` down to, not including, `stop` as unended: each
    // is only its start tag, and what was parsed as its content belongs to its parent. The
    // log names them outermost first, as far as it has room.
    auto closeUnendedRun = [&](std::int32_t from, std::int32_t stop) {
        constexpr std::size_t kRing = 32; // more records than the log can take
        std::int32_t ring[kRing];
        std::size_t count = 0;
        for (std::int32_t r = from; r != stop;) {
            const std::int32_t up = link(r);
            if (names.active())
                names.closed(r);
            const std::size_t s = nodes_[std::size_t(r)].a & kOffsetMask;
            nodes_[std::size_t(r)].b =
                std::uint32_t(startTagClose(t, tagNameEnd(t, s + 1, n), n) + 1);
            ring[count++ % kRing] = r;
            r = up;
        }
        for (std::size_t j = 0; j < std::min(count, kRing) && result_.size() <= kResultLimit; ++j) {
            const std::int32_t r = ring[(count - 1 - j) % kRing];
            appendLog(result_, kResultLimit, "unended_start_tag",
                      {{"tagname", logText(nameAt(r))},
                       {"offset", number(nodes_[std::size_t(r)].a & kOffsetMask)}});
        }
    };
    // Skips a node of no known kind up to its ">"; false when the text ends first.
    auto skipToGt = [&](std::size_t from, std::size_t lt, std::size_t& pos) {
        std::size_t gt = findChar(t, from, n, '>');
        if (gt >= n) {
            noteSyntax("unterminated_tag_syntax", u"tag", lt, n);
            return false;
        }
        pos = gt + 1;
        return true;
    };

    std::size_t pos = 0;
    while (pos < n) {
        // Between the tags of a profile there is only a line break: look near first.
        std::size_t lt = pos;
        while (lt < n && lt < pos + 8 && t[lt] != '<')
            ++lt;
        if (lt < n && t[lt] != '<')
            lt = findChar(t, lt, n, '<');
        if (lt >= n)
            break;
        if (lt + 1 >= n) {
            noteSyntax("unterminated_tag_syntax", u"tag", lt, n);
            break;
        }
        const char c = t[lt + 1];
        if (isNameStart(std::uint8_t(c))) {
            const std::size_t i = startTagClose(t, tagNameEnd(t, lt + 1, n), n);
            if (i >= n) {
                noteSyntax("unterminated_tag_syntax", u"start_tag", lt, n);
                break;
            }
            const auto r = std::int32_t(nodes_.size());
            if (t[i - 1] == '/') {
                nodes_.push_back({std::uint32_t(lt), std::uint32_t(i + 1)});
            } else {
                nodes_.push_back(
                    {std::uint32_t(lt) | kUnendedBit, std::uint32_t(top) | kEndTagBit});
                if (names.active())
                    names.opened(r, false);
                top = r;
            }
            pos = i + 1;
        } else if (c == '/') {
            std::size_t i = lt + 2;
            while (i < n && !isSpaceByte(t[i]) && t[i] != '>')
                ++i;
            const std::string_view name(t + lt + 2, i - lt - 2);
            const std::size_t gt = t[i] == '>' ? i : findChar(t, i, n, '>');
            if (gt >= n) {
                noteSyntax("unterminated_tag_syntax", u"end_tag", lt, n);
                break;
            }
            pos = gt + 1;
            if (top && namesEqual(nameAt(top), name)) {
                // The common case: the innermost open element ends.
                const std::int32_t up = link(top);
                closeWithEndTag(top, lt);
                top = up;
                continue;
            }
            // Mismatched end tags are rare; from the first one on, keep the open names so
            // that a lone end tag costs no walk through a deep stack.
            if (!names.active()) {
                names.activate();
                for (std::int32_t r = top; r; r = link(r))
                    names.opened(r, true);
            }
            if (!names.contains(name)) {
                if (result_.size() <= kResultLimit)
                    appendLog(result_, kResultLimit, "lone_end_tag",
                              {{"tagname", logText(name)}, {"offset", number((long long)lt)}});
                continue;
            }
            std::int32_t match = top;
            while (!namesEqual(nameAt(match), name))
                match = link(match);
            closeUnendedRun(top, match);
            const std::int32_t up = link(match);
            closeWithEndTag(match, lt);
            top = up;
        } else if (c == '?') {
            std::size_t end = findEnd(t, lt + 2, n, "?>");
            if (end > n) {
                noteSyntax("unterminated_tag_syntax", u"processing_instruction", lt, n);
                break;
            }
            pos = end;
        } else if (c == '!') {
            char c2 = lt + 2 < n ? t[lt + 2] : 0;
            char c3 = lt + 3 < n ? t[lt + 3] : 0;
            if (c2 == '-' && c3 == '-') {
                std::size_t end = findEnd(t, lt + 4, n, "-->");
                if (end > n) {
                    noteSyntax("unterminated_tag_syntax", u"comment", lt, n);
                    break;
                }
                pos = end;
            } else if (c2 == '-') {
                noteSyntax("comment_tag_syntax", u"tag", lt, lt + 3);
                if (!skipToGt(lt + 2, lt, pos))
                    break;
            } else if (c2 == '[' && c3 == 'C') {
                std::size_t end = findEnd(t, lt + 4, n, "]]>");
                if (end > n) {
                    noteSyntax("unterminated_tag_syntax", u"cdata_section", lt, n);
                    break;
                }
                pos = end;
            } else if (c2 == '[') {
                noteSyntax("cdata_section_syntax", u"tag", lt, lt + 3);
                if (!skipToGt(lt + 2, lt, pos))
                    break;
            } else if (c2 == 'D') {
                // Document type, possibly with an internal subset in "[" ... "]".
                std::size_t i = lt + 2;
                bool subset = false;
                bool closed = false;
                bool reported = false;
                auto malformed = [&](std::size_t at) {
                    if (!reported)
                        noteSyntax("doctype_tag_syntax", u"document_type", lt, at);
                    reported = true;
                };
                while (i < n && !closed) {
                    char ch = t[i];
                    if (ch == '"' || ch == '\'') {
                        std::size_t q = findChar(t, i + 1, n, ch);
                        i = q >= n ? n : q + 1;
                    } else if (!subset) {
                        if (ch == '[')
                            subset = true;
                        else if (ch == '>')
                            closed = true;
                        ++i;
                    } else if (ch == ']') {
                        subset = false;
                        ++i;
                    } else if (isSpaceByte(ch)) {
                        ++i;
                    } else if (ch == '%') {
                        std::size_t j = i + 1;
                        while (j < n && !isSpaceByte(t[j]) && t[j] != ';' && t[j] != '<' &&
                               t[j] != ']')
                            ++j;
                        if (j < n && t[j] == ';' && j > i + 1)
                            i = j + 1;
                        else {
                            malformed(i);
                            i = j;
                        }
                    } else if (ch == '<' && i + 3 < n && t[i + 1] == '!' && t[i + 2] == '-' &&
                               t[i + 3] == '-') {
                        std::size_t end = findEnd(t, i + 4, n, "-->");
                        i = end > n ? n : end;
                    } else if (ch == '<' && i + 1 < n && t[i + 1] == '?') {
                        std::size_t end = findEnd(t, i + 2, n, "?>");
                        i = end > n ? n : end;
                    } else if (ch == '<' && i + 2 < n && t[i + 1] == '!' && t[i + 2] >= 'A' &&
                               t[i + 2] <= 'Z') {
                        // A markup declaration up to its ">", quotes respected.
                        std::size_t j = i + 2;
                        while (j < n && t[j] != '>') {
                            if (t[j] == '"' || t[j] == '\'') {
                                std::size_t q = findChar(t, j + 1, n, t[j]);
                                j = q >= n ? n : q + 1;
                            } else {
                                ++j;
                            }
                        }
                        i = j >= n ? n : j + 1;
                    } else {
                        malformed(i);
                        ++i;
                    }
                }
                if (!closed) {
                    noteSyntax("unterminated_tag_syntax", u"document_type", lt, n);
                    break;
                }
                pos = i;
            } else {
                noteSyntax("exclamation_tag_syntax", u"tag", lt, lt + 2);
                if (!skipToGt(lt + 2, lt, pos))
                    break;
            }
        } else {
            // "<" followed by a digit, white space or other punctuation is no element.
            noteSyntax("first_tag_syntax", u"tag", lt, lt + 2);
            if (!skipToGt(lt + 1, lt, pos))
                break;
        }
    }

    closeUnendedRun(top, 0);

    if (nodes_.size() == 1) {
        appendLog(result_, kResultLimit, "no_root_element", {});
    } else if (std::size_t sibling = std::size_t(afterSubtree(1)); sibling < nodes_.size()) {
        appendLog(result_, kResultLimit, "root_has_sibling",
                  {{"tagname", logText(nameOf(std::int32_t(sibling)))},
                   {"offset", number(startOf(std::int32_t(sibling)))}});
    }
}

// ---------------------------------------------------------------------------------------
// Navigation

bool XmlDocument::seekElement(std::u16string_view name) {
    const char* t = buf_.data();
    const std::size_t n = buf_.size();
    // A name must end where the wanted one does.
    auto endsAt = [&](std::size_t p) {
        return p == n || (byteClass(t[p]) & (kSpace | kSlash | kGt));
    };
    auto found = [&](std::int32_t c) {
        current_ = c;
        child_ = 0;
        return true;
    };
    if (!(flags_ & kIgnoreCase) && isAscii(name)) {
        // Nearly every name: compared unit by byte without converting it.
        for (std::int32_t c = current_ ? nextSiblingOf(current_, parent_) : firstChildOf(parent_);
             c; c = nextSiblingOf(c, parent_)) {
            const std::size_t s = std::size_t(startOf(c)) + 1;
            if (s + name.size() <= n && equalAscii(t + s, name) && endsAt(s + name.size()))
                return found(c);
        }
        return false;
    }
    const Utf8Name wanted(name);
    const std::string_view w = wanted.view();
    for (std::int32_t c = current_ ? nextSiblingOf(current_, parent_) : firstChildOf(parent_); c;
         c = nextSiblingOf(c, parent_)) {
        const std::size_t s = std::size_t(startOf(c)) + 1;
        if (s + w.size() > n)
            continue;
        const bool same = (flags_ & kIgnoreCase)
                              ? equalIgnoreCase(std::string_view(t + s, w.size()), w)
                              : equalBytes(t + s, w);
        if (same && endsAt(s + w.size()))
            return found(c);
    }
    return false;
}

bool XmlDocument::descend() {
    if (!current_)
        return false;
    path_.push_back(parent_);
    parent_ = current_;
    current_ = child_;
    child_ = 0;
    return true;
}

bool XmlDocument::ascend() {
    if (!parent_)
        return false;
    child_ = current_;
    current_ = parent_;
    parent_ = path_.back();
    path_.pop_back();
    return true;
}

// ---------------------------------------------------------------------------------------
// Attributes

namespace {

// Reads the next attribute of a start tag from i on; false when there is none, with i where
// the attributes end. The tag ends at end or, with toGt, at the first ">" outside quotes
// before it (which is where the tokenizer ended the tag, since quotes pair up the same way
// here). An attribute without "=" has no value; "a= b" gives a an empty value.
template <typename AttributeSpan>
bool nextAttribute(const char* t, std::size_t& i, std::size_t end, bool toGt, AttributeSpan& s) {
    const std::uint8_t stop = toGt ? kGt : 0;
    // The usual shape first: one space, a plain name, "=" and a quoted value. It reads
    // exactly as the general loop below would read it.
    if (i + 1 < end && t[i] == ' ' && byteClass(t[i + 1]) == 0) {
        std::size_t j = i + 2;
        while (j < end && byteClass(t[j]) == 0)
            ++j;
        if (j + 1 < end && t[j] == '=' && (byteClass(t[j + 1]) & kQuote)) {
            const std::size_t q = findNear(t, j + 2, end, t[j + 1]);
            if (q < end) {
                s = AttributeSpan{};
                s.nameStart = std::uint32_t(i + 1);
                s.nameEnd = std::uint32_t(j);
                s.valueStart = std::uint32_t(j + 1);
                s.valueEnd = std::uint32_t(q + 1);
                s.hasValue = true;
                s.quoted = true;
                i = q + 1;
                return true;
            }
        }
    }
    auto atEnd = [&](std::size_t p) { return p >= end || (byteClass(t[p]) & stop); };
    while (!atEnd(i)) {
        while (!atEnd(i) && (byteClass(t[i]) & kSpace))
            ++i;
        if (atEnd(i))
            return false;
        const std::size_t ns = i;
        while (i < end && !(byteClass(t[i]) & (kSpace | kEquals | kSlash | kQuote | stop)))
            ++i;
        if (i == ns) {
            // Stray punctuation or a value without a name: step over it.
            if (byteClass(t[i]) & kQuote) {
                std::size_t q = findNear(t, i + 1, end, t[i]);
                i = q >= end ? end : q + 1;
            } else {
                ++i;
            }
            continue;
        }
        const std::size_t ne = i;
        while (!atEnd(i) && (byteClass(t[i]) & kSpace))
            ++i;
        s = AttributeSpan{};
        s.nameStart = std::uint32_t(ns);
        s.nameEnd = std::uint32_t(ne);
        if (!atEnd(i) && t[i] == '=') {
            ++i;
            const std::size_t afterEquals = i;
            while (!atEnd(i) && (byteClass(t[i]) & kSpace))
                ++i;
            s.hasValue = true;
            std::size_t valueStart = i;
            std::size_t valueEnd;
            if (i > afterEquals && !atEnd(i) && !(byteClass(t[i]) & kQuote)) {
                // "a= b": a has an empty value and b is the next attribute.
                valueStart = valueEnd = afterEquals;
            } else if (!atEnd(i) && (byteClass(t[i]) & kQuote)) {
                std::size_t q = findNear(t, i + 1, end, t[i]);
                if (q < end) {
                    s.quoted = true;
                    valueEnd = q + 1;
                } else {
                    valueEnd = end;
                }
            } else {
                // Unquoted; a quote inside still pairs with the next one, as it does when
                // the tokenizer looks for the end of the tag.
                while (!atEnd(i) && !(byteClass(t[i]) & kSpace)) {
                    if (byteClass(t[i]) & kQuote) {
                        std::size_t q = findNear(t, i + 1, end, t[i]);
                        i = q >= end ? end : q + 1;
                    } else {
                        ++i;
                    }
                }
                valueEnd = i;
            }
            s.valueStart = std::uint32_t(valueStart);
            s.valueEnd = std::uint32_t(valueEnd);
            i = valueEnd;
        } else {
            s.valueStart = s.valueEnd = std::uint32_t(ne);
        }
        return true;
    }
    return false;
}

} // namespace

void XmlDocument::startAttributeCache() const {
    const char* t = buf_.data();
    const std::size_t start = startOf(current_);
    const std::size_t limit = limitOf(current_);
    const bool empty = isEmptyElement(current_);
    for (int slot : {activeCache_, 1 - activeCache_}) {
        AttributeCache& c = attributes_[slot];
        if (c.record == current_) {
            activeCache_ = slot;
            return;
        }
        if (c.record < 0 || c.overflow || c.empty != empty)
            continue;
        // The same start tag text as a kept one reads the same. Tags that differ mostly
        // differ early (an ID), which eight bytes tell without a call.
        const std::size_t length = c.end + (c.empty ? 2 : 1) - c.start;
        if (empty ? limit - start != length : start + length > limit)
            continue;
        if (length >= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, t + start + 8, 8);
            std::memcpy(&b, t + c.start + 8, 8);
            if (a != b)
                continue;
        }
        if (std::memcmp(t + start, t + c.start, length) != 0)
            continue;
        const std::int64_t delta = std::int64_t(start) - std::int64_t(c.start);
        auto move = [&](std::uint32_t& v) { v = std::uint32_t(std::int64_t(v) + delta); };
        for (int k = 0; k < c.count; ++k) {
            move(c.spans[k].nameStart);
            move(c.spans[k].nameEnd);
            move(c.spans[k].valueStart);
            move(c.spans[k].valueEnd);
        }
        move(c.start);
        move(c.end);
        c.record = current_;
        c.next = 0;
        activeCache_ = slot;
        return;
    }
    // A new tag takes the place of the one looked at less recently.
    activeCache_ = 1 - activeCache_;
    AttributeCache& c = attributeCache();
    c.record = current_;
    c.start = std::uint32_t(start);
    c.count = 0;
    c.next = 0;
    c.overflow = false;
    c.clean = c.distinct = true;
    c.empty = empty;
    // An empty element's attributes end before its "/>"; the others' at the first ">"
    // outside quotes.
    c.toGt = !empty;
    const std::size_t end = empty ? limit - 2 : limit;
    std::size_t i = nameEndOf(current_);
    AttributeSpan s;
    while (nextAttribute(t, i, end, c.toGt, s)) {
        if (c.count == AttributeCache::kSpans) {
            c.overflow = true;
            c.end = std::uint32_t(end);
            return;
        }
        const std::size_t length = s.nameEnd - s.nameStart;
        for (int k = 0; k < c.count && c.distinct; ++k)
            c.distinct = c.spans[k].nameEnd - c.spans[k].nameStart != length ||
                         std::memcmp(t + s.nameStart, t + c.spans[k].nameStart, length) != 0;
        c.spans[c.count++] = s;
        c.clean &= s.quoted;
    }
    c.end = std::uint32_t(i);
}

template <typename Match>
bool XmlDocument::findAttributeBy(const Match& matches, AttributeSpan& span, int& cached,
                                  std::size_t& end) const {
    if (attributeCache().record != current_)
        startAttributeCache();
    const AttributeCache& c = attributeCache();
    // With distinct names the first match is the only one, wherever the search begins.
    for (int j = 0; j < c.count; ++j) {
        int k = c.distinct ? c.next + j : j;
        if (k >= c.count)
            k -= c.count;
        if (matches(c.spans[k])) {
            span = c.spans[k];
            cached = k;
            attributeCache().next = k + 1;
            return true;
        }
    }
    cached = -1;
    end = c.end;
    if (!c.overflow)
        return false;
    // A tag of many attributes is read from its start every time.
    std::size_t i = nameEndOf(current_);
    AttributeSpan s;
    while (nextAttribute(buf_.data(), i, c.end, c.toGt, s))
        if (matches(s)) {
            span = s;
            return true;
        }
    end = i;
    return false;
}

bool XmlDocument::findAttribute(std::u16string_view name, AttributeSpan& span, int& cached,
                                std::size_t& end) const {
    const char* t = buf_.data();
    // Names are nearly always ASCII: compared unit by byte without converting them.
    auto ascii = [&](const AttributeSpan& s) {
        return s.nameEnd - s.nameStart == name.size() && equalAscii(t + s.nameStart, name);
    };
    if (findAttributeBy(ascii, span, cached, end))
        return true;
    if (isAscii(name))
        return false;
    const Utf8Name bytes(name);
    const std::string_view b = bytes.view();
    auto exact = [&](const AttributeSpan& s) {
        return s.nameEnd - s.nameStart == b.size() && equalBytes(t + s.nameStart, b);
    };
    return findAttributeBy(exact, span, cached, end);
}

bool XmlDocument::locateAttribute(std::u16string_view name, AttributeSpan& span) const {
    if (!current_)
        return false;
    AttributeCache& c = attributeCache();
    if (c.record == current_ && c.distinct && c.next < c.count) {
        // The attribute after the one read last, as a reader going through them in order
        // asks for.
        const AttributeSpan& s = c.spans[c.next];
        if (s.nameEnd - s.nameStart == name.size() && equalAscii(buf_.data() + s.nameStart, name)) {
            ++c.next;
            span = s;
            return true;
        }
    }
    int cached;
    std::size_t end;
    return findAttribute(name, span, cached, end);
}

std::u16string XmlDocument::readAttribute(std::u16string_view name) const {
    AttributeSpan s;
    if (!locateAttribute(name, s))
        return {};
    if (s.quoted) {
        // A short plain value is widened as it stands.
        const char* v = buf_.data() + s.valueStart + 1;
        const std::size_t length = s.valueEnd - s.valueStart - 2;
        if (length <= 7) {
            unsigned special = 0;
            for (std::size_t k = 0; k < length; ++k)
                special |= (std::uint8_t(v[k]) & 0x80u) | (v[k] == '&');
            if (!special)
                return std::u16string(v, v + length);
        }
    }
    return readAttributeValue(s);
}

int XmlDocument::readAttributeNumber(std::u16string_view name,
                                     int (*parse)(std::u16string_view)) const {
    AttributeSpan s;
    if (!locateAttribute(name, s))
        return parse({});
    if (s.quoted) {
        const char* v = buf_.data() + s.valueStart + 1;
        const std::size_t length = s.valueEnd - s.valueStart - 2;
        if (length >= 1 && length <= 9) {
            unsigned value = 0;
            unsigned bad = 0;
            for (std::size_t k = 0; k < length; ++k) {
                const unsigned d = unsigned(std::uint8_t(v[k])) - unsigned('0');
                bad |= d > 9;
                value = value * 10 + d;
            }
            if (!bad)
                return int(value);
        }
    }
    return parse(readAttributeValue(s));
}

std::u16string XmlDocument::readAttributeValue(const AttributeSpan& s) const {
    if (!s.hasValue)
        return {};
    std::size_t from = s.valueStart;
    std::size_t to = s.valueEnd;
    if (s.quoted) {
        ++from;
        --to;
    } else if (from < to && (buf_[from] == '"' || buf_[from] == '\'')) {
        ++from; // an unterminated quote
    }
    const char* raw = buf_.data() + from;
    const std::size_t length = to - from;
    // Most values are ASCII with at most the five escapes this engine writes: decoded in one
    // pass. Anything else takes the general way.
    static constexpr struct {
        std::string_view name;
        char16_t c;
    } kEscapes[] = {
        {"lt;", u'<'}, {"gt;", u'>'}, {"amp;", u'&'}, {"quot;", u'"'}, {"apos;", u'\''}};
    char16_t small[16];
    std::u16string big;
    char16_t* out = small;
    if (length > sizeof small / sizeof small[0]) {
        big.resize(length);
        out = big.data();
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char ch = raw[i];
        if (std::uint8_t(ch) < 0x80 && ch != '&') {
            out[k++] = char16_t(ch);
            continue;
        }
        bool escaped = false;
        if (ch == '&') {
            const std::string_view rest(raw + i + 1, length - i - 1);
            for (const auto& e : kEscapes)
                if (rest.substr(0, e.name.size()) == e.name) {
                    out[k++] = e.c;
                    i += e.name.size();
                    escaped = true;
                    break;
                }
        }
        if (!escaped) {
            std::u16string text;
            appendUtf16(text, std::string_view(raw, length));
            return unescape(text);
        }
    }
    if (out == small)
        return std::u16string(small, k);
    big.resize(k);
    return big;
}

bool XmlDocument::writeAttribute(std::u16string_view name, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return writeAttributeValue(name, std::string_view(digits, std::size_t(end - digits)), false);
}

bool XmlDocument::writeAttribute(std::u16string_view name, std::u16string_view value) {
    std::string escaped;
    escaped.reserve(value.size() + 8);
    const bool nonAscii = appendEscapedAttribute(escaped, value);
    return writeAttributeValue(name, escaped, nonAscii);
}

bool XmlDocument::writeAttributeValue(std::u16string_view name, std::string_view value,
                                      bool valueNonAscii) {
    if (!current_)
        return false;
    const Utf8Name n(name);
    const std::string_view nameBytes = n.view();
    if (!isWritableAttributeName(n))
        return false;
    AttributeSpan s;
    int cached;
    std::size_t end;
    const char* t = buf_.data();
    const bool found = findAttributeBy(
        [&](const AttributeSpan& x) {
            return x.nameEnd - x.nameStart == nameBytes.size() &&
                   equalBytes(t + x.nameStart, nameBytes);
        },
        s, cached, end);
    AttributeCache& cache = attributeCache();
    attributes_[1 - activeCache_].record = -1; // its offsets are about to move

    // What goes in: the quoted value, with "=" after a name that had none, or the whole
    // attribute at the end of the tag (before "/>" or ">").
    std::size_t at;
    std::size_t removed = 0;
    std::size_t k = value.size() + 2;
    if (found) {
        if (s.hasValue) {
            at = s.valueStart;
            removed = s.valueEnd - s.valueStart;
        } else {
            at = s.nameEnd;
            ++k;
        }
    } else {
        at = end;
        k += nameBytes.size() + 2;
    }
    const std::ptrdiff_t delta = std::ptrdiff_t(k) - std::ptrdiff_t(removed);
    if (delta > 0 && buf_.size() + std::size_t(delta) > kMaxTextLength)
        return false;
    // Room made in place (only what follows moves: a few closing tags where a writer adds
    // attributes), then filled.
    if (removed == 0)
        buf_.insert(at, k, ' ');
    else
        buf_.replace(at, removed, k, ' ');
    char* piece = buf_.data() + at;
    std::size_t w = 0;
    auto put = [&](std::string_view text) {
        for (char c : text)
            piece[w++] = c;
    };
    if (!found) {
        piece[w++] = ' ';
        put(nameBytes);
    }
    if (!found || !s.hasValue)
        piece[w++] = '=';
    piece[w++] = '"';
    put(value);
    piece[w++] = '"';
    nonAscii_ |= valueNonAscii || n.nonAscii();

    // The tag grew or shrank: the element's own limit moves, its ancestors' limits move,
    // and so does everything after its start tag.
    Node& self = nodes_[std::size_t(current_)];
    self.b = std::uint32_t(std::int64_t(self.b) + delta);
    growAncestors(delta, true);
    shiftRecords(std::size_t(current_) + 1, delta);
    invalidate();

    // Keep what was read of the tag when the change cannot have altered how it reads.
    auto move = [&](std::uint32_t& v) { v = std::uint32_t(std::int64_t(v) + delta); };
    if (cache.overflow) {
        cache.record = -1;
    } else if (found && s.quoted && cached >= 0) {
        cache.next = 0;
        cache.spans[cached].valueEnd = std::uint32_t(at + k);
        for (int j = cached + 1; j < cache.count; ++j) {
            AttributeSpan& x = cache.spans[j];
            move(x.nameStart);
            move(x.nameEnd);
            move(x.valueStart);
            move(x.valueEnd);
        }
        move(cache.end);
    } else if (!found && cache.clean && cache.count < AttributeCache::kSpans) {
        AttributeSpan& x = cache.spans[cache.count++];
        x.nameStart = std::uint32_t(at + 1);
        x.nameEnd = std::uint32_t(at + 1 + nameBytes.size());
        x.valueStart = x.nameEnd + 1;
        x.valueEnd = std::uint32_t(at + k);
        x.hasValue = true;
        x.quoted = true;
        cache.next = 0;
        move(cache.end);
    } else {
        cache.record = -1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Appending

void XmlDocument::shiftRecords(std::size_t first, std::ptrdiff_t delta) {
    for (std::size_t i = first; i < nodes_.size(); ++i) {
        nodes_[i].a = std::uint32_t(std::int64_t(nodes_[i].a) + delta);
        nodes_[i].b = std::uint32_t(std::int64_t(nodes_[i].b) + delta);
    }
}

void XmlDocument::growAncestors(std::ptrdiff_t delta, bool includingParent) {
    if (includingParent)
        nodes_[std::size_t(parent_)].b =
            std::uint32_t(std::int64_t(nodes_[std::size_t(parent_)].b) + delta);
    for (std::int32_t x : path_)
        nodes_[std::size_t(x)].b = std::uint32_t(std::int64_t(nodes_[std::size_t(x)].b) + delta);
}

void XmlDocument::insertRecord(std::size_t at, Node node) {
    if (at == nodes_.size())
        nodes_.push_back(node);
    else
        nodes_.insert(nodes_.begin() + std::ptrdiff_t(at), node);
}

bool XmlDocument::appendElement(std::u16string_view name) {
    const Utf8Name n(name);
    const std::string_view nameBytes = n.view();
    if (buf_.size() + 2 * nameBytes.size() + 16 > kMaxTextLength ||
        nodes_.size() >= std::size_t(INT32_MAX))
        return false;
    const std::size_t added = nameBytes.size() + 5; // "<" name "/>" CR LF
    auto piece = [&](std::string& out) {
        out += '<';
        out += nameBytes;
        out += "/>\r\n";
    };
    auto fill = [&](char* d) {
        d[0] = '<';
        std::size_t w = 1;
        for (char c : nameBytes)
            d[w++] = c;
        d[w] = '/';
        d[w + 1] = '>';
        d[w + 2] = '\r';
        d[w + 3] = '\n';
    };
    // After an element the insertion goes behind the line break that follows it.
    auto afterLineBreak = [&](std::size_t p) {
        if (p + 1 < buf_.size() && buf_[p] == '\r' && buf_[p + 1] == '\n')
            return p + 2;
        if (p < buf_.size() && buf_[p] == '\n')
            return p + 1;
        return p;
    };
    auto insertPiece = [&](std::size_t at) {
        buf_.insert(at, added, ' ');
        fill(buf_.data() + at);
    };

    const std::int32_t parent = parent_;
    std::size_t at;    // where the new element's text goes
    std::size_t index; // where its record goes
    if (current_ || (parent && firstChildOf(parent))) {
        // After the current element, or after the last child of the element being visited.
        std::int32_t after = current_;
        if (!after) {
            after = firstChildOf(parent);
            while (std::int32_t next = nextSiblingOf(after, parent))
                after = next;
        }
        at = afterLineBreak(endOf(after));
        index = std::size_t(afterSubtree(after));
        insertPiece(at);
        shiftRecords(index, std::ptrdiff_t(added));
        growAncestors(std::ptrdiff_t(added), true);
    } else if (parent == 0) {
        at = buf_.size();
        index = nodes_.size();
        insertPiece(at);
        growAncestors(std::ptrdiff_t(added), true);
    } else if (isEmptyElement(parent)) {
        // "<p/>" becomes "<p>", line break, the new element, "</p>".
        const std::string parentName(nameOf(parent));
        const std::size_t slash = limitOf(parent) - 2;
        std::string replacement;
        replacement.reserve(added + parentName.size() + 6);
        replacement += ">\r\n";
        piece(replacement);
        replacement += "</";
        replacement += parentName;
        replacement += '>';
        buf_.replace(slash, 2, replacement);
        const std::ptrdiff_t delta = std::ptrdiff_t(replacement.size()) - 2;
        at = slash + 3;
        index = std::size_t(parent) + 1;
        nodes_[std::size_t(parent)].b = std::uint32_t(at + added) | kEndTagBit;
        shiftRecords(index, delta);
        growAncestors(delta, false);
    } else {
        // Inside an element without children: before its end tag, or right after the
        // start tag of one that has none; it then reaches over the new element.
        at = limitOf(parent);
        index = std::size_t(parent) + 1;
        insertPiece(at);
        shiftRecords(index, std::ptrdiff_t(added));
        growAncestors(std::ptrdiff_t(added), true);
    }
    nonAscii_ |= n.nonAscii();
    invalidate();
    dropAttributeCaches();
    insertRecord(index, {std::uint32_t(at), std::uint32_t(at + added - 2)});
    current_ = std::int32_t(index);
    child_ = 0;
    if (!(n.classes() & (kSpace | kSlash | kGt | kQuote)) && !nameBytes.empty()) {
        // A plain name: the new tag has no attributes yet, as reading it would find.
        AttributeCache& c = attributeCache();
        c.record = current_;
        c.start = std::uint32_t(at);
        c.end = std::uint32_t(at + 1 + nameBytes.size());
        c.empty = true;
        c.overflow = c.toGt = false;
        c.clean = c.distinct = true;
        c.count = c.next = 0;
    }
    return true;
}
