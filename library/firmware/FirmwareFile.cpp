/*
 * Decides whether a file may be sent to the keyboard as firmware. checkFirmwareFile reads the file
 * through readFirmwareText, which maps the platform's file faults onto FirmwareFault, then tests
 * the file name against the model prefix, then hands the text to checkIntelHex. checkIntelHex
 * walks the text line by line and stops at the first bad record; otherwise it returns the records
 * rebuilt as CR LF lines for the download. firmwareFaultReason turns the resulting FirmwareCheck
 * into an English and a Chinese sentence.
 */
#include "library/firmware/FirmwareFile.h"

#include "library/firmware/HexDigit.h"
#include "library/platform/Files.h"
#include "library/transport/KeyboardProtocol.h"

#include <vector>

namespace {

FirmwareCheck refuse(FirmwareFault fault, std::size_t line = 0, long long detail = 0) {
    FirmwareCheck check;
    check.fault = fault;
    check.line = line;
    check.detail = detail;
    return check;
}

// Reads the whole file the way every file the user names is read (without waiting on a
// pipe, regular files only, within the size limit).
FirmwareCheck readFirmwareText(const std::filesystem::path& file, std::string& text) {
    const FileResult read = readRegularFile(file, kMaxFirmwareFileBytes, text);
    switch (read.fault) {
    case FileFault::None:
        return {};
    case FileFault::NotRegularFile:
        return refuse(FirmwareFault::NotRegularFile);
    case FileFault::TooLarge:
        return refuse(FirmwareFault::TooLarge);
    case FileFault::ReadError:
        return refuse(FirmwareFault::ReadError, 0, read.error);
    // A file that cannot be opened and any CannotWrite fault both end as CannotOpen below, keeping
    // the system's error number in detail.
    case FileFault::CannotOpen:
    case FileFault::CannotWrite:
        break;
    }
    return refuse(FirmwareFault::CannotOpen, 0, read.error);
}

} // namespace

FirmwareCheck checkIntelHex(std::string_view text) {
    FirmwareCheck result;
    bool ended = false;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A line is cut at the first CR or LF, and the steps below take CR LF as one line end. A
        // lone CR and a lone LF also work, while LF followed by CR gives two ends with an empty
        // line between them.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Blanks at the end of a line are no part of the record (some tools pad lines).
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
        // Blank lines are counted too, so a fault's number names the line as it stands in the
        // file.
        ++lineNumber;

        if (line.empty())
            continue;
        if (line[0] != ':')
            return refuse(FirmwareFault::NotARecord, lineNumber);
        const std::string_view digits = line.substr(1);
        std::vector<int> bytes;
        bytes.reserve(digits.size() / 2);
        // Digits are taken in pairs, and a bad digit is reported before an odd count: ':1A2' gives
        // OddDigitCount, but ':1AG' gives NotHexDigit.
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int high = hexDigitValue(digits[i]);
            const int low = i + 1 < digits.size() ? hexDigitValue(digits[i + 1]) : 0;
            if (high < 0 || low < 0)
                return refuse(FirmwareFault::NotHexDigit, lineNumber);
            if (i + 1 >= digits.size())
                return refuse(FirmwareFault::OddDigitCount, lineNumber);
            bytes.push_back(high * 16 + low);
        }
        if (bytes.size() < 5)
            return refuse(FirmwareFault::RecordTooShort, lineNumber);
        // The keyboard takes each record as one report, with room for 62 bytes after ':'.
        if (bytes.size() > kFirmwareRecordBytes)
            return refuse(FirmwareFault::RecordTooLong, lineNumber,
                          static_cast<long long>(bytes.size()));
        // The count byte names only the data bytes: a record with 3 data bytes has 8 bytes in all,
        // so its first byte must be 3.
        if (static_cast<std::size_t>(bytes[0]) != bytes.size() - 5)
            return refuse(FirmwareFault::ByteCountMismatch, lineNumber);
        int sum = 0;
        for (int b : bytes)
            sum += b;
        // All bytes, the checksum included, must add up to 0 modulo 256: for ':00000001FF' that is
        // 0+0+0+1+0xFF = 0x100, whose low byte is 0.
        if ((sum & 0xFF) != 0)
            return refuse(FirmwareFault::ChecksumMismatch, lineNumber);
        const int type = bytes[3];
        if (type > 5)
            return refuse(FirmwareFault::UnknownRecordType, lineNumber, type);
        if (type == 1 && bytes[0] != 0)
            return refuse(FirmwareFault::EndRecordWithData, lineNumber);
        // The trimmed line is stored with CR LF whatever the file used, which is what the
        // download's line rules need to send one report per record.
        result.text.append(line);
        result.text.append("\r\n");
        ++result.records;
        // The image ends with its end-of-file record; what some tools write after it (a
        // Ctrl-Z end mark, a trailer) is not sent.
        if (type == 1) {
            ended = true;
            break;
        }
    }
    // Only blank lines lead to NoRecords; since the loop stops at the end record, ended being set
    // means at least one record was kept.
    if (result.records == 0)
        return refuse(FirmwareFault::NoRecords);
    if (!ended)
        return refuse(FirmwareFault::NoEndRecord);
    return result;
}

