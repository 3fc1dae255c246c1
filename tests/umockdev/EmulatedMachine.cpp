/*
 * Builds an emulated Linux machine on a umockdev testbed. Device records for keyboards and a mouse
 * are composed as text and added in one call per device. Each hidraw node gets an ioctl handler
 * that serves the report descriptor and records who opened the node. Each keyboard's interface-1
 * node also gets a FarSide thread, which passes whole reports between the node's pseudo-terminal
 * master and the simulated firmware. The machine owns the nodes and far sides, and the opened set,
 * written from the ioctl callbacks and read by openedNodes, is guarded by the mutex.
 */
#include "EmulatedMachine.h"

#include <umockdev.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// Every emulated USB device sits below this sysfs directory; addKeyboard and addForeignDevice
// append the port, such as "1-2".
const std::string kUsbBus = "/devices/pci0000:00/0000:00:14.0/usb1/";

// Report descriptors, as the kernel shows them in sysfs and hands them out by ioctl.
// Interface 0: a boot keyboard. Interface 1: the programming interface (64-byte reports in
// both directions, no report IDs) beside a consumer control: two top-level collections, for
// which hidapi lists the node twice.
const std::vector<std::uint8_t> kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,
    0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};
const std::vector<std::uint8_t> kProgrammingInterface = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
    0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x02, 0x91, 0x02,
    0xC0, 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0x3C, 0x02, 0x75,
    0x10, 0x95, 0x01, 0x19, 0x00, 0x2A, 0x3C, 0x02, 0x81, 0x00, 0xC0};
const std::vector<std::uint8_t> kMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
    0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
    0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0};

// Produces two upper-case hex digits per byte with no separators: {0x05, 0xA1} gives "05A1".
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Vendor and product are upper-cased for HID_ID and the hid device's name, while the USB record's
// idVendor and idProduct keep the case they were given.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Turns a failed GLib call into an exception carrying the GError's message, and frees the error,
// which the caller owns.
void check(gboolean ok, GError* error, const char* what) {
    if (ok)
        return;
    std::string message = std::string(what) + ": " + (error ? error->message : "failed");
    if (error)
        g_error_free(error);
    throw std::runtime_error(message);
}

// One USB interface with its hid device and hidraw node, in umockdev's record format.
std::string interfaceRecord(const std::string& usbPath, const std::string& port, int number,
                            const std::string& vendor, const std::string& product,
                            const std::string& name, int hidraw,
                            const std::vector<std::uint8_t>& descriptor, std::string* hidrawPath) {
    // For port "1-2" and interface 1, this gives usbPath + "/1-2:1.1".
    const std::string intf = usbPath + "/" + port + ":1." + std::to_string(number);
    char hidName[64];
    // The hid device's suffix is the hidraw number plus one, in four hex digits: hidraw 2 gives
    // ".0003".
    std::snprintf(hidName, sizeof hidName, "0003:%s:%s.%04X", upper(vendor).c_str(),
                  upper(product).c_str(), static_cast<unsigned>(hidraw + 1));
    const std::string hid = intf + "/" + hidName;
    const std::string node = "hidraw" + std::to_string(hidraw);
    *hidrawPath = hid + "/hidraw/" + node;
    const std::string n = std::to_string(number);
    // Builds three records separated by blank lines: the interface, its hid device and its hidraw
    // node. Only interface 0 gets subclass and protocol 1, the USB boot-keyboard values.
    return "P: " + intf + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=0" +
           n + "\nA: bInterfaceClass=03\nA: bInterfaceSubClass=0" + (number == 0 ? "1" : "0") +
           "\nA: bInterfaceProtocol=0" + (number == 0 ? "1" : "0") + "\n\n" + "P: " + hid +
           "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + upper(vendor) + ":0000" + upper(product) +
           "\nE: HID_NAME=" + name + "\nE: HID_PHYS=usb-0000:00:14.0-" + port + "/input" + n +
           "\nE: HID_UNIQ=QV" + port + "\nH: report_descriptor=" + hex(descriptor) + "\n\n" +
           "P: " + *hidrawPath + "\nN: " + node + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + node +
           "\nE: MAJOR=240\nE: MINOR=" + std::to_string(hidraw) +
           "\nA: dev=240:" + std::to_string(hidraw) + "\n\n";
}

