#include "C_XUNParameters.h"

#include "C_RCSNormalization.h"
#include "LineWriter.h"
#include "NullLogger.h"

#include <QStringList>

#include <iostream>
#include <string>
#include <vector>

namespace ns_XUNConnection {

namespace {

enum class FieldPart { Distance, FovLeft, FovRight, CorridorLeft, CorridorRight };

// "field<k>_<part>" with k from 1 to 4: the field index and its part.
bool fieldKey(const QString &key, int &index, FieldPart &part)
{
    static const struct {
        const char *suffix;
        FieldPart part;
    } kParts[] = {{"_Distance", FieldPart::Distance},
                  {"_FOVLeft", FieldPart::FovLeft},
                  {"_FOVRight", FieldPart::FovRight},
                  {"_CorridorLeft", FieldPart::CorridorLeft},
                  {"_CorridorRight", FieldPart::CorridorRight}};
    if (key.size() < 7 || !key.startsWith(QLatin1String("field"))) {
        return false;
    }
    const QChar digit = key.at(5);
    if (digit < QLatin1Char('1') || digit > QLatin1Char('4')) {
        return false;
    }
    const QStringView rest = QStringView(key).mid(6);
    for (const auto &candidate : kParts) {
        if (rest == QLatin1String(candidate.suffix)) {
            index = digit.unicode() - '1';
            part = candidate.part;
            return true;
        }
    }
    return false;
}

// One line of `input` without its newline, cut at kMaxLineLength characters: the rest of a longer line is
// skipped, so no line grows without bound. False at the end of input when nothing was read.
bool readLine(std::istream &input, std::string &line)
{
    using Traits = std::istream::traits_type;
    line.clear();
    bool any = false;
    for (Traits::int_type c = input.get(); !Traits::eq_int_type(c, Traits::eof()); c = input.get()) {
        any = true;
        if (Traits::to_char_type(c) == '\n') {
            return true;
        }
        if (line.size() < C_XUNParameters::kMaxLineLength) {
            line.push_back(Traits::to_char_type(c));
        }
    }
    return any;
}

// The lengths are kept at a tenth of the number given, the angles as given.
void setFieldPart(C_FieldGeometry &field, FieldPart part, std::int32_t number)
{
    switch (part) {
    case FieldPart::Distance: field.length = number / 10; break;
    case FieldPart::FovLeft: field.fovLeft = number; break;
    case FieldPart::FovRight: field.fovRight = number; break;
    case FieldPart::CorridorLeft: field.corridorLeft = number / 10; break;
    case FieldPart::CorridorRight: field.corridorRight = number / 10; break;
    }
}

// The brand a "brandId" names; 0 for any other text.
std::int32_t brandOf(const QString &value)
{
    return value == QLatin1String("morrik")   ? 2
           : value == QLatin1String("teskel") ? 1
           : value == QLatin1String("aldane") ? 3
                                              : 0;
}

} // namespace

C_XUNParameters::C_XUNParameters() : _sink([](std::string_view line) { Corvane::LineWriter::writeLine(line); }) {}

C_XUNParameters::~C_XUNParameters()
{
    writeResult();
}

C_XUNParameters &C_XUNParameters::instance()
{
    static C_XUNParameters *parameters = [] {
        // Before anything of the process reads or writes the standard streams.
        std::ios::sync_with_stdio(false);
        return new C_XUNParameters;
    }();
    return *parameters;
}

void C_XUNParameters::setLineSink(LineSink sink)
{
    const std::lock_guard lock(_mutex);
    _sink = std::move(sink);
}

void C_XUNParameters::readIncomingData()
{
    readIncomingData(std::cin);
}

void C_XUNParameters::readIncomingData(std::istream &input)
{
    // Kept only until they are parsed: one of them is the password.
    std::vector<QString> lines;
    bool any = false;
    std::string line;
    // Lines after the 50th are read and dropped, so that the end of input is still seen.
    while (readLine(input, line)) {
        any = true;
        if (lines.size() < static_cast<std::size_t>(kMaxLines)) {
            // A line written on Windows ends in CR LF; the CR is no part of the value.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(QString::fromStdString(line));
        }
    }
    if (!any) {
        return;
    }
    parseIncomingData(lines);
    _received.store(true, std::memory_order_release);
}

void C_XUNParameters::parseIncomingData(const std::vector<QString> &lines)
{
    for (const QString &line : lines) {
        if (!line.isEmpty()) {
            parseLine(line);
        }
    }
    const std::lock_guard lock(_mutex);
    std::int32_t end = 0;
    for (C_FieldGeometry &field : _fields) {
        // Lengths come from int32 values divided by 10, so the sum of four cannot overflow.
        end += field.length;
        field.cumulativeEnd = end;
    }
}

void C_XUNParameters::parseLine(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        NullLogger::instance().log(QStringLiteral("Icoming parameter not splittable: "), line);
        return;
    }
    const QString key = line.left(colon);
    // The texts keep everything after the first colon, so that a password with a colon stays whole and
    // "host:port" reaches the connection; every other value ends at a second colon.
    const bool text = key == QLatin1String("password") || key == QLatin1String("username") ||
                      key == QLatin1String("ipAddress") || key == QLatin1String("sensorModel");
    const QString rest = line.mid(colon + 1);
    const QString value = text ? rest : rest.section(QLatin1Char(':'), 0, 0);

