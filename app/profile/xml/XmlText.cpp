// Escaping, character references, the result log and encoding declarations.

#include "app/profile/xml/XmlDocument.h"
#include "app/profile/xml/XmlInternal.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xmlengine {

namespace {

// Entry of the reference table: a name as spelled between '&' and ';', and the code point it
// stands for.
struct Entity {
    std::string_view name;
    std::uint32_t code;
};

// The five XML names and the character entities of HTML 4, sorted by name (byte order) for
// the exact lookup.
constexpr auto kEntities = [] {
    // The count must equal the number of entries. One entry too many does not compile, and one too
    // few leaves a trailing entry with an empty name, which fails the sorted check below.
    std::array<Entity, 253> e{{
        {"AElig", 198},    {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},
        {"Aring", 197},    {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},
        {"Chi", 935},      {"Dagger", 8225}, {"Delta", 916},   {"ETH", 208},     {"Eacute", 201},
        {"Ecirc", 202},    {"Egrave", 200},  {"Epsilon", 917}, {"Eta", 919},     {"Euml", 203},
        {"Gamma", 915},    {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},  {"Iota", 921},
        {"Iuml", 207},     {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Ntilde", 209},
        {"Nu", 925},       {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},
        {"Omega", 937},    {"Omicron", 927}, {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},
        {"Phi", 934},      {"Pi", 928},      {"Prime", 8243},  {"Psi", 936},     {"Rho", 929},
        {"Scaron", 352},   {"Sigma", 931},   {"THORN", 222},   {"Tau", 932},     {"Theta", 920},
        {"Uacute", 218},   {"Ucirc", 219},   {"Ugrave", 217},  {"Upsilon", 933}, {"Uuml", 220},
        {"Xi", 926},       {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},    {"aacute", 225},
        {"acirc", 226},    {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501},
        {"alpha", 945},    {"amp", 38},      {"and", 8743},    {"ang", 8736},    {"apos", 39},
        {"aring", 229},    {"asymp", 8776},  {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},
        {"beta", 946},     {"brvbar", 166},  {"bull", 8226},   {"cap", 8745},    {"ccedil", 231},
        {"cedil", 184},    {"cent", 162},    {"chi", 967},     {"circ", 710},    {"clubs", 9827},
        {"cong", 8773},    {"copy", 169},    {"crarr", 8629},  {"cup", 8746},    {"curren", 164},
        {"dArr", 8659},    {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},
        {"diams", 9830},   {"divide", 247},  {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},
        {"empty", 8709},   {"emsp", 8195},   {"ensp", 8194},   {"epsilon", 949}, {"equiv", 8801},
        {"eta", 951},      {"eth", 240},     {"euml", 235},    {"euro", 8364},   {"exist", 8707},
        {"fnof", 402},     {"forall", 8704}, {"frac12", 189},  {"frac14", 188},  {"frac34", 190},
        {"frasl", 8260},   {"gamma", 947},   {"ge", 8805},     {"gt", 62},       {"hArr", 8660},
        {"harr", 8596},    {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},
        {"iexcl", 161},    {"igrave", 236},  {"image", 8465},  {"infin", 8734},  {"int", 8747},
        {"iota", 953},     {"iquest", 191},  {"isin", 8712},   {"iuml", 239},    {"kappa", 954},
        {"lArr", 8656},    {"lambda", 955},  {"lang", 9001},   {"laquo", 171},   {"larr", 8592},
        {"lceil", 8968},   {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970}, {"lowast", 8727},
        {"loz", 9674},     {"lrm", 8206},    {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},
        {"macr", 175},     {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},
        {"mu", 956},       {"nabla", 8711},  {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},
        {"ni", 8715},      {"not", 172},     {"notin", 8713},  {"nsub", 8836},   {"ntilde", 241},
        {"nu", 957},       {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},   {"ograve", 242},
        {"oline", 8254},   {"omega", 969},   {"omicron", 959}, {"oplus", 8853},  {"or", 8744},
        {"ordf", 170},     {"ordm", 186},    {"oslash", 248},  {"otilde", 245},  {"otimes", 8855},
        {"ouml", 246},     {"para", 182},    {"part", 8706},   {"permil", 8240}, {"perp", 8869},
        {"phi", 966},      {"pi", 960},      {"piv", 982},     {"plusmn", 177},  {"pound", 163},
        {"prime", 8242},   {"prod", 8719},   {"prop", 8733},   {"psi", 968},     {"quot", 34},
        {"rArr", 8658},    {"radic", 8730},  {"rang", 9002},   {"raquo", 187},   {"rarr", 8594},
        {"rceil", 8969},   {"rdquo", 8221},  {"real", 8476},   {"reg", 174},     {"rfloor", 8971},
        {"rho", 961},      {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},
        {"scaron", 353},   {"sdot", 8901},   {"sect", 167},    {"shy", 173},     {"sigma", 963},
        {"sigmaf", 962},   {"sim", 8764},    {"spades", 9824}, {"sub", 8834},    {"sube", 8838},
        {"sum", 8721},     {"sup", 8835},    {"sup1", 185},    {"sup2", 178},    {"sup3", 179},
        {"supe", 8839},    {"szlig", 223},   {"tau", 964},     {"there4", 8756}, {"theta", 952},
        {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},
        {"trade", 8482},   {"uArr", 8657},   {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},
        {"ugrave", 249},   {"uml", 168},     {"upsih", 978},   {"upsilon", 965}, {"uuml", 252},
        {"weierp", 8472},  {"xi", 958},      {"yacute", 253},  {"yen", 165},     {"yuml", 255},
        {"zeta", 950},     {"zwj", 8205},    {"zwnj", 8204},
    }};
    return e;
}();

// findExact binary-searches this table, so an entry added out of byte order stops the build here
// instead of making lookups miss.
static_assert(std::is_sorted(kEntities.begin(), kEntities.end(),
                             [](const Entity& a, const Entity& b) { return a.name < b.name; }));

// Case-sensitive: "amp" finds 38, while "Amp" finds nothing here and gives 0, which leaves case
// folding to lookupEntity.
std::uint32_t findExact(std::string_view name) {
    auto it = std::lower_bound(kEntities.begin(), kEntities.end(), name,
                               [](const Entity& e, std::string_view n) { return e.name < n; });
    return (it != kEntities.end() && it->name == name) ? it->code : 0;
}

// Callers pass only non-surrogate code points up to U+10FFFF. Example: U+1F600 becomes 0xF600
// after the subtraction, giving the high unit 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 +
// 0x200 = 0xDE00.
void appendCodePoint(std::u16string& out, std::uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Expects a character that passed isHexDigit. OR-ing 0x20 lowers 'A'–'F', so one subtraction
// serves both cases; for example 'F' becomes 'f' and yields 15.
int hexValue(char16_t c) {
    if (c <= u'9')
        return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// Reference starting at value[i] == '&': appends its character and returns the position
// after it, or returns i when it is none.
std::size_t takeReference(std::u16string_view v, std::size_t i, std::u16string& out) {
    std::size_t n = v.size();
    // The numeric form needs "&#" plus at least one more character. Shorter text falls through to
    // the named form, which finds no ';' and returns i.
    if (i + 2 < n && v[i + 1] == u'#') {
        bool hex = v[i + 2] == u'x' || v[i + 2] == u'X';
        std::size_t j = i + (hex ? 3 : 2);
        std::uint32_t cp = 0;
        std::size_t digits = 0;
        // For "&#x41;" the loop reads '4' and '1', giving cp 0x41 ('A'), and stops at the ';'.
        while (j < n && (hex ? isHexDigit(v[j]) : (v[j] >= u'0' && v[j] <= u'9'))) {
            cp = hex ? cp * 16 + std::uint32_t(hexValue(v[j])) : cp * 10 + (v[j] - u'0');
            // Checked after every digit, so a long run of digits is rejected before cp can wrap
            // around 32 bits.
            if (cp > 0x10FFFF)
                return i;
            ++j;
            ++digits;
        }
        // A rejected form is left for the caller to copy as text. Rejected forms are no digits
        // ("&#;"), no closing ';', NUL, and the surrogate range, which has no character of its
        // own.
        if (!digits || j >= n || v[j] != u';' || cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        appendCodePoint(out, cp);
        return j + 1;
    }
    std::size_t j = i + 1;
    // Looks at most ten characters past '&' for the ';', so a stray '&' in long text never scans
    // to the text's end.
    while (j < n && j - i - 1 < 10 && v[j] != u';')
        ++j;
    std::size_t len = j - i - 1;
    // Names longer than nine characters are refused here, as lookupEntity also refuses them.
    if (j >= n || v[j] != u';' || len == 0 || len > 9)
        return i;
    // The name is looked up without its ';'. An unknown name such as "&foo;" returns i and stays
    // literal.
    std::uint32_t cp = lookupEntity(v.substr(i + 1, len));
    if (!cp)
        return i;
    appendCodePoint(out, cp);
    return j + 1;
}

} // namespace

std::uint32_t lookupEntity(std::u16string_view name) {
    if (name.empty() || name.size() > 9)
        return 0;
    // Each character is stored as one byte only after it is checked to be ASCII; any non-ASCII
    // character means no entity.
    char buf[10];
    char lower[10];
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] >= 0x80)
            return 0;
        buf[i] = char(name[i]);
        lower[i] = char(lowerAscii(name[i]));
    }
    // An exact spelling wins first, so "Delta" gives 916 while "delta" gives 948.
    std::string_view exact(buf, name.size());
    if (std::uint32_t cp = findExact(exact))
        return cp;
    // Capitals are lowered before the lookup ("&AMP;" is "&"); an exact spelling such as
    // "&Agrave;" keeps its own character above.
    std::string_view lowered(lower, name.size());
    if (std::uint32_t cp = findExact(lowered))
        return cp;
    // Last resort: a linear scan that compares each entry's lowered name with the lowered input;
    // the first such entry in table order wins. This reaches entries whose own spelling has
    // capitals, which the lowered binary search cannot match.
    for (const Entity& e : kEntities) {
        if (e.name.size() != lowered.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < lowered.size() && same; ++i)
            same = char(lowerAscii(char16_t(e.name[i]))) == lowered[i];
        if (same)
            return e.code;
    }
    return 0;
}

namespace {

// memcpy reads eight bytes from any address without alignment or aliasing trouble. Callers check
// first that eight bytes remain.
inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The top bit of each byte: a word ANDed with this is zero only when all eight bytes are ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

} // namespace

// Returns false, with out grown by exactly s.size() bytes, when every unit is ASCII.
bool appendWtf8(std::string& out, std::u16string_view s) {
    const std::size_t n = s.size();
    const std::size_t old = out.size();
    // Most texts are ASCII throughout: one unit, one byte.
    out.resize(old + n);
    char* d = out.data() + old;
    std::size_t i = 0;
    while (i < n && s[i] < 0x80) {
        d[i] = char(s[i]);
        ++i;
    }
    if (i == n)
        return false;
    // At the first non-ASCII unit, the speculative tail is cut back to the i bytes already
    // written. The rest is appended unit by unit, since byte counts no longer match unit counts.
    out.resize(old + i);
    for (; i < n; ++i) {
        // Units from 0x800 to 0xFFFF that are not part of a valid high-low pair, lone surrogates
        // included, take the final three-byte branch.
        std::uint32_t c = s[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 &&
                   s[i + 1] < 0xE000) {
            // Combines the pair and consumes the low unit: D83D DE00 gives 0x1F600, written as F0
            // 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00u);
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Also a lone surrogate.
            out += char(0xE0 | c >> 12);
            // A lone 0xD800 becomes ED A0 80, which appendUtf16 turns back into 0xD800 and
            // findSurrogate reports.
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

void appendUtf16(std::u16string& out, std::string_view s) {
    const std::size_t n = s.size();
    const std::size_t old = out.size();
    out.resize(old + n); // never more units than bytes
    char16_t* d = out.data() + old;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < n) {
        // Fast path: eight ASCII bytes map one-to-one onto eight units.
        if (i + 8 <= n && (load8(s.data() + i) & kHighBits) == 0) {
            for (int j = 0; j < 8; ++j)
                d[k + j] = p[i + j];
            i += 8;
            k += 8;
            continue;
        }
        std::uint32_t c = p[i];
        if (c < 0x80) {
            d[k++] = char16_t(c);
            ++i;
            continue;
        }
        // The length comes from the lead byte alone and continuation bytes are not checked. That
        // is why the input must come from appendWtf8 or pass isStrictUtf8.
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + len > n) {
            d[k++] = 0xFFFD; // cannot happen for the engine's own text
            break;
        }
        if (len == 2) {
            c = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
        } else if (len == 3) {
            c = (c & 0x0F) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3F);
        } else {
            // F0 9F 98 80 yields 0x1F600, written as the pair D83D DE00. Three-byte sequences,
            // encoded surrogates included, yield one unit.
            c = (c & 0x07) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 |
                (p[i + 3] & 0x3F);
            c -= 0x10000;
            d[k++] = char16_t(0xD800 + (c >> 10));
            c = 0xDC00 + (c & 0x3FF);
        }
        d[k++] = char16_t(c);
        i += len;
    }
    // Shrinks to the units actually written, which are fewer than the bytes whenever s held
    // non-ASCII.
    out.resize(old + k);
}

// Every byte that is not a continuation byte (10xxxxxx) counts as one unit, and each four-byte
// lead adds one more for its surrogate pair. Example: C3 A9 F0 9F 98 80 ("é" and U+1F600) gives 1
// + 2 = 3.
std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (unsigned char c : s)
        units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return units;
}

