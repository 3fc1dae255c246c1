/*
 * Puts hidapi behind the HidBackend interface. enumerate turns each hidapi entry into a path text
 * built from its vendor, product and interface numbers plus its hidapi path. open and accessDenied
 * take the hidapi path back out of such a text with hidapiPath before they use it. Each opened
 * device is wrapped in HidapiDevice, which owns the hid_device handle, closes it on destruction
 * and puts back the report ID byte that reads leave out. hid_init runs once per process, in the
 * first backend constructed.
 */
#include "library/transport/HidapiBackend.h"

#include <hidapi/hidapi.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Marks a text as built by pathText; hidapiPath strips only texts that start with it, so plain
// hidapi paths pass through unchanged.
constexpr const char* kPathPrefix = "\\\\?\\hid#";

class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(hid_device* handle) : handle(handle) {}
    ~HidapiDevice() override {
        if (handle)
            hid_close(handle);
    }
    bool write(const std::uint8_t* report, std::size_t length) override {
        return handle && hid_write(handle, report, length) >= 0;
    }
    int read(std::uint8_t* report, std::size_t length, int timeoutMs) override {
        // A length below 2 leaves no room for even one body byte after the ID byte. The read goes
        // into report + 1 with length - 1, so byte 0 stays free; a 65-byte buffer receiving a
        // 64-byte body returns 65.
        if (!handle || length < 2)
            return -1;
        // hidraw hands over unnumbered reports without their ID byte; put it back so the
        // library always sees report ID 0 in front of the 64-byte body.
        const int n = hid_read_timeout(handle, report + 1, length - 1, timeoutMs);
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        report[0] = 0;
        return n + 1;
    }

private:
    hid_device* handle;
};

} // namespace

HidapiBackend::HidapiBackend() {
    // The static flag makes hid_init run once across all backends and threads; its result is not
    // checked.
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
}

HidapiBackend::~HidapiBackend() = default;

std::string HidapiBackend::pathText(unsigned short vendor, unsigned short product,
                                    int interfaceNumber, const char* hidapiPath) {
    char ids[64];
    // A negative interface number leaves out the mi_ part. The mask keeps the number to two hex
    // digits, so 1 becomes mi_01; the 64-byte buffer holds the longest form, 23 characters, with
    // room to spare.
    if (interfaceNumber >= 0)
        std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x&mi_%02x", vendor, product,
                      static_cast<unsigned>(interfaceNumber) & 0xFFu);
    else
        std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vendor, product);
    // A null hidapi path yields a text that ends in '#'.
    return std::string(kPathPrefix) + ids + "#" + (hidapiPath ? hidapiPath : "");
}

std::string HidapiBackend::hidapiPath(const std::string& text) {
    const std::string prefix = kPathPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0)
        return text;
    // The first '#' after the prefix ends the ids; everything after it is the hidapi path, which
    // may itself contain '#'. A prefixed text with no such '#' comes back whole.
    const auto hash = text.find('#', prefix.size());
    return hash == std::string::npos ? text : text.substr(hash + 1);
}

bool HidapiBackend::enumerate(std::vector<std::string>& paths) {
    paths.clear();
    // Keeps the first listing of each node and drops its later listings for other collections;
    // entries with empty paths bypass this set, so each one yields its own empty text.
    std::unordered_set<std::string> seen;
    hid_device_info* list = hid_enumerate(0, 0);
    for (auto* info = list; info; info = info->next) {
        if (!info->path || !*info->path) {
            paths.emplace_back(); // an interface whose path could not be obtained
            continue;
        }
        if (seen.insert(info->path).second)
            paths.push_back(
                pathText(info->vendor_id, info->product_id, info->interface_number, info->path));
    }
    // A null list from hid_enumerate leaves paths empty, and true is still returned.
    hid_free_enumeration(list);
    return true;
}

std::unique_ptr<HidDevice> HidapiBackend::open(const std::string& path) {
    hid_device* handle = hid_open_path(hidapiPath(path).c_str());
    if (!handle)
        return nullptr;
    return std::make_unique<HidapiDevice>(handle);
}

// Opening the node directly yields an errno. Success means the failure was not about permissions,
// so the descriptor is closed at once; any other errno, such as a missing node, also gives false.
bool HidapiBackend::accessDenied(const std::string& path) {
    // hidapi keeps the reason of a failed open only as text; the node itself tells it.
    const int fd = ::open(hidapiPath(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}