    std::unique_lock lock(_mutex);
    if (!parseKnownKey(key, value, line)) {
        lock.unlock();
        writeLine("parseIncomingData () unknown parameter: " + line.toStdString());
    }
}

// Called with the mutex held. False when `key` is none of the parameters.
bool C_XUNParameters::parseKnownKey(const QString &key, const QString &value, const QString &line)
{
    int fieldIndex = 0;
    FieldPart part = FieldPart::Distance;
    if (key == QLatin1String("protocol")) {
        parseProtocol(value, line);
    } else if (key == QLatin1String("ipAddress")) {
        _ipAddress = value;
    } else if (key == QLatin1String("ipPort")) {
        // Not used by the viewer, but a bad number is still an error.
        std::int32_t port = 0;
        parseIntParameter(port, value, line);
    } else if (key == QLatin1String("sensorId")) {
        parseIntParameter(_sensorId, value, line);
    } else if (key == QLatin1String("rcs")) {
        parseIntParameter(_rcs, value, line);
    } else if (fieldKey(key, fieldIndex, part)) {
        C_FieldGeometry &field = _fields[static_cast<std::size_t>(fieldIndex)];
        std::int32_t number = 0;
        parseIntParameter(number, value, line);
        setFieldPart(field, part, number);
    } else if (key == QLatin1String("sensorModel")) {
        parseSensorModel(value);
    } else if (key == QLatin1String("powerMode")) {
        parsePowerMode(value);
    } else if (key == QLatin1String("paramRev")) {
        std::int32_t revision = 0;
        parseIntParameter(revision, value, line);
    } else if (key == QLatin1String("brandId")) {
        _brandId = brandOf(value);
    } else if (key == QLatin1String("password")) {
        _password = value;
    } else if (key == QLatin1String("username")) {
        _username = value;
    } else {
        return false;
    }
    return true;
}

// Called with the mutex held.
void C_XUNParameters::parseProtocol(const QString &value, const QString &line)
{
    if (value == QLatin1String("usb")) {
        _protocol = ProtocolUsb;
    } else if (value == QLatin1String("http")) {
        _protocol = ProtocolHttp;
    } else if (value == QLatin1String("https")) {
        _protocol = ProtocolHttps;
    } else {
        NullLogger::instance().log(QStringLiteral("Incoming parameter unkwnown: "), line);
        _errorCode = kConversionError;
    }
}

// Called with the mutex held. An unknown model leaves the device as it was.
void C_XUNParameters::parseSensorModel(const QString &value)
{
    static const char *const kR610[] = {"JUP-01-MLR", "R610A-WL", "R610A-WLT", "R610A-WR", "R610A-WRT"};
    static const char *const kR630[] = {"R630A-WL", "R630A-WLT"};
    for (const char *model : kR610) {
        if (value == QLatin1String(model)) {
            _device = 1;
            C_RCSNormalization::setDevice610();
        }
    }
    for (const char *model : kR630) {
        if (value == QLatin1String(model)) {
            _device = 2;
            C_RCSNormalization::setDevice630();
        }
    }
}

