/*
 * Finds, opens and watches the attached USB writers through a libusb that is loaded at run time.
 * Counting, opening and watching each call loadLibUsb() first, which fills one shared table of
 * function pointers; the calls after it go through usb(). Opening makes a context, lists and sorts
 * the matching devices, opens one and hands context and handle to a LibusbWriter, which sends the
 * control requests and frees both. The hot-plug watch keeps a context and an event thread of its
 * own.
 */
#include "platform/UsbDevice.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/SharedLibrary.h"

namespace vor {

namespace {

// libusb (and the udev library under it) is opened on the first use of a USB writer, so that
// the commands and the window that never touch one do not load it at start.
struct LibUsb {
  // decltype takes each signature from libusb.h without needing the symbol at link time. A new
  // function needs a member here and a bind line in loadLibUsb(); without the second its pointer
  // stays null.
  decltype(&::libusb_exit) exit = nullptr;
  decltype(&::libusb_init) init = nullptr;
  decltype(&::libusb_strerror) strerror = nullptr;
  decltype(&::libusb_control_transfer) control_transfer = nullptr;
  decltype(&::libusb_close) close = nullptr;
  decltype(&::libusb_release_interface) release_interface = nullptr;
  decltype(&::libusb_open) open = nullptr;
  decltype(&::libusb_hotplug_register_callback) hotplug_register_callback = nullptr;
  decltype(&::libusb_hotplug_deregister_callback) hotplug_deregister_callback = nullptr;
  decltype(&::libusb_has_capability) has_capability = nullptr;
  decltype(&::libusb_handle_events_timeout_completed) handle_events_timeout_completed = nullptr;
  decltype(&::libusb_get_port_numbers) get_port_numbers = nullptr;
  decltype(&::libusb_get_device_list) get_device_list = nullptr;
  decltype(&::libusb_get_device_descriptor) get_device_descriptor = nullptr;
  decltype(&::libusb_get_bus_number) get_bus_number = nullptr;
  decltype(&::libusb_free_device_list) free_device_list = nullptr;
  decltype(&::libusb_claim_interface) claim_interface = nullptr;
};

LibUsb gLibUsb;

// Read-only view of the table, so that only loadLibUsb() writes it. Call it for a libusb function
// only after loadLibUsb() has returned true.
const LibUsb& usb() {
  return gLibUsb;
}

#ifndef VOR_USB_STAND_IN
#define VOR_USB_STAND_IN "libvorisp-usbsim.so"
#endif
#ifndef VOR_LIBRARY_FOLDER
// Relative to the program's folder; like the name above, the build can define its own.
#define VOR_LIBRARY_FOLDER "../lib/vorisp"
#endif

// With VORISP_USB_SIM set (the sockets of `vorisp-sim --usb`), our stand-in takes libusb's
// place, so that this file runs for real without a USB bus. It is taken only from beside the
// program or from the install's library folder: the setting names sockets, never code to load.
// Empty for the system's libusb; the reason in error when the stand-in is asked for but missing.
std::string standInLibusb(std::string& error) {
  const char* sockets = std::getenv("VORISP_USB_SIM");
  // A variable that is set but empty counts as unset.
  if (sockets == nullptr || *sockets == '\0') return {};
  std::string path = besideProgram(VOR_USB_STAND_IN, {".", VOR_LIBRARY_FOLDER});
  if (path.empty())
    error = std::string("VORISP_USB_SIM is set, but the stand-in " VOR_USB_STAND_IN
                        " is neither beside the program nor in ") +
            VOR_LIBRARY_FOLDER + " from it";
  return path;
}

// False with the reason when libusb cannot be loaded.
bool loadLibUsb(std::string& error) {
  return bindOnce(
      gLibUsb,
      [](LibUsb& api) {
        std::string missing;
        static const std::string standIn = standInLibusb(missing);
        if (!missing.empty()) return missing;
        // Static, so that the library object outlives this lambda: the pointers bound below are
        // used long after it returns.
        static SharedLibrary lib(standIn.empty() ? "libusb-1.0.so.0" : standIn.c_str(),
                                 standIn.empty() ? "libusb-1.0-0" : "");
        lib.bind(api.exit, "libusb_exit");
        lib.bind(api.init, "libusb_init");
        lib.bind(api.strerror, "libusb_strerror");
        lib.bind(api.control_transfer, "libusb_control_transfer");
        lib.bind(api.close, "libusb_close");
        lib.bind(api.release_interface, "libusb_release_interface");
        lib.bind(api.open, "libusb_open");
        lib.bind(api.hotplug_register_callback, "libusb_hotplug_register_callback");
        lib.bind(api.hotplug_deregister_callback, "libusb_hotplug_deregister_callback");
        lib.bind(api.has_capability, "libusb_has_capability");
        lib.bind(api.handle_events_timeout_completed, "libusb_handle_events_timeout_completed");
        lib.bind(api.get_port_numbers, "libusb_get_port_numbers");
        lib.bind(api.get_device_list, "libusb_get_device_list");
        lib.bind(api.get_device_descriptor, "libusb_get_device_descriptor");
        lib.bind(api.get_bus_number, "libusb_get_bus_number");
        lib.bind(api.free_device_list, "libusb_free_device_list");
        lib.bind(api.claim_interface, "libusb_claim_interface");
        return lib.error();
      },
      &error);
}

// Vendor request to the device, host to device and device to host.
constexpr uint8_t kVendorOut = 0x40;
// The same request type with the top bit set, which in USB means device to host: 0x40 | 0x80 =
// 0xC0.
constexpr uint8_t kVendorIn = 0xC0;
constexpr int kMaxPortDepth = 8;

// A control transfer returns the bytes moved or a negative error, so 0 and 18 are both Ok. A stall
// has no case of its own and ends as Failed.
UsbStatus statusOf(int code) {
  if (code >= 0) return UsbStatus::Ok;
  switch (code) {
    case LIBUSB_ERROR_TIMEOUT:
      return UsbStatus::Timeout;
    case LIBUSB_ERROR_NO_DEVICE:
      return UsbStatus::Gone;
    default:
      return UsbStatus::Failed;
  }
}

unsigned int timeoutOf(uint32_t ms) {
  // libusb reads 0 as "no limit"; the engine's waits always have one.
  return std::max<uint32_t>(ms, 1);
}

// Where a device sits: its bus, then the hub ports down to it.
struct Place {
  libusb_device* device = nullptr;
  std::vector<uint8_t> key;
};

// The matching devices in their fixed order. The list keeps a reference to each.
class WriterList {
 public:
  explicit WriterList(libusb_context* context) {
    // On an error n is negative, the loop does not run and the list is simply empty.
    ssize_t n = usb().get_device_list(context, &list_);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      // A device whose descriptor cannot be read is passed over, so it takes no ordinal.
      if (usb().get_device_descriptor(list_[i], &d) != 0) continue;
      if (d.idVendor != kUsbWriterVendorId || d.idProduct != kUsbWriterProductId) continue;
      Place p{list_[i], {usb().get_bus_number(list_[i])}};
      uint8_t ports[kMaxPortDepth];
      // A negative depth, as for a path longer than the array, skips the loop and leaves only the
      // bus number in the key.
      int depth = usb().get_port_numbers(list_[i], ports, kMaxPortDepth);
      for (int k = 0; k < depth; ++k) p.key.push_back(ports[k]);
      places_.push_back(std::move(p));
    }
    // Vectors compare element by element: bus 3 with ports 1, 4 gives {3, 1, 4}, which comes
    // before {3, 2}. The ordinals follow from this order and not from the order in which libusb
    // lists the devices.
    std::sort(places_.begin(), places_.end(),
              [](const Place& a, const Place& b) { return a.key < b.key; });
  }
  ~WriterList() {
    // The 1 also drops the list's reference to each device. A device opened meanwhile stays valid,
    // because its handle holds a reference of its own.
    if (list_) usb().free_device_list(list_, 1);
  }
  WriterList(const WriterList&) = delete;
  WriterList& operator=(const WriterList&) = delete;

