/*
 * Wraps a HID backend so that each device it opens reports to a shared ReportLog. TraceBackend
 * forwards enumeration and access checks unchanged and wraps every opened device in a TraceDevice.
 * That wrapper records successful writes and reads as hex trace lines and marks the log failed on
 * errors. ReportLog guards its trace file and flags with one mutex, so devices can share it across
 * threads; linkFailed covers failures since the last resetFailure.
 */
#include "TraceBackend.h"

#include <algorithm>

namespace qorvantctl {

namespace {

// Number of body bytes on each trace line, after the report ID.
constexpr std::size_t kBodyBytes = 64;

class TraceDevice : public HidDevice {
public:
    TraceDevice(std::unique_ptr<HidDevice> inner, std::shared_ptr<ReportLog> log)
        : inner(std::move(inner)), log(std::move(log)) {}

    bool write(const std::uint8_t* report, std::size_t length) override {
        bool ok = inner->write(report, length);
        if (ok) {
            // Only writes the device accepted are traced; a refused write only sets the failure
            // flag.
            log->record('>', report, length);
        } else {
            log->noteFailure();
        }
        return ok;
    }

    int read(std::uint8_t* report, std::size_t length, int timeoutMs) override {
        int got = inner->read(report, length, timeoutMs);
        if (got > 0) {
            // The count is clamped to length, so the log never reads past the caller's buffer.
            log->record('<', report, std::min<std::size_t>(static_cast<std::size_t>(got), length));
        } else if (got < 0 || timeoutMs > 0) {
            // A reply that did not come within a real wait is a failed exchange, even
            // where the library hands out what it has anyway (the press counters). A
            // poll without a wait, which the library makes to drop stale input before a
            // request, may well find nothing.
            log->noteFailure();
        }
        return got;
    }

private:
    std::unique_ptr<HidDevice> inner;
    std::shared_ptr<ReportLog> log;
};

} // namespace

ReportLog::~ReportLog() {
    if (trace) {
        std::fclose(trace);
    }
}

bool ReportLog::openTrace(const std::filesystem::path& file) {
    std::lock_guard lock(mutex);
    // The new file is opened before the old one is closed, so a failed open keeps the current
    // trace.
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) {
        return false;
    }
    if (trace) {
        std::fclose(trace);
    }
    trace = f;
    return true;
}

std::string ReportLog::formatLine(char direction, const std::uint8_t* report, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string line;
    // Reserves room for the direction and a space, plus three characters per byte: 2 + 64*3 = 194.
    line.reserve(2 + kBodyBytes * 3);
    line += direction;
    line += ' ';
    // Starts at 1 to skip report[0], the ID; bytes at or past length print as 00, so every line
    // has 64 pairs.
    for (std::size_t i = 1; i <= kBodyBytes; ++i) {
        std::uint8_t b = i < length ? report[i] : 0;
        if (i > 1) {
            line += ' ';
        }
        line += digits[b >> 4];
        line += digits[b & 0x0F];
    }
    return line;
}

void ReportLog::record(char direction, const std::uint8_t* report, std::size_t length) {
    std::lock_guard lock(mutex);
    if (!trace) {
        return;
    }
    std::string line = formatLine(direction, report, length);
    line += '\n';
    // Flushed line by line: a trace is most wanted when the run ends badly.
    if (std::fwrite(line.data(), 1, line.size(), trace) != line.size() || std::fflush(trace) != 0) {
        // This flag stays set for the life of the log, because resetFailure clears only the link
        // flag.
        traceFailed = true;
    }
}

void ReportLog::noteFailure() {
    std::lock_guard lock(mutex);
    failed = true;
}

bool ReportLog::linkFailed() const {
    std::lock_guard lock(mutex);
    return failed;
}

void ReportLog::resetFailure() {
    std::lock_guard lock(mutex);
    failed = false;
}

bool ReportLog::traceWriteFailed() const {
    std::lock_guard lock(mutex);
    return traceFailed;
}

TraceBackend::TraceBackend(std::shared_ptr<HidBackend> inner, std::shared_ptr<ReportLog> log)
    : inner(std::move(inner)), log(std::move(log)) {}

bool TraceBackend::enumerate(std::vector<std::string>& paths) {
    return inner->enumerate(paths);
}

std::unique_ptr<HidDevice> TraceBackend::open(const std::string& path) {
    auto device = inner->open(path);
    if (!device) {
        return nullptr;
    }
    return std::make_unique<TraceDevice>(std::move(device), log);
}

bool TraceBackend::accessDenied(const std::string& path) {
    return inner->accessDenied(path);
}

} // namespace qorvantctl
