// Reading and writing whole documents: byte-order marks, encodings (through iconv) and
// a save that never leaves a half-written file in place of the old one.

#include "app/profile/xml/XmlDocument.h"
#include "app/profile/xml/XmlInternal.h"
#include "library/platform/Files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

using namespace xmlengine;

namespace {

const char* hostUtf16() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts in (units of inUnit bytes) into out, whose bytes are appended in the target
// encoding. Input that cannot be converted is replaced by replacement and skipped one unit
// at a time (a whole surrogate pair for UTF-16 input); losses counts the replacements.
// False when the converter cannot be opened.
template <typename Out>
bool convert(const char* to, const char* from, const char* in, std::size_t inLen, Out& out,
             std::string_view replacement, std::size_t inUnit, std::size_t& losses,
             std::size_t estimate) {
    Iconv cd(to, from);
    if (!cd.ok())
        return false;
    constexpr std::size_t unit = sizeof(typename Out::value_type);
    std::size_t used = out.size() * unit;
    estimate += used + 16;
    out.resize((estimate + unit - 1) / unit);
    char* src = const_cast<char*>(in);
    std::size_t left = inLen;
    auto grow = [&] { out.resize(out.size() * 2 + 16); };
    auto put = [&](std::string_view bytes) {
        while (out.size() * unit - used < bytes.size())
            grow();
        std::memcpy(reinterpret_cast<char*>(out.data()) + used, bytes.data(), bytes.size());
        used += bytes.size();
    };
    while (left > 0) {
        char* dst = reinterpret_cast<char*>(out.data()) + used;
        std::size_t room = out.size() * unit - used;
        std::size_t before = room;
        std::size_t r = iconv(cd.get(), &src, &left, &dst, &room);
        used += before - room;
        if (r != std::size_t(-1))
            break;
        if (errno == E2BIG) {
            grow();
        } else if (errno == EILSEQ || errno == EINVAL) {
            std::size_t skip = std::min(left, inUnit);
            if (inUnit == 2 && left >= 4) {
                // A surrogate pair the target cannot hold is one character.
                const int h = std::endian::native == std::endian::little ? 1 : 0;
                unsigned hi = std::uint8_t(src[h]);
                unsigned lo = std::uint8_t(src[2 + h]);
                if (hi >= 0xD8 && hi <= 0xDB && lo >= 0xDC && lo <= 0xDF)
                    skip = 4;
            }
            put(replacement);
            ++losses;
            src += skip;
            left -= skip;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        } else {
            out.resize((used + unit - 1) / unit);
            return false;
        }
    }
    // Flush any shift state.
    for (;;) {
        char* dst = reinterpret_cast<char*>(out.data()) + used;
        std::size_t room = out.size() * unit - used;
        std::size_t before = room;
        std::size_t r = iconv(cd.get(), nullptr, nullptr, &dst, &room);
        used += before - room;
        if (r != std::size_t(-1) || errno != E2BIG)
            break;
        grow();
    }
    out.resize((used + unit - 1) / unit);
    return true;
}

// Decodes bytes into UTF-16; undecodable bytes become U+FFFD.
bool decode(const char* encoding, std::string_view bytes, std::u16string& out,
            std::size_t& losses) {
    out.clear();
    const char16_t fffd = 0xFFFD;
    std::string_view rep(reinterpret_cast<const char*>(&fffd), sizeof fffd);
    // No byte decodes to more than one UTF-16 unit.
    return convert(hostUtf16(), encoding, bytes.data(), bytes.size(), out, rep, 1, losses,
                   bytes.size() * 2);
}

// The UTF-8 test: every byte from 0x80 on starts a sequence whose length its leading bits
// give, none cut off by the end. Following bytes must be continuation bytes (10xxxxxx):
// accepting any byte with the top bit set would take most Chinese ANSI text for UTF-8 and
// then garble it.
bool looksLikeUtf8(std::string_view b) {
    std::size_t n = b.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = std::uint8_t(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = (c & 0xE0) == 0xC0   ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
        if (!len || i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((std::uint8_t(b[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

void logFileError(std::u16string& log, int err) {
    appendLog(log, XmlDocument::kResultLimit, "file_error",
              {{"msg", widen(std::strerror(err))}, {"n", number(err)}});
}

bool appendToFile(const std::filesystem::path& path, std::string_view data, int& err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < data.size();) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0) {
            err = errno;
            ok = false;
        } else {
            done += std::size_t(w);
        }
    }
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    return ok;
}

// Reads a whole file as every file the user names is read: never waiting on a pipe,
// regular files only, at most kMaxFileSize.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::u16string& log) {
    const FileResult read = readRegularFile(path, XmlDocument::kMaxFileSize, bytes);
    if (read.fault == FileFault::TooLarge) {
        appendLog(log, XmlDocument::kResultLimit, "truncation_error",
                  {{"n", number((long long)XmlDocument::kMaxFileSize)}});
        return false;
    }
    if (!read.ok()) {
        // A pipe or a device has no error number of its own; it cannot be opened as a file.
        logFileError(log, read.fault == FileFault::NotRegularFile ? ENODEV : read.error);
        return false;
    }
    return true;
}

// The byte-order mark at the start of bytes: its flag and length.
int byteOrderMark(std::string_view bytes, std::size_t& length) {
    auto at = [&](std::size_t i) { return std::uint8_t(bytes[i]); };
    length = 0;
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        length = 3;
        return XmlDocument::kBomUtf8;
    }
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        length = 2;
        return XmlDocument::kBomUtf16LE;
    }
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        length = 2;
        return XmlDocument::kBomUtf16BE;
    }
    return 0;
}

void logByteOrderMark(std::u16string& log, int bom) {
    if (bom)
        appendLog(log, XmlDocument::kResultLimit, "bom",
                  {{"encoding", bom == XmlDocument::kBomUtf8      ? u"UTF-8"
                                : bom == XmlDocument::kBomUtf16LE ? u"UTF-16LE"
                                                                  : u"UTF-16BE"}});
}

// UTF-16 text after its mark: calls unit(u) for every unit that is not zero, and logs what
// was odd about it. Returns the number of units read.
template <typename Unit>
std::size_t readUtf16(std::string_view bytes, bool big, std::u16string& log, Unit unit) {
    std::size_t n = bytes.size();
    if (n % 2) {
        appendLog(log, XmlDocument::kResultLimit, "truncation_error",
                  {{"length", number((long long)n)}, {"offset", number((long long)(n - 1))}});
        --n;
    }
    if (big)
        appendLog(log, XmlDocument::kResultLimit, "endian_swap",
                  {{"length", number((long long)n / 2)}});
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t nulls = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        char16_t u = big ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
        if (u)
            unit(u);
        else
            ++nulls;
    }
    if (nulls)
        appendLog(log, XmlDocument::kResultLimit, "nulls_removed",
                  {{"count", number((long long)nulls)}});
    appendLog(
        log, XmlDocument::kResultLimit, "read",
        {{"encoding", big ? u"UTF-16BE" : u"UTF-16LE"}, {"length", number((long long)(n / 2))}});
    return n / 2;
}

