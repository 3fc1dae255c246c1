/*
 * Turns what a profile load found into paired English and Chinese texts: a refusal reason chosen
 * by the fault, one warning line per clamped number, and one summary message for all clamps. The
 * summary is built from the warning lines and shows only the first ten of them. A read failure
 * takes its wording from fileFaultReason of the file result.
 */
#include "app/profile/ProfileReport.h"

#include "app/config/Utf8.h"

#include <string>

namespace {

// The program shows at most this many clamped numbers in its one message.
constexpr std::size_t kSummaryLines = 10;

} // namespace

TextPair profileLoadReason(const ProfileLoad& load) {
    switch (load.fault) {
    case ProfileFault::None:
        return {};
    case ProfileFault::CannotRead: {
        const TextPair why = fileFaultReason(load.file);
        return {"cannot read the profile: " + why.en, "无法读取配置文件：" + why.zh};
    }
    case ProfileFault::NotAProfile:
        return {"not a valid profile", "不是有效的配置文件"};
    case ProfileFault::TooManyItems:
        return {"not a valid profile: its lists would take far more memory than a profile of "
                "its size needs",
                "不是有效的配置文件：其列表所需的内存远远超出同样大小的配置文件"};
    // rootLeftOpen chooses between the two messages, and both name openElement in angle brackets.
    case ProfileFault::Incomplete: {
        const std::string name = "<" + toUtf8(load.openElement) + ">";
        if (load.rootLeftOpen)
            return {"not a complete profile (cut short?): its root " + name + " is never closed",
                    "配置文件不完整（可能被截断）：根元素 " + name + " 没有结束"};
        return {"not a complete profile (cut short?): the file ends inside " + name,
                "配置文件不完整（可能被截断）：文件在 " + name + " 内部结束"};
    }
    }
    // Reached only when fault holds a value outside the named cases; it gives an empty pair, as
    // None does.
    return {};
}

TextPair profileClampWarning(const ProfileClamp& c) {
    const std::string line = std::to_string(c.line);
    const std::string field = toUtf8(c.field);
    const std::string value = std::to_string(c.value);
    // The range is written as low..high, e.g. low 0 and high 255 give "0..255".
    const std::string range = std::to_string(c.low) + ".." + std::to_string(c.high);
    const std::string taken = std::to_string(c.taken);
    return {"line " + line + ": " + field + "=" + value + " is outside " + range + "; " + taken +
                " is used",
            "第 " + line + " 行：" + field + "=" + value + " 超出 " + range + "，改用 " + taken};
}

TextPair profileClampSummary(const ProfileLoad& load) {
    // With no clamps the pair stays empty, so a caller has nothing to show.
    if (load.clamps.empty())
        return {};
    const std::string count = std::to_string(load.clamps.size());
    TextPair text{"The profile was loaded. " + count +
                      " of its numbers lay outside their ranges and were set to the nearest "
                      "allowed value:",
                  "配置文件已载入。其中 " + count + " 个数值超出范围，已改为最接近的允许值："};
    // For example, 13 clamps give a header saying 13, lines for the first 10, then "... and 3
    // more.".
    for (std::size_t i = 0; i < load.clamps.size() && i < kSummaryLines; ++i) {
        const TextPair line = profileClampWarning(load.clamps[i]);
        text.en += "\n" + line.en;
        text.zh += "\n" + line.zh;
    }
    if (load.clamps.size() > kSummaryLines) {
        const std::string more = std::to_string(load.clamps.size() - kSummaryLines);
        text.en += "\n... and " + more + " more.";
        text.zh += "\n……另有 " + more + " 个。";
    }
    return text;
}