  int size() const { return static_cast<int>(places_.size()); }
  // Ordinals start at 1, so at(1) is places_[0]. There is no range check here: the caller must
  // keep ordinal within 1 to size().
  libusb_device* at(int ordinal) const { return places_[static_cast<size_t>(ordinal - 1)].device; }

 private:
  libusb_device** list_ = nullptr;
  std::vector<Place> places_;
};

// An opened writer. It owns both the handle and the context it was opened in, so each writer has a
// libusb context to itself and needs no other object to stay alive.
class LibusbWriter final : public UsbDevice {
 public:
  LibusbWriter(libusb_context* context, libusb_device_handle* handle, bool claimed)
      : context_(context), handle_(handle), claimed_(claimed) {}
  ~LibusbWriter() override {
    // The order matters: the interface is released through the open handle, and the handle must be
    // closed before its context ends.
    if (claimed_) usb().release_interface(handle_, 0);
    usb().close(handle_);
    usb().exit(context_);
  }
  LibusbWriter(const LibusbWriter&) = delete;
  LibusbWriter& operator=(const LibusbWriter&) = delete;

  UsbStatus controlOut(uint8_t request, uint16_t value, uint16_t index,
                       std::span<const uint8_t> data, uint32_t timeoutMs) override {
    // The length field of a control request has 16 bits; the cast below would turn 65536 bytes
    // into 0.
    if (data.size() > std::numeric_limits<uint16_t>::max()) return UsbStatus::Failed;
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    std::vector<uint8_t> copy(data.begin(), data.end());
    int r = usb().control_transfer(handle_, kVendorOut, request, value, index, copy.data(),
                                   static_cast<uint16_t>(copy.size()), timeoutOf(timeoutMs));
    return statusOf(r);
  }