// Called with the mutex held. An unknown mode leaves the power mode as it was.
void C_XUNParameters::parsePowerMode(const QString &value)
{
    if (value == QLatin1String("1")) {
        _powerMode = 1;
        C_RCSNormalization::setPowerModeFull();
    } else if (value == QLatin1String("2")) {
        _powerMode = 2;
        C_RCSNormalization::setPowerModeReduced();
    } else if (value == QLatin1String("3")) {
        _powerMode = 3;
        C_RCSNormalization::setPowerModeWorldWide();
    }
}

// Called with the mutex held.
void C_XUNParameters::parseIntParameter(std::int32_t &target, const QString &value, const QString &line)
{
    bool ok = false;
    target = value.toInt(&ok, 10);
    if (!ok) {
        target = 0;
        NullLogger::instance().log(QStringLiteral("Incoming parameter value error"), line);
        _errorCode = kConversionError;
    }
}

void C_XUNParameters::writeLine(std::string_view line)
{
    LineSink sink;
    {
        const std::lock_guard lock(_mutex);
        sink = _sink;
    }
    if (sink) {
        sink(line);
    }
}

void C_XUNParameters::writeResult()
{
    if (!isReceived() || _resultWritten.exchange(true)) {
        return;
    }
    std::int32_t dialog = DialogCancel;
    std::int32_t error = 0;
    std::int32_t rcs = 0;
    std::int32_t sensor = 0;
    {
        const std::lock_guard lock(_mutex);
        dialog = _dialogResult;
        error = _errorCode;
        rcs = _rcs;
        sensor = _sensorId;
    }
    writeLine(dialog == DialogOk ? "dialogResult:ok" : "dialogResult:cancel");
    writeLine("errorCode:" + std::to_string(error));
    writeLine("rcs:" + std::to_string(rcs));
    writeLine("sensorId:" + std::to_string(sensor));
}

#define ZAN_GETTER(type, name, field)                                                                                  \
    type C_XUNParameters::name() const                                                                                 \
    {                                                                                                                  \
        const std::lock_guard lock(_mutex);                                                                            \
        return field;                                                                                                  \
    }

ZAN_GETTER(std::int32_t, protocol, _protocol)
ZAN_GETTER(std::int32_t, dialogResult, _dialogResult)
ZAN_GETTER(std::int32_t, errorCode, _errorCode)
ZAN_GETTER(QString, getIpAddress, _ipAddress)
ZAN_GETTER(QString, getUsername, _username)
ZAN_GETTER(QString, getPassword, _password)
ZAN_GETTER(std::int32_t, getSensorId, _sensorId)
ZAN_GETTER(std::int32_t, getRcs, _rcs)
ZAN_GETTER(std::int32_t, brand, _brandId)
ZAN_GETTER(std::int32_t, device, _device)
ZAN_GETTER(std::int32_t, powerMode, _powerMode)

#undef ZAN_GETTER

C_FieldGeometry C_XUNParameters::fieldAt(int index) const
{
    if (index < 0 || index >= 4) {
        return {};
    }
    const std::lock_guard lock(_mutex);
    return _fields[static_cast<std::size_t>(index)];
}

C_FieldSet C_XUNParameters::fieldSet() const
{
    C_FieldSet set;
    set.received = isReceived();
    if (set.received) {
        const std::lock_guard lock(_mutex);
        set.fields = _fields;
    }
    return set;
}

void C_XUNParameters::setRcs(std::int32_t rcs)
{
    const std::lock_guard lock(_mutex);
    _rcs = rcs;
}

void C_XUNParameters::setDialogResult(std::int32_t result)
{
    const std::lock_guard lock(_mutex);
    _dialogResult = result;
}

} // namespace ns_XUNConnection
