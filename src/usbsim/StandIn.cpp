// The stand-in for libusb-1.0: the part of its API that platform/UsbDevice uses, with libusb's
// signatures (compiled against its header) and behaviour, over sockets to `vorisp-sim --usb`.
//
// The sockets come from VORISP_USB_SIM (paths separated by ":"), read by libusb_init. Each is a
// port of bus 1, numbered from 1 in that order; a device is attached while a simulator answers
// at its socket. The device list is made anew on every call, so writers come and go as the
// simulators start and end, and hot-plug events are found by comparing it with the last one.
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "usbsim/Connection.h"

// The error numbers travel as libusb's own.
static_assert(vor::usbsim::status::kIo == LIBUSB_ERROR_IO);
static_assert(vor::usbsim::status::kInvalidParam == LIBUSB_ERROR_INVALID_PARAM);
static_assert(vor::usbsim::status::kAccess == LIBUSB_ERROR_ACCESS);
static_assert(vor::usbsim::status::kNoDevice == LIBUSB_ERROR_NO_DEVICE);
static_assert(vor::usbsim::status::kNotFound == LIBUSB_ERROR_NOT_FOUND);
static_assert(vor::usbsim::status::kBusy == LIBUSB_ERROR_BUSY);
static_assert(vor::usbsim::status::kTimeout == LIBUSB_ERROR_TIMEOUT);
static_assert(vor::usbsim::status::kOverflow == LIBUSB_ERROR_OVERFLOW);
static_assert(vor::usbsim::status::kPipe == LIBUSB_ERROR_PIPE);

using vor::usbsim::Connection;
using vor::usbsim::Identity;
using vor::usbsim::Op;
using vor::usbsim::RequestHead;

namespace {

// How long a probe of one socket may take: a simulator answers at once, a stopped one is absent.
constexpr int kProbeMs = 500;
// How long past a transfer's own time-out the simulator's answer is waited for.
constexpr int kAnswerGraceMs = 2000;
// How often the event loop looks for writers that came or went.
constexpr int kHotplugScanMs = 100;
constexpr uint8_t kBus = 1;

std::vector<std::string> socketsFromEnvironment() {
  std::vector<std::string> sockets;
  const char* text = std::getenv("VORISP_USB_SIM");
  if (!text) return sockets;
  std::string all(text);
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    if (end > at) sockets.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return sockets;
}

}  // namespace

struct libusb_device {
  std::atomic<int> refs{1};
  std::string socket;
  uint8_t port = 0;
  Identity identity;
};

struct libusb_device_handle {
  libusb_device* device = nullptr;
  std::unique_ptr<Connection> connection;
  std::mutex mutex;  // one transfer at a time on the connection
  bool claimed = false;
};

struct libusb_context {
  std::vector<std::string> sockets;
  int users = 1;  // the default context is shared by every libusb_init(NULL)

  struct Callback {
    libusb_hotplug_callback_handle handle;
    int events;
    int vendor, product, deviceClass;
    libusb_hotplug_callback_fn fn;
    void* user;
  };
  // Callbacks run with this held, so one being deregistered is never called afterwards; it is
  // recursive so that a callback may deregister itself or another.
  std::recursive_mutex hotplugMutex;
  std::vector<Callback> callbacks;
  int nextHandle = 1;
  bool scanned = false;
  std::vector<libusb_device*> attached;  // as last seen by the event loop, each referenced
};