  UsbStatus controlIn(uint8_t request, uint16_t value, uint16_t index, std::span<uint8_t> buffer,
                      size_t& received, uint32_t timeoutMs) override {
    // Cleared first, so that a failed or refused request never leaves an old count with the
    // caller.
    received = 0;
    if (buffer.size() > std::numeric_limits<uint16_t>::max()) return UsbStatus::Failed;
    int r = usb().control_transfer(handle_, kVendorIn, request, value, index, buffer.data(),
                                   static_cast<uint16_t>(buffer.size()), timeoutOf(timeoutMs));
    // A short answer is no error: 18 bytes into a buffer of 64 give received = 18 and Ok.
    if (r > 0) received = static_cast<size_t>(r);
    return statusOf(r);
  }

 private:
  libusb_context* context_;
  libusb_device_handle* handle_;
  // False when the claim failed for a reason other than busy; the destructor then has nothing to
  // release.
  bool claimed_;
};

}  // namespace

// Builds the English and the Chinese text side by side. The detail appears only in the message for
// Other; the other kinds have a fixed text and ignore it.
OwnedMessage usbOpenMessage(UsbOpenErrorKind kind, int ordinal, const std::string& detail) {
  const std::string name = "USB" + std::to_string(ordinal);
  const std::string rule(kUdevRuleSource);
  const std::string file(kUdevRuleFile);
  switch (kind) {
    case UsbOpenErrorKind::NotFound:
      return {"No VOR USB Writer " + name + " is attached.",
              "未找到 VOR USB Writer " + name + " 设备。"};
    case UsbOpenErrorKind::Permission:
      return {"No permission to open the VOR USB Writer " + name + ": install the udev rule " +
                  rule + " with \"sudo cp " + rule + " /etc/udev/rules.d/" + file +
                  " && sudo udevadm control --reload-rules && sudo udevadm trigger\", then plug "
                  "the device in again.",
              "没有打开 VOR USB Writer " + name + " 的权限：请用 \"sudo cp " + rule +
                  " /etc/udev/rules.d/" + file +
                  " && sudo udevadm control --reload-rules && sudo udevadm trigger\" 安装 udev "
                  "规则 " +
                  rule + "，然后重新插入设备。"};
    case UsbOpenErrorKind::Busy:
      return {"The VOR USB Writer " + name + " is in use by another program.",
              "VOR USB Writer " + name + " 已被其他程序占用。"};
    case UsbOpenErrorKind::Other:
      break;
  }
  return {"The VOR USB Writer " + name + " could not be opened" +
              (detail.empty() ? "" : ": " + detail) + ".",
          "无法打开 VOR USB Writer " + name + (detail.empty() ? "" : "：" + detail) + "。"};
}

// The state shared by the watch, its event thread and libusb's callback. libusb and the thread
// keep the plain address of this object, so it must not move or go away before the destructor has
// stopped both.
struct UsbHotplugWatch::Impl {
  std::function<void()> changed;
  libusb_context* context = nullptr;
  libusb_hotplug_callback_handle handle = 0;
  bool registered = false;
  std::atomic<bool> stopping{false};
  std::thread events;

  static int onEvent(libusb_context*, libusb_device*, libusb_hotplug_event, void* self) {
    // Runs inside the event handling, so on the watch's thread: changed() must be fit to be called
    // there, and while it runs no further events are handled.
    static_cast<Impl*>(self)->changed();
    return 0;  // stay registered
  }
};

