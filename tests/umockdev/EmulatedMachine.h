#pragma once

// A Linux machine as umockdev emulates it for this test program: a sysfs tree with USB
// keyboards of the family (interfaces 0 and 1, each with its hid device and hidraw node)
// and other HID devices, udev's view of them and their uevents, and hidraw nodes that
// hidapi opens unchanged. The keyboard's side of an interface-1 node is played by the
// simulated keyboard's firmware model, with the kernel's hidraw framing: the program
// writes 65 bytes, report ID 0 first, and reads the 64-byte body.
//
// What umockdev 0.17 does not emulate is designed around: a node is a pseudo-terminal (a
// byte stream, so whole reports are written and read), poll is not intercepted (answers go
// through the node's own descriptor so that the program's poll wakes), and removing a
// device does not hang up a handle open on it (unplug() does that itself).
//
// Needs the process to run under umockdev's preload library (the test's main sees to it).

#include "simulator/SimulatorBackend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;

class EmulatedMachine {
public:
    EmulatedMachine();
    ~EmulatedMachine();
    EmulatedMachine(const EmulatedMachine&) = delete;
    EmulatedMachine& operator=(const EmulatedMachine&) = delete;

    struct Keyboard {
        std::string usbDevice;                   // sysfs path of the USB device
        std::string hidraw[2];                   // sysfs paths of the hidraw devices, by interface
        std::string node[2];                     // "/dev/hidrawN", by interface
        std::shared_ptr<SimulatorBackend> model; // the firmware behind interface 1
    };

    // A keyboard of model 1..5 on USB port `port` ("1-2"); its interfaces get the nodes
    // /dev/hidraw<firstHidraw> and the next one. Interface 1 answers at once.
    Keyboard& addKeyboard(const std::string& port, int model, int firstHidraw);
    // A mouse (046d:c077), interface 0, node /dev/hidraw<hidraw>; it never answers.
    void addForeignDevice(const std::string& port, int hidraw);

    // The uevent udev would send for a device.
    void uevent(const std::string& sysfsPath, const char* action);
    // The keyboard is pulled out: "remove" for its nodes, its devices gone from sysfs and
    // its interface-1 node hung up, as the kernel does with an open hidraw node.
    void unplug(Keyboard& keyboard);

    // Nodes some program opened or tried to open, in any process under this machine.
    std::set<std::string> openedNodes() const;

    // Lets a process of another user in (root dropping its privileges for a test): the
    // emulation's folder and sockets become usable by anyone. The nodes keep their modes.
    void admitOtherUsers();
    // The pseudo-terminal behind a node (what its permissions are those of).
    std::string terminalOf(const std::string& node) const;

    std::string root() const;

private:
    struct Node;
    class FarSide;
    void addNode(const std::string& node, std::vector<std::uint8_t> descriptor);

    _UMockdevTestbed* testbed = nullptr;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<FarSide>> farSides;
    std::vector<std::unique_ptr<Keyboard>> keyboards;
    mutable std::mutex mutex;
    std::set<std::string> opened;
    int nextUsbNumber = 2;
};