std::string usbDeviceRecord(const std::string& usbPath, const std::string& vendor,
                            const std::string& product, int number, const char* name) {
    // The number is both DEVNUM and devnum, so each device added takes the next nextUsbNumber.
    return "P: " + usbPath + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: BUSNUM=001\n" +
           "E: DEVNUM=" + std::to_string(number) + "\nA: idVendor=" + vendor +
           "\nA: idProduct=" + product + "\nA: bcdDevice=0100\nA: manufacturer=QORVANT test" +
           "\nA: product=" + name + "\nA: busnum=1\nA: devnum=" + std::to_string(number) + "\n\n";
}

// hidapi reads the report descriptor through the node's link to its hid device.
void linkToHidDevice(UMockdevTestbed* testbed, const std::string& hidraw) {
    // The hidraw path ends in <hid>/hidraw/hidrawN, so two parent_path calls reach <hid>. From the
    // node's own directory, "../../../" climbs to the interface, and the link then points back
    // down to that hid device.
    const std::string hid =
        std::filesystem::path(hidraw).parent_path().parent_path().filename().string();
    umockdev_testbed_set_attribute_link(testbed, hidraw.c_str(), "device",
                                        ("../../../" + hid).c_str());
}

} // namespace

// The kernel's side of a node's ioctls (hidapi asks for the report descriptor's size when
// it opens a node), and the record of who opened it.
struct EmulatedMachine::Node {
    EmulatedMachine* machine = nullptr;
    std::string path;
    std::vector<std::uint8_t> descriptor;
    // Holds a reference that the machine's destructor releases.
    UMockdevIoctlBase* handler = nullptr;

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* node = static_cast<Node*>(self);
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        // Only the two descriptor requests are served; any other request fails with ENOTTY, as the
        // kernel answers an ioctl it does not know.
        if (request == HIDIOCGRDESCSIZE || request == HIDIOCGRDESC) {
            // The size request writes one int, and the descriptor request takes the whole struct,
            // whose size field says how many bytes the caller wants.
            const std::size_t size =
                request == HIDIOCGRDESCSIZE ? sizeof(int) : sizeof(hidraw_report_descriptor);
            // Maps the client's pointer argument into this process; a null result means the
            // pointer could not be read, answered as EFAULT.
            UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
            if (!data) {
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return TRUE;
            }
            const int length = static_cast<int>(node->descriptor.size());
            if (request == HIDIOCGRDESCSIZE) {
                std::memcpy(data->data, &length, sizeof length);
            } else {
                auto* out = reinterpret_cast<hidraw_report_descriptor*>(data->data);
                // Copies no more than was asked for and no more than the descriptor holds: a
                // request for 4096 bytes of a 45-byte descriptor copies 45.
                const std::uint32_t asked = std::min<std::uint32_t>(out->size, length);
                std::memcpy(out->value, node->descriptor.data(), asked);
            }
            // Every path completes the client and returns TRUE, so each ioctl is answered here.
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }

    static void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* node = static_cast<Node*>(self);
        const char* devnode = umockdev_ioctl_client_get_devnode(client);
        // Takes the same mutex as openedNodes; the registered path is used when the client reports
        // no device node.
        std::lock_guard lock(node->machine->mutex);
        node->machine->opened.insert(devnode ? devnode : node->path);
    }
};