// Bytes of a file that is not UTF-16: takes off the mark and the zero bytes (in place) and
// finds the encoding: the mark's, the declared one, UTF-8 for a text starting with "<",
// else UTF-8 when the bytes are valid UTF-8 and the ANSI code page when not. readCount
// receives the number of bytes after the mark.
std::string prepareBytes(std::string& bytes, std::size_t markLength, int bom, std::u16string& log,
                         std::size_t& readCount) {
    bytes.erase(0, markLength);
    readCount = bytes.size();
    if (std::memchr(bytes.data(), 0, bytes.size())) {
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
        appendLog(log, XmlDocument::kResultLimit, "nulls_removed",
                  {{"count", number((long long)(readCount - bytes.size()))}});
    }
    if (bom == XmlDocument::kBomUtf8)
        return "UTF-8";
    std::u16string head;
    const std::string_view start = std::string_view(bytes).substr(0, 1024);
    if (isStrictUtf8(start)) {
        appendUtf16(head, start);
    } else {
        std::size_t lost = 0;
        decode("UTF-8", start, head, lost);
    }
    std::string cp = XmlDocument::codePageForName(xmlengine::declaredEncoding(head));
    if (cp.empty() && !bytes.empty() && bytes[0] == '<')
        cp = "UTF-8";
    if (cp.empty()) {
        cp = looksLikeUtf8(bytes) ? "UTF-8" : XmlDocument::ansiCodePage();
        appendLog(log, XmlDocument::kResultLimit, "utf8_detection", {{"encoding", widen(cp)}});
    }
    return cp;
}