// Each early return leaves registered false and no thread running, so available() tells the caller
// to rescan. A context made before such a return is still freed by the destructor.
UsbHotplugWatch::UsbHotplugWatch(std::function<void()> changed) : impl_(std::make_unique<Impl>()) {
  impl_->changed = std::move(changed);
  if (std::string unused; !loadLibUsb(unused)) return;
  if (usb().init(&impl_->context) != 0) {
    // Keeps the destructor from ending a context that was never made; to libusb a null context
    // means its default one.
    impl_->context = nullptr;
    return;
  }
  if (!usb().has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return;
  const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
  // Without flags, writers that are already attached cause no call, so the caller has to count
  // those itself. The cast is needed because or-ing two enum values gives an int.
  if (usb().hotplug_register_callback(impl_->context, static_cast<libusb_hotplug_event>(events),
                                      LIBUSB_HOTPLUG_NO_FLAGS, kUsbWriterVendorId,
                                      kUsbWriterProductId, LIBUSB_HOTPLUG_MATCH_ANY, &Impl::onEvent,
                                      impl_.get(), &impl_->handle) != LIBUSB_SUCCESS)
    return;
  impl_->registered = true;
  impl_->events = std::thread([impl = impl_.get()] {
    timeval slice{0, 200000};  // how soon the thread sees that the watch ends
    while (!impl->stopping.load())
      usb().handle_events_timeout_completed(impl->context, &slice, nullptr);
  });
}

UsbHotplugWatch::~UsbHotplugWatch() {
  // The flag comes first, so that the thread leaves its loop after the current slice. The context
  // ends last, because the thread uses it until join() returns. For the same reason the watch must
  // not be destroyed from within changed(): a thread cannot join itself.
  impl_->stopping.store(true);
  if (impl_->registered) usb().hotplug_deregister_callback(impl_->context, impl_->handle);
  if (impl_->events.joinable()) impl_->events.join();
  if (impl_->context) usb().exit(impl_->context);
}

bool UsbHotplugWatch::available() const {
  // Set only in the constructor, so the answer stays the same for the life of the watch.
  return impl_->registered;
}

std::string usbWriterLabel(int ordinal) {
  return "VOR USB Writer (USB" + std::to_string(ordinal) + ")";
}

// A libusb that is missing or does not start counts as no writers; the reason is dropped here, and
// openUsbWriter() reports it.
int countUsbWriters() {
  libusb_context* context = nullptr;
  if (std::string unused; !loadLibUsb(unused)) return 0;
  if (usb().init(&context) != 0) return 0;
  // The temporary list ends with this statement, so its devices are freed before the context is.
  int n = WriterList(context).size();
  usb().exit(context);
  return n;
}

UsbOpenResult openUsbWriter(int ordinal) {
  UsbOpenResult result;
  if (std::string why; !loadLibUsb(why)) {
    // kind keeps its default, Other, which matches the message.
    result.message = usbOpenMessage(UsbOpenErrorKind::Other, ordinal, why);
    return result;
  }
  libusb_context* context = nullptr;
  if (int r = usb().init(&context); r != 0) {
    result.message = usbOpenMessage(UsbOpenErrorKind::Other, ordinal, usb().strerror(r));
    return result;
  }
  libusb_device_handle* handle = nullptr;
  // Stands when the ordinal is out of range: 0, or 3 with two writers attached, is reported as
  // NotFound without an attempt to open.
  int r = LIBUSB_ERROR_NOT_FOUND;
  {
    // The inner block frees the list before any path below ends the context.
    WriterList writers(context);
    if (ordinal >= 1 && ordinal <= writers.size()) r = usb().open(writers.at(ordinal), &handle);
  }
  if (r != 0) {
    // NO_DEVICE means the writer was pulled out between the listing and the opening, which to the
    // user is the same as not attached.
    result.kind = r == LIBUSB_ERROR_NOT_FOUND || r == LIBUSB_ERROR_NO_DEVICE
                      ? UsbOpenErrorKind::NotFound
                  : r == LIBUSB_ERROR_ACCESS ? UsbOpenErrorKind::Permission
                                             : UsbOpenErrorKind::Other;
    result.message = usbOpenMessage(result.kind, ordinal, usb().strerror(r));
    usb().exit(context);
    return result;
  }
  // Claiming keeps a second program off the writer; vendor requests to the device work without.
  r = usb().claim_interface(handle, 0);
  // Only a busy interface fails the open. After any other claim error the writer is still
  // returned, with claimed false.
  if (r == LIBUSB_ERROR_BUSY) {
    usb().close(handle);
    usb().exit(context);
    result.kind = UsbOpenErrorKind::Busy;
    result.message = usbOpenMessage(result.kind, ordinal);
    return result;
  }
  // From here the writer owns context and handle, so neither is freed in this function.
  result.device = std::make_unique<LibusbWriter>(context, handle, r == 0);
  return result;
}

}  // namespace vor