// The keyboard's end of one node: the reports the program writes go to the firmware
// model, and its answers come back through the node, each 64-byte body in one write.
class EmulatedMachine::FarSide {
public:
    // Opens the model's own keyboard path, so reports reach the firmware model as they would on
    // the simulated path.
    FarSide(int master, const std::shared_ptr<SimulatorBackend>& model, std::string node)
        : node(std::move(node)), master(master), device(model->open(model->keyboardPath())) {
        // No line discipline between the program and the keyboard: every byte passes as
        // it is, nothing is echoed.
        termios raw{};
        if (tcgetattr(master, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(master, TCSANOW, &raw);
        }
        // The pipe exists only to wake run() out of its blocking poll when stop is called.
        if (pipe2(wake, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        // The thread starts last, after the master is raw and the pipe exists, since run() uses
        // both at once.
        thread = std::thread([this] { run(); });
    }
    ~FarSide() { stop(); }

    void stop() {
        // After the first join the thread is no longer joinable, so hangUp followed by the
        // destructor stops only once.
        if (!thread.joinable())
            return;
        const char c = 0;
        (void)!write(wake[1], &c, 1);
        thread.join();
        close(wake[0]);
        close(wake[1]);
    }

    // As the kernel does when the keyboard goes: reads and writes on a handle still open
    // on the node fail, and poll reports the hang-up. The master is closed by pointing its
    // descriptor elsewhere, since the testbed closes that descriptor itself later.
    void hangUp() {
        stop();
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        // If /dev/null cannot be opened, the master stays open and only the thread has stopped.
        if (null >= 0) {
            dup3(null, master, O_CLOEXEC);
            close(null);
        }
    }

    // The interface-1 node's path, which unplug matches against.
    const std::string node;

private:
    void run() {
        // Carries bytes over between reads, since the pseudo-terminal is a byte stream and a read
        // may end partway through a report.
        std::vector<std::uint8_t> pending;
        for (;;) {
            pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
            // An interrupted poll leaves both revents at zero, so the loop simply polls again.
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // The wake pipe is checked before the master, so stop ends the thread even while data
            // is waiting.
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN)) {
                // Nobody holds the node open: the master reports a hang-up until someone does.
                if (fds[0].revents)
                    poll(fds + 1, 1, 5);
                continue;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buffer, buffer + n);
            // Hands the model whole reports only: with 65-byte reports, 140 pending bytes make two
            // writes and leave 10 for the next read.
            while (pending.size() >= kReportSize) {
                device->write(pending.data(), kReportSize);
                pending.erase(pending.begin(), pending.begin() + kReportSize);
                std::uint8_t reply[kReportSize];
                // Drains every answer the model queued, without waiting. Each answer loses its
                // first byte, the report ID, and only kBodySize bytes go back, as a hidraw read
                // returns them.
                while (device->read(reply, sizeof reply, 0) > 0)
                    writeAll(reply + 1, kBodySize);
            }
        }
    }

    // Loops over partial writes. On EINTR or EAGAIN it waits up to 10 ms for room, and on any
    // other error it drops the rest of the answer.
    void writeAll(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = write(master, p, n);
            if (w < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    pollfd out{master, POLLOUT, 0};
                    poll(&out, 1, 10);
                    continue;
                }
                return;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }

    int master;
    std::unique_ptr<HidDevice> device;
    int wake[2] = {-1, -1};
    std::thread thread;
};

EmulatedMachine::EmulatedMachine() {
    testbed = umockdev_testbed_new();
    if (!testbed)
        throw std::runtime_error("umockdev_testbed_new");
}

EmulatedMachine::~EmulatedMachine() {
    // The far sides go first: their threads use the masters and models, so they are stopped before
    // the handlers and the testbed are released.
    farSides.clear();
    for (auto& node : nodes)
        if (node->handler)
            g_object_unref(node->handler);
    g_object_unref(testbed);
}

void EmulatedMachine::addNode(const std::string& node, std::vector<std::uint8_t> descriptor) {
    auto n = std::make_unique<Node>();
    n->machine = this;
    n->path = node;
    n->descriptor = std::move(descriptor);
    n->handler = umockdev_ioctl_base_new();
    // The Node's address is the signal's user data; the unique_ptr in nodes keeps it at a fixed
    // address for the machine's lifetime.
    g_signal_connect(n->handler, "handle-ioctl", G_CALLBACK(&Node::onIoctl), n.get());
    g_signal_connect(n->handler, "client-connected", G_CALLBACK(&Node::onConnected), n.get());
    GError* error = nullptr;
    check(umockdev_testbed_attach_ioctl(testbed, node.c_str(), n->handler, &error), error,
          "attaching the ioctl handler");
    nodes.push_back(std::move(n));
}

EmulatedMachine::Keyboard& EmulatedMachine::addKeyboard(const std::string& port, int model,
                                                        int firstHidraw) {
    auto k = std::make_unique<Keyboard>();
    k->model = std::make_shared<SimulatorBackend>(model);
    // The product value is derived from the model number, so each model enumerates with its own
    // product ID.
    const std::string product(productValueOf(k->model->model()));
    const std::string usb = kUsbBus + port;
    // The USB device record and both interface records are joined into one text, so the testbed
    // receives the whole keyboard in a single call.
    std::string text =
        usbDeviceRecord(usb, std::string(kVendorValue), product, nextUsbNumber++, "537RM keyboard");
    for (int i = 0; i < 2; ++i) {
        text += interfaceRecord(usb, port, i, std::string(kVendorValue), product,
                                "QORVANT 537RM keyboard", firstHidraw + i,
                                i == 0 ? kBootKeyboard : kProgrammingInterface, &k->hidraw[i]);
        k->node[i] = "/dev/hidraw" + std::to_string(firstHidraw + i);
    }
    GError* error = nullptr;
    check(umockdev_testbed_add_from_string(testbed, text.c_str(), &error), error,
          "adding the keyboard");
    // Record paths lack "/sys", but testbed calls and uevents take the full sysfs path.
    k->usbDevice = "/sys" + usb;
    for (int i = 0; i < 2; ++i) {
        k->hidraw[i] = "/sys" + k->hidraw[i];
        linkToHidDevice(testbed, k->hidraw[i]);
        addNode(k->node[i], i == 0 ? kBootKeyboard : kProgrammingInterface);
    }
    // The testbed backs each node with a pseudo-terminal, and this is its master side. Only
    // interface 1 gets a far side, so nothing answers on interface 0.
    const int master = umockdev_testbed_get_dev_fd(testbed, k->node[1].c_str());
    if (master < 0)
        throw std::runtime_error("no pseudo-terminal behind " + k->node[1]);
    farSides.push_back(std::make_unique<FarSide>(master, k->model, k->node[1]));
    keyboards.push_back(std::move(k));
    // The Keyboard lives behind a unique_ptr, so the returned reference survives later additions,
    // and also unplug, which leaves the entry in keyboards.
    return *keyboards.back();
}

// The mouse gets a single interface and no far side, so anything written to its node goes
// unanswered.
void EmulatedMachine::addForeignDevice(const std::string& port, int hidraw) {
    const std::string usb = kUsbBus + port;
    std::string hidrawPath;
    const std::string text = usbDeviceRecord(usb, "046d", "c077", nextUsbNumber++, "Mouse") +
                             interfaceRecord(usb, port, 0, "046d", "c077", "Logitech Mouse", hidraw,
                                             kMouse, &hidrawPath);
    GError* error = nullptr;
    check(umockdev_testbed_add_from_string(testbed, text.c_str(), &error), error,
          "adding the mouse");
    linkToHidDevice(testbed, "/sys" + hidrawPath);
    addNode("/dev/hidraw" + std::to_string(hidraw), kMouse);
}

void EmulatedMachine::uevent(const std::string& sysfsPath, const char* action) {
    umockdev_testbed_uevent(testbed, sysfsPath.c_str(), action);
}

void EmulatedMachine::unplug(Keyboard& keyboard) {
    // Hangs up the interface-1 node first, so a handle the program still holds fails before any
    // remove event arrives.
    for (auto& side : farSides)
        if (side->node == keyboard.node[1])
            side->hangUp();
    // The remove uevents go out while the hidraw devices are still in the testbed; only then are
    // they and the USB device removed.
    for (const std::string& hidraw : keyboard.hidraw)
        uevent(hidraw, "remove");
    for (const std::string& hidraw : keyboard.hidraw)
        umockdev_testbed_remove_device(testbed, hidraw.c_str());
    umockdev_testbed_remove_device(testbed, keyboard.usbDevice.c_str());
}

std::set<std::string> EmulatedMachine::openedNodes() const {
    std::lock_guard lock(mutex);
    return opened;
}

void EmulatedMachine::admitOtherUsers() {
    namespace fs = std::filesystem;
    // The root becomes 0755 and every socket under ioctl becomes 0777, so another user's process
    // can reach the ioctl handlers; the nodes themselves are not touched.
    const fs::path top = root();
    fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(top / "ioctl"))
        if (entry.is_socket())
            fs::permissions(entry.path(), fs::perms::all);
}

std::string EmulatedMachine::terminalOf(const std::string& node) const {
    std::error_code ec;
    // Node is "/dev/hidrawN", so it is appended to the root as is. Any error is swallowed and
    // yields an empty string.
    return std::filesystem::read_symlink(root() + node, ec).string();
}

std::string EmulatedMachine::root() const {
    // The returned string is owned by the caller and freed after copying; a null result becomes an
    // empty string.
    gchar* dir = umockdev_testbed_get_root_dir(testbed);
    std::string s = dir ? dir : "";
    g_free(dir);
    return s;
}