namespace {

std::mutex gDefaultMutex;
libusb_context* gDefault = nullptr;

libusb_context* contextOr(libusb_context* ctx) {
  if (ctx) return ctx;
  std::lock_guard lock(gDefaultMutex);
  return gDefault;
}

// The writers attached now, each with one reference for the caller.
std::vector<libusb_device*> attachedNow(const libusb_context& ctx) {
  std::vector<libusb_device*> devices;
  for (size_t i = 0; i < ctx.sockets.size(); ++i) {
    auto identity = vor::usbsim::describe(ctx.sockets[i], kProbeMs);
    if (!identity) continue;
    auto* d = new libusb_device;
    d->socket = ctx.sockets[i];
    d->port = static_cast<uint8_t>(std::min<size_t>(i + 1, 255));
    d->identity = *identity;
    devices.push_back(d);
  }
  return devices;
}

bool sameDevice(const libusb_device* a, const libusb_device* b) {
  return a->socket == b->socket && a->identity.instance == b->identity.instance;
}

bool matches(const libusb_context::Callback& c, const libusb_device* d) {
  return (c.vendor == LIBUSB_HOTPLUG_MATCH_ANY || c.vendor == d->identity.vendor) &&
         (c.product == LIBUSB_HOTPLUG_MATCH_ANY || c.product == d->identity.product) &&
         (c.deviceClass == LIBUSB_HOTPLUG_MATCH_ANY || c.deviceClass == 0);
}

// Calls the callbacks that want event for device; those that return 1 are deregistered.
void notify(libusb_context* ctx, libusb_device* device, libusb_hotplug_event event) {
  std::vector<libusb_context::Callback> now = ctx->callbacks;
  for (const auto& c : now) {
    if ((c.events & event) == 0 || !matches(c, device)) continue;
    // Gone since the copy was taken (deregistered by an earlier callback).
    auto live = std::find_if(ctx->callbacks.begin(), ctx->callbacks.end(),
                             [&](const auto& x) { return x.handle == c.handle; });
    if (live == ctx->callbacks.end()) continue;
    if (c.fn(ctx, device, event, c.user) == 1) {
      std::erase_if(ctx->callbacks, [&](const auto& x) { return x.handle == c.handle; });
    }
  }
}

// Compares what is attached with what was; true when a callback was called.
bool scanForChanges(libusb_context* ctx) {
  std::lock_guard lock(ctx->hotplugMutex);
  if (ctx->callbacks.empty()) return false;
  std::vector<libusb_device*> now = attachedNow(*ctx);
  if (!ctx->scanned) {
    ctx->attached = now;
    ctx->scanned = true;
    return false;
  }
  bool any = false;
  std::vector<libusb_device*> before = std::move(ctx->attached);
  ctx->attached.clear();
  for (libusb_device* old : before) {
    bool stays =
        std::any_of(now.begin(), now.end(), [&](libusb_device* d) { return sameDevice(d, old); });
    if (!stays) {
      notify(ctx, old, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
      any = true;
    }
  }
  for (libusb_device* d : now) {
    auto kept = std::find_if(before.begin(), before.end(),
                             [&](libusb_device* old) { return sameDevice(d, old); });
    if (kept != before.end()) {
      // The device as the callbacks first saw it stays the one handed out.
      ctx->attached.push_back(*kept);
      *kept = nullptr;
      libusb_unref_device(d);
      continue;
    }
    ctx->attached.push_back(d);
    notify(ctx, d, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    any = true;
  }
  for (libusb_device* old : before)
    if (old) libusb_unref_device(old);
  return any;
}

const char* errorText(int code) {
  switch (code) {
    case LIBUSB_SUCCESS:
      return "Success";
    case LIBUSB_ERROR_IO:
      return "Input/output error";
    case LIBUSB_ERROR_INVALID_PARAM:
      return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS:
      return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE:
      return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND:
      return "Entity not found";
    case LIBUSB_ERROR_BUSY:
      return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT:
      return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW:
      return "Overflow";
    case LIBUSB_ERROR_PIPE:
      return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED:
      return "System call interrupted";
    case LIBUSB_ERROR_NO_MEM:
      return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return "Operation not supported";
    default:
      return "Other error";
  }
}

const char* errorName(int code) {
  switch (code) {
    case LIBUSB_SUCCESS:
      return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO:
      return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM:
      return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS:
      return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE:
      return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND:
      return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY:
      return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT:
      return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW:
      return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE:
      return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED:
      return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM:
      return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return "LIBUSB_ERROR_NOT_SUPPORTED";
    default:
      return "LIBUSB_ERROR_OTHER";
  }
}

int32_t request(libusb_device_handle* handle, Op op, uint16_t index, int waitMs,
                std::span<const uint8_t> data = {}) {
  RequestHead head;
  head.op = static_cast<uint8_t>(op);
  head.index = index;
  return handle->connection->call(head, data, nullptr, waitMs);
}

}  // namespace

// Only the API is seen from outside; a signature that differs from the header's does not build.
#pragma GCC visibility push(default)
extern "C" {

int libusb_init(libusb_context** ctx) {
  if (!ctx) {
    std::lock_guard lock(gDefaultMutex);
    if (gDefault) {
      ++gDefault->users;
    } else {
      gDefault = new libusb_context;
      gDefault->sockets = socketsFromEnvironment();
    }
    return LIBUSB_SUCCESS;
  }
  *ctx = new libusb_context;
  (*ctx)->sockets = socketsFromEnvironment();
  return LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context* ctx) {
  if (!ctx) {
    std::lock_guard lock(gDefaultMutex);
    if (!gDefault || --gDefault->users > 0) return;
    ctx = gDefault;
    gDefault = nullptr;
  }
  for (libusb_device* d : ctx->attached) libusb_unref_device(d);
  delete ctx;
}

const char* libusb_strerror(int errcode) {
  return errorText(errcode);
}

const char* libusb_error_name(int errcode) {
  return errorName(errcode);
}

int libusb_has_capability(uint32_t capability) {
  return capability == LIBUSB_CAP_HAS_CAPABILITY || capability == LIBUSB_CAP_HAS_HOTPLUG;
}

ssize_t libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
  ctx = contextOr(ctx);
  if (!list) return LIBUSB_ERROR_INVALID_PARAM;
  std::vector<libusb_device*> devices;
  if (ctx) devices = attachedNow(*ctx);
  auto* out = static_cast<libusb_device**>(std::calloc(devices.size() + 1, sizeof(libusb_device*)));
  if (!out) {
    for (libusb_device* d : devices) libusb_unref_device(d);
    return LIBUSB_ERROR_NO_MEM;
  }
  std::copy(devices.begin(), devices.end(), out);
  *list = out;
  return static_cast<ssize_t>(devices.size());
}

void libusb_free_device_list(libusb_device** list, int unref_devices) {
  if (!list) return;
  if (unref_devices)
    for (libusb_device** d = list; *d; ++d) libusb_unref_device(*d);
  std::free(list);
}

libusb_device* libusb_ref_device(libusb_device* dev) {
  dev->refs.fetch_add(1);
  return dev;
}

void libusb_unref_device(libusb_device* dev) {
  if (dev && dev->refs.fetch_sub(1) == 1) delete dev;
}

int libusb_get_device_descriptor(libusb_device* dev, struct libusb_device_descriptor* desc) {
  *desc = {};
  desc->bLength = LIBUSB_DT_DEVICE_SIZE;
  desc->bDescriptorType = LIBUSB_DT_DEVICE;
  desc->bcdUSB = 0x0200;
  desc->bDeviceClass = 0;  // each interface says its class
  desc->bMaxPacketSize0 = 64;
  desc->idVendor = dev->identity.vendor;
  desc->idProduct = dev->identity.product;
  desc->bcdDevice = dev->identity.release;
  desc->bNumConfigurations = 1;
  return LIBUSB_SUCCESS;
}

uint8_t libusb_get_bus_number(libusb_device*) {
  return kBus;
}

int libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers, int port_numbers_len) {
  if (port_numbers_len <= 0) return LIBUSB_ERROR_OVERFLOW;
  port_numbers[0] = dev->port;  // every writer sits on a root port
  return 1;
}

int libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
  auto connection = Connection::open(dev->socket, kProbeMs);
  if (!connection) return LIBUSB_ERROR_NO_DEVICE;
  auto handle = std::make_unique<libusb_device_handle>();
  handle->connection = std::move(connection);
  // The simulator refuses a handle to a device that has since been replaced by another.
  const auto* instance = reinterpret_cast<const uint8_t*>(&dev->identity.instance);
  const int32_t r =
      request(handle.get(), Op::Open, 0, kProbeMs, {instance, sizeof dev->identity.instance});
  if (r != LIBUSB_SUCCESS) return r == LIBUSB_ERROR_TIMEOUT ? LIBUSB_ERROR_NO_DEVICE : r;
  handle->device = libusb_ref_device(dev);
  *dev_handle = handle.release();
  return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle* dev_handle) {
  if (!dev_handle) return;
  libusb_device* device = dev_handle->device;
  delete dev_handle;  // the simulator sees the socket close and lets the interface go
  libusb_unref_device(device);
}