// The encoding a text is written in: the byte-order mark flags ask for UTF-16, else the
// one declared at its beginning, else UTF-8.
std::string saveEncoding(int flags, std::u16string_view head) {
    if (flags & XmlDocument::kBomUtf16LE)
        return "UTF-16LE";
    if (flags & XmlDocument::kBomUtf16BE)
        return "UTF-16BE";
    std::string cp = XmlDocument::codePageForName(xmlengine::declaredEncoding(head));
    return cp.empty() ? "UTF-8" : cp;
}

std::string markBytes(int flags, const std::string& cp) {
    if (flags & XmlDocument::kBomUtf16LE)
        return "\xFF\xFE";
    if (flags & XmlDocument::kBomUtf16BE)
        return "\xFE\xFF";
    if ((flags & XmlDocument::kBomUtf8) && cp == "UTF-8")
        return "\xEF\xBB\xBF";
    return {};
}

// UTF-8 in the engine's form -> UTF-8 for a file: a lone surrogate, which UTF-8 cannot
// hold, becomes "?" as the converter would make it. Appends to out; returns the losses.
std::size_t appendFileUtf8(std::string& out, std::string_view text) {
    std::size_t losses = 0;
    for (std::size_t p; (p = findSurrogate(text)) != std::string_view::npos;) {
        out.append(text.substr(0, p));
        out += '?';
        ++losses;
        text.remove_prefix(p + 3);
    }
    out.append(text);
    return losses;
}

// text in UTF-16 -> bytes in cp (appended); cp becomes UTF-8 when this system's iconv has
// no converter for it. Returns the losses.
std::size_t encodeText(std::u16string_view text, std::string& cp, std::string& bytes) {
    std::size_t losses = 0;
    if (cp == "UTF-8") {
        std::string wtf8;
        appendWtf8(wtf8, text);
        return appendFileUtf8(bytes, wtf8);
    }
    // The replacement for what the target cannot hold, in the target encoding.
    std::string question;
    {
        const char16_t q = u'?';
        std::size_t unused = 0;
        convert(cp.c_str(), hostUtf16(), reinterpret_cast<const char*>(&q), sizeof q, question, "?",
                2, unused, 8);
        if (question.empty())
            question = "?";
    }
    const std::size_t keep = bytes.size();
    if (!convert(cp.c_str(), hostUtf16(), reinterpret_cast<const char*>(text.data()),
                 text.size() * 2, bytes, question, 2, losses, text.size() + 16)) {
        // A code page this system's iconv does not have: UTF-8 holds everything.
        cp = "UTF-8";
        bytes.resize(keep);
        losses = 0;
        std::string wtf8;
        appendWtf8(wtf8, text);
        return appendFileUtf8(bytes, wtf8);
    }
    return losses;
}

bool writeBytes(const std::filesystem::path& path, std::string_view bytes, int flags,
                std::u16string& log) {
    int err = 0;
    bool ok = true;
    if (flags & XmlDocument::kAppendFile) {
        ok = appendToFile(path, bytes, err);
    } else {
        // Replaced only once the new contents are on disk (library/platform/Files.h).
        const FileResult written = replaceFile(path, bytes);
        ok = written.ok();
        err = written.fault == FileFault::NotRegularFile ? ENODEV : written.error;
    }
    if (!ok)
        logFileError(log, err);
    return ok;
}

} // namespace

std::string XmlDocument::ansiCodePage() {
    const char* cs = nl_langinfo(CODESET);
    std::string s = cs ? cs : "";
    std::string low;
    for (char c : s)
        low += char(lowerAscii(char16_t(std::uint8_t(c))));
    if (low.empty() || low == "utf-8" || low == "utf8" || low == "ansi_x3.4-1968" ||
        low == "ascii" || low == "us-ascii")
        return "GB18030";
    return s;
}