// nonAscii is set at the first non-ASCII lead byte, even when the text later turns out malformed
// and false is returned.
bool isStrictUtf8(std::string_view s, bool* nonAscii) {
    const std::size_t n = s.size();
    if (nonAscii)
        *nonAscii = false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    auto cont = [&](std::size_t at, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return at < n && p[at] >= lo && p[at] <= hi;
    };
    while (i < n) {
        if (i + 8 <= n && (load8(s.data() + i) & kHighBits) == 0) {
            i += 8;
            continue;
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (nonAscii)
            *nonAscii = true;
        // C0 and C1 are excluded because they could only start overlong two-byte forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(i + 1))
                return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 the second byte must be A0 or more, or the form is overlong. After ED it
            // must be 9F or less, so ED A0 80, an encoded surrogate, fails here.
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2))
                return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 needs 90 or more to avoid overlong forms, and F4 allows at most 8F so nothing
            // exceeds U+10FFFF. F5 and above fall to the final rejection.
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2) || !cont(i + 3))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// Length of the well-formed sequence at s[i], 0 when none starts there.
std::size_t sequenceLength(const unsigned char* p, std::size_t i, std::size_t n) {
    auto cont = [&](std::size_t at, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return at < n && p[at] >= lo && p[at] <= hi;
    };
    // Applies the same byte limits as isStrictUtf8, one sequence at a time.
    const unsigned c = p[i];
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF)
        return cont(i + 1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) && cont(i + 2) ? 3 : 0;
    if (c >= 0xF0 && c <= 0xF4)
        return cont(i + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && cont(i + 2) &&
                       cont(i + 3)
                   ? 4
                   : 0;
    return 0;
}

} // namespace