libusb_device* libusb_get_device(libusb_device_handle* dev_handle) {
  return dev_handle->device;
}

int libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number) {
  if (interface_number != 0) return LIBUSB_ERROR_NOT_FOUND;  // the writer has one interface
  std::lock_guard lock(dev_handle->mutex);
  if (dev_handle->claimed) return LIBUSB_SUCCESS;
  const int32_t r = request(dev_handle, Op::Claim, 0, kProbeMs);
  if (r == LIBUSB_SUCCESS) dev_handle->claimed = true;
  return r == LIBUSB_ERROR_TIMEOUT ? LIBUSB_ERROR_IO : r;
}

int libusb_release_interface(libusb_device_handle* dev_handle, int interface_number) {
  std::lock_guard lock(dev_handle->mutex);
  if (interface_number != 0 || !dev_handle->claimed) return LIBUSB_ERROR_NOT_FOUND;
  dev_handle->claimed = false;
  const int32_t r = request(dev_handle, Op::Release, 0, kProbeMs);
  return r == LIBUSB_ERROR_TIMEOUT ? LIBUSB_ERROR_IO : r;
}

int libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type,
                            uint8_t bRequest, uint16_t wValue, uint16_t wIndex, unsigned char* data,
                            uint16_t wLength, unsigned int timeout) {
  if (!dev_handle || (wLength > 0 && !data)) return LIBUSB_ERROR_INVALID_PARAM;
  const bool in = (request_type & LIBUSB_ENDPOINT_IN) != 0;
  RequestHead head;
  head.op = static_cast<uint8_t>(Op::Control);
  head.requestType = request_type;
  head.request = bRequest;
  head.value = wValue;
  head.index = wIndex;
  head.length = wLength;
  head.timeoutMs = timeout;
  // The simulator times the transfer; this only guards against one that stopped answering.
  const int wait =
      timeout == 0 ? -1 : static_cast<int>(std::min(timeout, 1u << 30)) + kAnswerGraceMs;
  std::vector<uint8_t> received;
  std::lock_guard lock(dev_handle->mutex);
  const std::span<const uint8_t> out = in ? std::span<const uint8_t>() : std::span(data, wLength);
  const int32_t r = dev_handle->connection->call(head, out, in ? &received : nullptr, wait);
  if (r < 0) return r;
  if (!in) return std::min<int>(r, wLength);
  if (received.size() > wLength) return LIBUSB_ERROR_OVERFLOW;
  std::copy(received.begin(), received.end(), data);
  return static_cast<int>(received.size());
}

int libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags, int vendor_id,
                                     int product_id, int dev_class,
                                     libusb_hotplug_callback_fn cb_fn, void* user_data,
                                     libusb_hotplug_callback_handle* callback_handle) {
  ctx = contextOr(ctx);
  const int known = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
  if (!ctx || !cb_fn || events == 0 || (events & ~known) != 0 ||
      (flags & ~LIBUSB_HOTPLUG_ENUMERATE) != 0)
    return LIBUSB_ERROR_INVALID_PARAM;
  std::lock_guard lock(ctx->hotplugMutex);
  libusb_context::Callback c{ctx->nextHandle++, events, vendor_id, product_id,
                             dev_class,         cb_fn,  user_data};
  ctx->callbacks.push_back(c);
  if (!ctx->scanned) {
    ctx->attached = attachedNow(*ctx);
    ctx->scanned = true;
  }
  if (callback_handle) *callback_handle = c.handle;
  if ((flags & LIBUSB_HOTPLUG_ENUMERATE) != 0 && (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)) {
    for (libusb_device* d : ctx->attached) {
      if (!matches(c, d)) continue;
      if (cb_fn(ctx, d, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, user_data) == 1) {
        std::erase_if(ctx->callbacks, [&](const auto& x) { return x.handle == c.handle; });
        break;
      }
    }
  }
  return LIBUSB_SUCCESS;
}

void libusb_hotplug_deregister_callback(libusb_context* ctx,
                                        libusb_hotplug_callback_handle callback_handle) {
  ctx = contextOr(ctx);
  if (!ctx) return;
  std::lock_guard lock(ctx->hotplugMutex);
  std::erase_if(ctx->callbacks, [&](const auto& x) { return x.handle == callback_handle; });
}

int libusb_handle_events_timeout_completed(libusb_context* ctx, struct timeval* tv,
                                           int* completed) {
  ctx = contextOr(ctx);
  if (!ctx) return LIBUSB_ERROR_INVALID_PARAM;
  using Clock = std::chrono::steady_clock;
  const auto budget = tv ? std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec)
                         : std::chrono::microseconds(std::chrono::seconds(60));
  const auto deadline = Clock::now() + budget;
  for (;;) {
    if (completed && *completed) return LIBUSB_SUCCESS;
    // Like libusb's, the loop returns once it has delivered events, or when the time is up.
    if (scanForChanges(ctx)) return LIBUSB_SUCCESS;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return LIBUSB_SUCCESS;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(left, std::chrono::milliseconds(kHotplugScanMs)));
  }
}

int libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv) {
  return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

}  // extern "C"
#pragma GCC visibility pop