std::string XmlDocument::codePageForName(std::u16string_view name) {
    std::string n;
    for (char16_t c : name) {
        if (c >= 0x80)
            return {};
        n += char(lowerAscii(c));
    }
    if (n == "utf-32")
        return "UTF-32LE";
    struct Name {
        const char* declared;
        const char* iconvName;
    };
    static const Name kNames[] = {
        {"utf-8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"utf-16", "UTF-16LE"},
        {"utf-16le", "UTF-16LE"},
        {"utf-16be", "UTF-16BE"},
        {"ucs-2", "UTF-16LE"},
        {"unicode", "UTF-16LE"},
        {"utf-32le", "UTF-32LE"},
        {"utf-32be", "UTF-32BE"},
        {"us-ascii", "ASCII"},
        {"ascii", "ASCII"},
        {"iso-8859-1", "ISO-8859-1"},
        {"latin1", "ISO-8859-1"},
        {"iso-8859-2", "ISO-8859-2"},
        {"iso-8859-3", "ISO-8859-3"},
        {"iso-8859-4", "ISO-8859-4"},
        {"iso-8859-5", "ISO-8859-5"},
        {"iso-8859-6", "ISO-8859-6"},
        {"iso-8859-7", "ISO-8859-7"},
        {"iso-8859-8", "ISO-8859-8"},
        {"iso-8859-9", "ISO-8859-9"},
        {"iso-8859-13", "ISO-8859-13"},
        {"iso-8859-15", "ISO-8859-15"},
        {"windows-1250", "CP1250"},
        {"windows-1251", "CP1251"},
        {"windows-1252", "CP1252"},
        {"windows-1253", "CP1253"},
        {"windows-1254", "CP1254"},
        {"windows-1255", "CP1255"},
        {"windows-1256", "CP1256"},
        {"windows-1257", "CP1257"},
        {"windows-1258", "CP1258"},
        {"windows-874", "CP874"},
        {"cp1252", "CP1252"},
        {"gb2312", "GB18030"},
        {"gbk", "GB18030"},
        {"cp936", "GB18030"},
        {"x-gbk", "GB18030"},
        {"gb18030", "GB18030"},
        {"big5", "BIG5"},
        {"cp950", "BIG5"},
        {"shift_jis", "SHIFT_JIS"},
        {"shift-jis", "SHIFT_JIS"},
        {"sjis", "SHIFT_JIS"},
        {"cp932", "CP932"},
        {"euc-jp", "EUC-JP"},
        {"iso-2022-jp", "ISO-2022-JP"},
        {"euc-kr", "EUC-KR"},
        {"ks_c_5601-1987", "CP949"},
        {"cp949", "CP949"},
        {"koi8-r", "KOI8-R"},
        {"koi8-u", "KOI8-U"},
        {"ibm437", "CP437"},
        {"cp437", "CP437"},
        {"ibm850", "CP850"},
        {"cp850", "CP850"},
    };
    for (const Name& e : kNames)
        if (n == e.declared)
            return e.iconvName;
    return {};
}

bool XmlDocument::loadFile(const std::filesystem::path& path, std::u16string& text, int& flags,
                           std::u16string& result) {
    result.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes, result))
        return false;
    std::size_t markLength = 0;
    const int bom = byteOrderMark(bytes, markLength);
    logByteOrderMark(result, bom);

    std::u16string decoded;
    if (bom == kBomUtf16LE || bom == kBomUtf16BE) {
        const std::string_view units = std::string_view(bytes).substr(markLength);
        decoded.reserve(units.size() / 2);
        readUtf16(units, bom == kBomUtf16BE, result, [&](char16_t u) { decoded += u; });
    } else {
        std::size_t readCount = 0;
        std::string cp = prepareBytes(bytes, markLength, bom, result, readCount);
        if (cp == "UTF-8" && isStrictUtf8(bytes)) {
            appendUtf16(decoded, bytes);
        } else {
            std::size_t lost = 0;
            if (!decode(cp.c_str(), bytes, decoded, lost)) {
                // A code page this system's iconv does not have: fall back to UTF-8.
                appendLog(result, kResultLimit, "converted_to",
                          {{"encoding", widen(cp)}, {"msg", u"no converter"}});
                cp = "UTF-8";
                lost = 0;
                decode(cp.c_str(), bytes, decoded, lost);
            }
        }
        appendLog(result, kResultLimit, "converted_to",
                  {{"encoding", u"UTF-16"}, {"length", number((long long)decoded.size())}});
        appendLog(result, kResultLimit, "read",
                  {{"encoding", widen(cp)}, {"length", number((long long)readCount)}});
    }
    text = std::move(decoded);
    flags = (flags & ~kBomFlags) | bom;
    return true;
}