// Each well-formed run is copied in one append. Each byte that starts no sequence becomes U+FFFD
// (EF BF BD), and scanning resumes at the next byte. Example: "a", C3, "b" yields "a", U+FFFD, "b"
// and returns 1, while an encoded surrogate ED A0 80 costs three replacements, because A0 and 80
// cannot start a sequence either.
std::size_t appendUtf8Lossy(std::string& out, std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t losses = 0;
    std::size_t run = 0; // start of the well-formed stretch being copied
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t len = sequenceLength(p, i, s.size())) {
            i += len;
            continue;
        }
        out.append(s.substr(run, i - run));
        out += "\xEF\xBF\xBD";
        ++losses;
        run = ++i;
    }
    // Appends the last well-formed stretch, which is the whole input when nothing was replaced.
    out.append(s.substr(run));
    return losses;
}

// ED leads the three-byte forms of U+D000 to U+DFFF. A second byte of A0 or more means U+D800 to
// U+DFFF, a surrogate as appendWtf8 writes it.
std::size_t findSurrogate(std::string_view s) {
    for (std::size_t i = s.find('\xED'); i != std::string_view::npos; i = s.find('\xED', i + 1))
        if (i + 1 < s.size() && std::uint8_t(s[i + 1]) >= 0xA0)
            return i;
    return std::string_view::npos;
}

