// The parameters that the configuration application writes to standard input ("key:value" lines), and the
// four result lines written back at exit. The parameter thread fills the object while the window and the
// device thread read it: a mutex guards the fields and `received` is published last (release/acquire), so a
// reader that sees it set sees every parsed value.
#pragma once

#include "C_FieldGeometry.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <mutex>
#include <string_view>
#include <vector>

namespace ns_XUNConnection {

class C_XUNParameters {
public:
    static constexpr int kMaxLines = 50;
    // A longer line is cut here; the rest of it is skipped.
    static constexpr std::size_t kMaxLineLength = 4096;

    enum Protocol { ProtocolNone = 0, ProtocolUsb = 1, ProtocolHttp = 2, ProtocolHttps = 3 };
    enum DialogResult { DialogOk = 0, DialogCancel = 1 };
    static constexpr std::int32_t kConversionError = 4;

    // Writes one whole line on standard output; tests capture it.
    using LineSink = std::function<void(std::string_view)>;

    C_XUNParameters();
    // Writes the result lines unless they were written already.
    ~C_XUNParameters();
    C_XUNParameters(const C_XUNParameters &) = delete;
    C_XUNParameters &operator=(const C_XUNParameters &) = delete;

    // The one object of the process.
    static C_XUNParameters &instance();

    void setLineSink(LineSink sink);

    // Reads `input` to its end (at most 50 lines of at most kMaxLineLength characters are kept), then parses;
    // `received` is set when at least one line was read.
    void readIncomingData(std::istream &input);
    void readIncomingData();

    bool isReceived() const { return _received.load(std::memory_order_acquire); }
    std::int32_t protocol() const;
    std::int32_t dialogResult() const;
    std::int32_t errorCode() const;
    QString getIpAddress() const;
    QString getUsername() const;
    QString getPassword() const;
    std::int32_t getSensorId() const;
    std::int32_t getRcs() const;
    std::int32_t brand() const;
    std::int32_t device() const;
    std::int32_t powerMode() const;
    // Index 0..3; any other index answers an empty field.
    C_FieldGeometry fieldAt(int index) const;
    // The four fields for the bubble chart; not received until the parameters are.
    C_FieldSet fieldSet() const;

    void setRcs(std::int32_t rcs);
    void setDialogResult(std::int32_t result);

    // The four result lines, once, and only when parameters were received.
    void writeResult();

private:
    void parseIncomingData(const std::vector<QString> &lines);
    void parseLine(const QString &line);
    // The steps of parseLine, with the mutex held.
    bool parseKnownKey(const QString &key, const QString &value, const QString &line);
    void parseProtocol(const QString &value, const QString &line);
    void parseSensorModel(const QString &value);
    void parsePowerMode(const QString &value);
    void parseIntParameter(std::int32_t &target, const QString &value, const QString &line);
    void writeLine(std::string_view line);

    mutable std::mutex _mutex;
    std::atomic<bool> _received{false};
    std::atomic<bool> _resultWritten{false};
    std::int32_t _protocol = ProtocolNone;
    std::int32_t _dialogResult = DialogCancel;
    std::int32_t _errorCode = 0;
    QString _ipAddress;
    std::int32_t _sensorId = 0;
    std::int32_t _rcs = 0;
    std::array<C_FieldGeometry, 4> _fields{};
    std::int32_t _brandId = 0;
    QString _password;
    QString _username;
    std::int32_t _device = 0;
    std::int32_t _powerMode = 0;
    LineSink _sink;
};

} // namespace ns_XUNConnection
