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

} // namespace

int findDevice(const std::string &serialNumber, u16 &vendorId, u16 &productId)
{
    auto &usb = Corvane::usbBackend();
    Session session;
    if (session.initResult() < 0) {
        ZAN_LOG_ERROR("ERROR: Cannot init libusb - %s", usbErrorText(session.initResult()));
        return kErrorNoLibusb;
    }
    const long count = session.list();
    for (long i = 0; i < count && session.device(i) != nullptr; ++i) {
        Corvane::UsbDeviceIds ids;
        if (usb.getDeviceIds(session.device(i), &ids) != 0 || kindOf(ids.vendorId, ids.productId) == Kind::None) {
            continue;
        }
        if (serialNumber.empty()) {
            vendorId = ids.vendorId;
            productId = ids.productId;
            return 0;
        }
        Corvane::UsbHandle *handle = nullptr;
        int result = usb.open(session.device(i), &handle);
        if (result < 0) {
            ZAN_LOG_ERROR("ERROR: Could not open device - %s", usbErrorText(result));
            continue;
        }
        std::string serial;
        result = Corvane::readUsbStringAscii(handle, ids.serialIndex, serial);
        usb.close(handle);
        if (result < 0) {
            ZAN_LOG_ERROR("ERROR: Could get device id - %s", usbErrorText(result));
            continue;
        }
        if (serial == serialNumber) {
            vendorId = ids.vendorId;
            productId = ids.productId;
            return 0;
        }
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
    auto &usb = Corvane::usbBackend();
    Session session;
    if (session.initResult() < 0) {
        ZAN_LOG_ERROR("ERROR: Cannot init libusb - %s", usbErrorText(session.initResult()));
        return -1;
    }
    const long count = session.list();
    if (count <= 0) {
        return -2;
    }
    for (long i = 0; i < count && session.device(i) != nullptr; ++i) {
        Corvane::UsbDeviceIds ids;
        if (usb.getDeviceIds(session.device(i), &ids) != 0) {
            continue;
        }
        const Kind kind = kindOf(ids.vendorId, ids.productId);
        if (kind == Kind::None) {
            continue;
        }
        Corvane::UsbHandle *handle = nullptr;
        int result = usb.open(session.device(i), &handle);
        if (result < 0) {
            ZAN_LOG_ERROR("ERROR: Could not open device - %s", usbErrorText(result));
            continue;
        }
        std::string serial;
        result = Corvane::readUsbStringAscii(handle, ids.serialIndex, serial);
        if (result < 0) {
            ZAN_LOG_ERROR("ERROR: Could not get device id - %s", usbErrorText(result));
            usb.close(handle);
            continue;
        }
        std::string name;
        bool modelAccurate = true;
        if (kind == Kind::Bulk) {
            result = Corvane::readUsbStringAscii(handle, ids.productIndex, name);
            if (result < 0) {
                ZAN_LOG_ERROR("ERROR: Could not get device product string - %s", usbErrorText(result));
                usb.close(handle);
                continue;
            }
        } else {
            // The bridge cannot tell which controller sits behind it.
            name = Corvane::controllerCodeFromType(1) + " " + serial;
            modelAccurate = false;
        }
        devices.push_back(new Corvane::DeviceDiscoveryInfoUsb(name, serial, modelAccurate));
        usb.close(handle);
    }
    return 0;
}

} // namespace CtrlUsbDetector