std::size_t countByte(std::string_view s, char c) {
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time; each lane of the sum counts up to 255 matches.
    const __m128i wanted = _mm_set1_epi8(c);
    // cmpeq puts 0xFF, that is -1, in each matching lane, so subtracting it adds one. The inner
    // loop stops after 255 blocks so that no byte lane can wrap.
    while (i + 16 <= s.size()) {
        __m128i sum = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= s.size(); ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(v, wanted));
        }
        // Summing absolute differences against zero adds the eight byte lanes of each half into a
        // 64-bit value; both halves are then added to count.
        const __m128i total = _mm_sad_epu8(sum, _mm_setzero_si128());
        count += std::size_t(_mm_cvtsi128_si64(total)) +
                 std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    }
#endif
    // Scalar tail for the last fewer than 16 bytes, or for the whole text without SSE2.
    for (; i < s.size(); ++i)
        count += s[i] == c;
    return count;
}

void appendLog(std::u16string& log, std::size_t limit, const char* event,
               std::initializer_list<LogAttr> attrs) {
    // The limit is checked before writing, so the record that crosses it is still written in full.
    // With limit 100, a log of 100 characters still grows and one of 101 does not.
    if (log.size() > limit)
        return;
    log += u'<';
    log += widen(event);
    for (const LogAttr& a : attrs) {
        log += u' ';
        // Event and attribute names go in as they are. Only values pass through escapeAttribute,
        // so quotes or '<' inside a value cannot break the record.
        log += widen(a.name);
        log += u"=\"";
        log += XmlDocument::escapeAttribute(a.value);
        log += u'"';
    }
    log += u"/>";
}

