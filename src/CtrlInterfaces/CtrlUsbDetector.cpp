#include "CtrlUsbDetector.h"

#include "CtrlBulkUsbInterface.h"
#include "CtrlUsbInterface.h"
#include "DeviceDiscoveryInfoUsb.h"
#include "IDeviceDiscoveryInfo.h"
#include "Log.h"
#include "UsbBackend.h"

using Corvane::usbErrorText;

namespace CtrlUsbDetector {

namespace {

enum class Kind { None, Bulk, Bridge };

Kind kindOf(u16 vendorId, u16 productId)
{
    if (vendorId == CtrlBulkUsbInterface::kStVendorId && productId == CtrlBulkUsbInterface::kStProductId) {
        return Kind::Bulk;
    }
    if (vendorId == CtrlUsbInterface::kVendorId && productId == CtrlUsbInterface::kProductId) {
        return Kind::Bridge;
    }
    if (vendorId == CtrlBulkUsbInterface::kTiVendorId && productId == CtrlBulkUsbInterface::kTiProductId) {
        return Kind::Bulk;
    }
    return Kind::None;
}

// A device list that is freed and a context that is ended whichever way the search leaves.
class Session {
public:
    Session() : _usb(Corvane::usbBackend()) { _result = _usb.init(&_context); }
    ~Session()
    {
        if (_list != nullptr) {
            _usb.freeDeviceList(_list);
        }
        if (_context != nullptr) {
            _usb.exit(_context);
        }
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    int initResult() const { return _result; }
    long list()
    {
        const long count = _usb.getDeviceList(_context, &_list);
        return _list != nullptr ? count : (count < 0 ? count : 0);
    }
    Corvane::UsbDevice *device(long i) const { return _list[i]; }

private:
    Corvane::IUsbBackend &_usb;
    Corvane::UsbContext *_context = nullptr;
    Corvane::UsbDevice **_list = nullptr;
    int _result = 0;
};

// A controller found on the bus: its ids and kind, and, when the walk reads it, its serial number with the
// device open for further string reads.
struct Controller {
    Corvane::UsbDeviceIds ids;
    Kind kind = Kind::None;
    Corvane::UsbHandle *handle = nullptr;
    std::string serial;
};

enum class Walk { NoBackend, NoDevices, Ended, Stopped };

// The two walks log a serial number they cannot read in words of their own.
constexpr const char *kFindSerialError = "ERROR: Could get device id - %s";
constexpr const char *kListSerialError = "ERROR: Could not get device id - %s";

// Visits the controllers on the bus, in the backend's order, until `visit` returns true. With a `serialError`
// line each is opened and its serial number read before the visit and closed after it; one that cannot be
// opened or read is logged and passed over. Without one, none is opened.
template <class Visit>
Walk walkControllers(const char *serialError, Visit &&visit)
{
    auto &usb = Corvane::usbBackend();
    Session session;
    if (session.initResult() < 0) {
        ZAN_LOG_ERROR("ERROR: Cannot init libusb - %s", usbErrorText(session.initResult()));
        return Walk::NoBackend;
    }
    const long count = session.list();
    if (count <= 0) {
        return Walk::NoDevices;
    }
    for (long i = 0; i < count && session.device(i) != nullptr; ++i) {
        Controller controller;
        if (usb.getDeviceIds(session.device(i), &controller.ids) != 0) {
            continue;
        }
        controller.kind = kindOf(controller.ids.vendorId, controller.ids.productId);
        if (controller.kind == Kind::None) {
            continue;
        }
        if (serialError == nullptr) {
            if (visit(controller)) {
                return Walk::Stopped;
            }
            continue;
        }
        int result = usb.open(session.device(i), &controller.handle);
        if (result < 0) {
            ZAN_LOG_ERROR("ERROR: Could not open device - %s", usbErrorText(result));
            continue;
        }
        result = Corvane::readUsbStringAscii(controller.handle, controller.ids.serialIndex, controller.serial);
        bool stop = false;
        if (result < 0) {
            ZAN_LOG_ERROR(serialError, usbErrorText(result));
        } else {
            stop = visit(controller);
        }
        usb.close(controller.handle);
        if (stop) {
            return Walk::Stopped;
        }
    }
    return Walk::Ended;
}

} // namespace

int findDevice(const std::string &serialNumber, u16 &vendorId, u16 &productId)
{
    // Without a serial number the first controller serves, and none needs opening.
    const Walk walk =
        walkControllers(serialNumber.empty() ? nullptr : kFindSerialError, [&](const Controller &controller) {
            if (!serialNumber.empty() && controller.serial != serialNumber) {
                return false;
            }
            vendorId = controller.ids.vendorId;
            productId = controller.ids.productId;
            return true;
        });
    if (walk == Walk::Stopped) {
        return 0;
    }
    if (walk == Walk::NoBackend) {
        return kErrorNoLibusb;
    }
    ZAN_LOG_ERROR("ERROR: Device not found");
    return kErrorNotFound;
}

int findDeviceBySerial(const std::string &serialNumber)
{
    if (serialNumber.empty()) {
        return kErrorNoSerial;
    }
    u16 vendorId = 0;
    u16 productId = 0;
    return findDevice(serialNumber, vendorId, productId);
}

std::unique_ptr<ICtrlUsbInterface> createInterface(const std::string &serialNumber)
{
    u16 vendorId = 0;
    u16 productId = 0;
    if (findDevice(serialNumber, vendorId, productId) != 0) {
        return nullptr;
    }
    if (kindOf(vendorId, productId) == Kind::Bridge) {
        return std::make_unique<CtrlUsbInterface>(serialNumber, kTransferTimeoutMs);
    }
    return std::make_unique<CtrlBulkUsbInterface>(serialNumber, kTransferTimeoutMs, vendorId, productId);
}

int listDevices(std::vector<Corvane::IDeviceDiscoveryInfo *> &devices)
{
    const Walk walk = walkControllers(kListSerialError, [&](const Controller &controller) {
        std::string name;
        bool modelAccurate = true;
        if (controller.kind == Kind::Bulk) {
            const int result = Corvane::readUsbStringAscii(controller.handle, controller.ids.productIndex, name);
            if (result < 0) {
                ZAN_LOG_ERROR("ERROR: Could not get device product string - %s", usbErrorText(result));
                return false;
            }
        } else {
            // The bridge cannot tell which controller sits behind it.
            name = Corvane::controllerCodeFromType(1) + " " + controller.serial;
            modelAccurate = false;
        }
        devices.push_back(new Corvane::DeviceDiscoveryInfoUsb(name, controller.serial, modelAccurate));
        return false;
    });
    if (walk == Walk::NoBackend) {
        return -1;
    }
    return walk == Walk::NoDevices ? -2 : 0;
}

} // namespace CtrlUsbDetector