FirmwareCheck checkFirmwareFile(const std::filesystem::path& file, std::string_view prefix) {
    std::string text;
    FirmwareCheck check = readFirmwareText(file, text);
    // rfind at position 0 matches only at the first character, so this is a case-sensitive
    // starts-with test on the bare name; it runs before the text check, so a wrong name wins over
    // bad text.
    if (check.ok() && file.filename().string().rfind(prefix, 0) != 0)
        check = refuse(FirmwareFault::WrongModel);
    if (check.ok())
        check = checkIntelHex(text);
    // The prefix is stored on every result, success included, so firmwareFaultReason can quote it
    // for WrongModel.
    check.prefix = prefix;
    return check;
}

TextPair firmwareFaultReason(const FirmwareCheck& check) {
    const std::string n = std::to_string(check.detail);
    TextPair reason;
    switch (check.fault) {
    case FirmwareFault::None:
        return {};
    case FirmwareFault::CannotOpen:
        return fileFaultReason({FileFault::CannotOpen, static_cast<int>(check.detail)});
    case FirmwareFault::NotRegularFile:
        return fileFaultReason({FileFault::NotRegularFile});
    case FirmwareFault::TooLarge: {
        const std::string mib = std::to_string(kMaxFirmwareFileBytes >> 20);
        return {"larger than any firmware image (" + mib + " MiB)",
                "文件太大，不可能是固件（" + mib + " MiB）"};
    }
    case FirmwareFault::ReadError:
        return fileFaultReason({FileFault::ReadError, static_cast<int>(check.detail)});
    case FirmwareFault::WrongModel:
        return {"the file name must begin with \"" + check.prefix + "\"",
                "文件名必须以 \"" + check.prefix + "\" 开头"};
    case FirmwareFault::NoRecords:
        reason = {"the file holds no records", "文件中没有记录"};
        break;
    case FirmwareFault::NoEndRecord:
        reason = {"no end-of-file record", "缺少文件结束记录"};
        break;
    case FirmwareFault::NotARecord:
        reason = {"the line does not begin with ':'", "该行不是以 ':' 开头"};
        break;
    case FirmwareFault::NotHexDigit:
        reason = {"a character that is no hexadecimal digit", "含有非十六进制字符"};
        break;
    case FirmwareFault::OddDigitCount:
        reason = {"an odd number of hexadecimal digits", "十六进制数字个数为奇数"};
        break;
    case FirmwareFault::RecordTooShort:
        reason = {"the record is too short", "记录太短"};
        break;
    case FirmwareFault::RecordTooLong: {
        const std::string most = std::to_string(kFirmwareRecordBytes);
        reason = {"the record has " + n + " bytes, more than the " + most + " the keyboard takes",
                  "记录有 " + n + " 个字节，超过键盘可接收的 " + most + " 个"};
        break;
    }
    case FirmwareFault::ByteCountMismatch:
        reason = {"the byte count does not match the record's data", "字节数与记录的数据不符"};
        break;
    case FirmwareFault::ChecksumMismatch:
        reason = {"checksum mismatch", "校验和错误"};
        break;
    case FirmwareFault::UnknownRecordType:
        reason = {"unknown record type " + n, "未知的记录类型 " + n};
        break;
    case FirmwareFault::EndRecordWithData:
        reason = {"the end-of-file record carries data", "文件结束记录带有数据"};
        break;
    }
    if (check.line > 0) {
        const std::string line = std::to_string(check.line);
        reason.en = "line " + line + ": " + reason.en;
        reason.zh = "第 " + line + " 行：" + reason.zh;
    }
    return reason;
}