namespace {

// Value of the pseudo-attribute name in s (as in an xml declaration), empty when absent.
std::u16string pseudoAttribute(std::u16string_view s, std::u16string_view name) {
    std::size_t i = 0;
    while (i < s.size()) {
        // A hit must stand at the start or after whitespace, then be followed by optional spaces,
        // '=', optional spaces and a quote; otherwise the search resumes after it, so "xencoding="
        // is skipped. Example: ` version="1.0" encoding='UTF-8'` with name "encoding" gives
        // "UTF-8".
        std::size_t p = s.find(name, i);
        if (p == std::u16string_view::npos)
            return {};
        i = p + name.size();
        if (p > 0 && !isSpace(s[p - 1]))
            continue;
        std::size_t j = i;
        while (j < s.size() && isSpace(s[j]))
            ++j;
        if (j >= s.size() || s[j] != u'=')
            continue;
        ++j;
        while (j < s.size() && isSpace(s[j]))
            ++j;
        if (j >= s.size() || (s[j] != u'"' && s[j] != u'\''))
            continue;
        // The value ends at the next quote of the same kind, so the other kind may appear inside
        // it. An unclosed value gives an empty result.
        std::size_t q = s.find(s[j], j + 1);
        if (q == std::u16string_view::npos)
            return {};
        return std::u16string(s.substr(j + 1, q - j - 1));
    }
    return {};
}

std::u16string lowered(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        c = lowerAscii(c);
    return out;
}

} // namespace