bool XmlDocument::loadFile(const std::filesystem::path& path) {
    if (flags_ & kFileModeFlags)
        return false;
    result_.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes, result_))
        return false;
    std::size_t markLength = 0;
    const int bom = byteOrderMark(bytes, markLength);
    logByteOrderMark(result_, bom);

    std::string text;
    bool nonAscii = false;
    if (bom == kBomUtf16LE || bom == kBomUtf16BE) {
        const std::string_view units = std::string_view(bytes).substr(markLength);
        text.reserve(units.size() / 2);
        char16_t pending = 0; // a high surrogate waiting for its partner
        readUtf16(units, bom == kBomUtf16BE, result_, [&](char16_t u) {
            if (pending) {
                const char16_t pair[2] = {pending, u};
                const bool joined = u >= 0xDC00 && u < 0xE000;
                nonAscii |= appendWtf8(text, std::u16string_view(pair, joined ? 2 : 1));
                pending = 0;
                if (joined)
                    return;
            }
            if (u >= 0xD800 && u < 0xDC00)
                pending = u;
            else
                nonAscii |= appendWtf8(text, std::u16string_view(&u, 1));
        });
        if (pending)
            nonAscii |= appendWtf8(text, std::u16string_view(&pending, 1));
        std::string().swap(bytes);
    } else {
        std::size_t readCount = 0;
        std::string cp = prepareBytes(bytes, markLength, bom, result_, readCount);
        if (cp == "UTF-8" && isStrictUtf8(bytes, &nonAscii)) {
            // The common case: the file's bytes are the document's text as they are.
            text = std::move(bytes);
        } else {
            std::u16string decoded;
            std::size_t lost = 0;
            if (cp != "UTF-8" && !decode(cp.c_str(), bytes, decoded, lost)) {
                // A code page this system's iconv does not have: fall back to UTF-8.
                appendLog(result_, kResultLimit, "converted_to",
                          {{"encoding", widen(cp)}, {"msg", u"no converter"}});
                cp = "UTF-8";
            }
            if (cp == "UTF-8") {
                // Every byte that starts no character becomes U+FFFD, as the converter
                // makes it.
                text.reserve(bytes.size() + bytes.size() / 8);
                appendUtf8Lossy(text, bytes);
                nonAscii = true;
            } else {
                std::string().swap(bytes);
                nonAscii = appendWtf8(text, decoded);
            }
            std::string().swap(bytes);
            appendLog(result_, kResultLimit, "converted_to",
                      {{"encoding", u"UTF-8"}, {"length", number((long long)text.size())}});
        }
        appendLog(result_, kResultLimit, "read",
                  {{"encoding", widen(cp)}, {"length", number((long long)readCount)}});
    }
    buf_ = std::move(text);
    nonAscii_ = nonAscii;
    flags_ = (flags_ & ~kBomFlags) | bom;
    parse();
    rewind();
    return true;
}

bool XmlDocument::saveFile(const std::filesystem::path& path, const std::u16string& text,
                           int& flags, std::u16string& result) {
    result.clear();
    std::string cp = saveEncoding(flags, std::u16string_view(text).substr(0, 1024));
    std::string bytes = markBytes(flags, cp);
    const std::size_t losses = encodeText(text, cp, bytes);
    appendLog(result, kResultLimit, "converted_from",
              {{"encoding", u"UTF-16"}, {"length", number((long long)text.size())}});
    if (losses)
        appendLog(result, kResultLimit, "conversion_loss",
                  {{"encoding", widen(cp)}, {"count", number((long long)losses)}});
    if (!writeBytes(path, bytes, flags, result))
        return false;
    appendLog(result, kResultLimit, "write",
              {{"encoding", widen(cp)}, {"length", number((long long)bytes.size())}});
    return true;
}

bool XmlDocument::saveFile(const std::filesystem::path& path) {
    result_.clear();
    std::u16string head;
    appendUtf16(head, std::string_view(buf_).substr(0, 1024));
    std::string cp = saveEncoding(flags_, head);
    std::string bytes = markBytes(flags_, cp);
    std::size_t losses = 0;
    std::string_view out;
    if (cp == "UTF-8" && bytes.empty() && findSurrogate(buf_) == std::string_view::npos) {
        // The common case: the text is the file's bytes as it stands.
        out = buf_;
    } else {
        if (cp == "UTF-8") {
            losses = appendFileUtf8(bytes, buf_);
        } else {
            std::u16string text16;
            appendUtf16(text16, buf_);
            losses = encodeText(text16, cp, bytes);
        }
        out = bytes;
    }
    appendLog(result_, kResultLimit, "converted_from",
              {{"encoding", u"UTF-8"}, {"length", number((long long)buf_.size())}});
    if (losses)
        appendLog(result_, kResultLimit, "conversion_loss",
                  {{"encoding", widen(cp)}, {"count", number((long long)losses)}});
    if (!writeBytes(path, out, flags_, result_))
        return false;
    appendLog(result_, kResultLimit, "write",
              {{"encoding", widen(cp)}, {"length", number((long long)out.size())}});
    return true;
}