std::u16string declaredEncoding(std::u16string_view head) {
    std::size_t i = 0;
    // A leading byte-order mark, then whitespace, may come before the declaration.
    if (i < head.size() && head[i] == 0xFEFF)
        ++i;
    while (i < head.size() && isSpace(head[i]))
        ++i;
    std::u16string_view rest = head.substr(i);
    // Only "<?xml" followed by whitespace counts, so "<?xml-stylesheet" is not a declaration. The
    // encoding search stops at "?>", so later text is never read.
    if (rest.size() > 5 && rest.substr(0, 5) == u"<?xml" && isSpace(rest[5])) {
        std::size_t end = rest.find(u"?>");
        return pseudoAttribute(
            rest.substr(5, end == std::u16string_view::npos ? rest.npos : end - 5), u"encoding");
    }
    // An HTML text: a meta Content-Type inside head inside html. The head is often cut off
    // before its end tag, so only the order of the start tags is looked at.
    XmlDocument doc(XmlDocument::kIgnoreCase);
    doc.loadText(std::u16string(head));
    // Stage 0 waits for html, stage 1 for head, and stage 2 examines meta elements. A meta before
    // head, or a head before html, is passed over.
    int stage = 0;
    for (std::size_t r = 1; r < doc.elementCount(); ++r) {
        // Elements are visited in index order starting at 1, with names lowered for the
        // comparisons.
        std::u16string name = lowered(doc.elementName(int(r)));
        if (stage == 0 && name == u"html")
            stage = 1;
        else if (stage == 1 && name == u"head")
            stage = 2;
        else if (stage == 2 && name == u"meta") {
            // readAttribute works on the current element; walk to it.
            const XmlDocument::Element& e = doc.element(int(r));
            std::u16string_view tag =
                std::u16string_view(doc.text()).substr(e.start, e.startTagLength);
            // The lowered copy lets "http-equiv" match in any case. Its value, lowered, must be
            // "content-type"; other metas are skipped and the stage is kept.
            std::u16string low = lowered(tag);
            if (lowered(pseudoAttribute(low, u"http-equiv")) != u"content-type")
                continue;
            // The content value is read from the unlowered tag, so the charset keeps its spelling.
            // Only these two spellings of the attribute name are tried.
            std::u16string content = pseudoAttribute(tag, u"content");
            if (content.empty())
                content = pseudoAttribute(tag, u"CONTENT");
            std::u16string lc = lowered(content);
            // Positions in lc match those in content because lowering changes no lengths. For
            // "text/html; charset=ISO-8859-1" the value runs from after "charset=" to the end,
            // giving "ISO-8859-1"; a ';' or whitespace would end it sooner.
            std::size_t p = lc.find(u"charset=");
            if (p == std::u16string::npos)
                continue;
            p += 8;
            std::size_t q = p;
            while (q < content.size() && content[q] != u';' && !isSpace(content[q]))
                ++q;
            return content.substr(p, q - p);
        }
    }
    // Empty when no html, head and meta appear in that order, or no such meta declares
    // content-type with a "charset=".
    return {};
}

} // namespace xmlengine

using namespace xmlengine;

// Escapes all five XML specials, both quotes included, so the result fits between either kind of
// quote; appendLog relies on this for its values.
std::u16string XmlDocument::escapeAttribute(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size() + 8);
    for (char16_t c : value) {
        switch (c) {
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Leaves quotes as they are, since text content has no delimiter to protect, but still escapes
// '>'.
std::u16string XmlDocument::escapeContent(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size() + 8);
    for (char16_t c : value) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Recognised references become their characters, and anything else starting with '&' is kept
// literally. Example: "a&lt;b&x" gives "a<b&x", and "&AMP;" gives "&" through lookupEntity's case
// folding.
std::u16string XmlDocument::unescape(std::u16string_view value) {
    std::size_t amp = value.find(u'&');
    // With no '&' nothing can change, so the text is returned as a copy.
    if (amp == std::u16string_view::npos)
        return std::u16string(value);
    std::u16string out;
    out.reserve(value.size());
    // Text before the first '&' is copied in one piece.
    out.append(value.substr(0, amp));
    std::size_t i = amp;
    while (i < value.size()) {
        char16_t c = value[i];
        if (c == u'&') {
            std::size_t j = takeReference(value, i, out);
            if (j != i) {
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
