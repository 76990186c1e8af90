// Decoder of the controller's binary event and diagnostic logs, and writer and verifier of the signed report.
#pragma once

#include "EventLogRecord.h"

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

class ZanLog {
public:
    static constexpr std::size_t kRecordSize = 8;
    static constexpr std::size_t kStatisticsWordCount = 228;
    static constexpr std::size_t kSensorWordsPerSensor = 4;
    static constexpr std::size_t kJupBootFlagCount = 7;
    static constexpr std::uint32_t kUnixTo2000 = 946684800;

    // Values of the controller configuration that the report's system section shows.
    struct SystemInfo {
        std::string model;
        std::string hardwareVers;
        std::string firmwareVers;
        std::string bootVers;
        std::string secureEthVers;
        std::string fieldbusStackVariant;
        std::string fieldbusStackVers;
        std::string sensorsModel;
    };
    // The system information from the configuration's members of the same names ("model", "hardware_vers",
    // ...), each read by `textOf`.
    static SystemInfo systemInfoFrom(const std::function<std::string(const char *key)> &textOf);

    // Identity of one connected sensor as the report lists it.
    struct SensorEntry {
        std::int32_t id = 0;
        std::string modelTypeText;
        std::string serialNumber;
        std::string firmwareVersText;
        std::string hardwareVersText;
        std::uint32_t hwid = 0;
    };

    ZanLog();

    // Starts a download: the clock offset becomes now - deviceSeconds, counted from 2000-01-01 UTC.
    void init(std::string nidText, std::uint32_t deviceSeconds, bool timeSyncEnabled, std::string customerCode);
    void resetRecordCount();
    std::uint32_t getRecordCount() const;

    // True when the log is complete (end marker met or maxRecords taken); false asks for the next block.
    bool parseEventBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords);
    bool parseDiagnosticBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords);
    void fillAbsoluteTimes();
    bool addEventRecord(const EventLogRecord &record);

    // Builds, signs and writes the report; 0 when written, -1 otherwise (the error is logged).
    // An empty span stands for data that was not read. Counts are bounded by the spans that hold their words.
    std::int32_t writeReport(const std::string &fileName, std::int32_t sensorCount,
                             std::span<const std::uint32_t> sensorWords, std::span<const std::uint32_t> statistics,
                             std::uint8_t statisticsPages, SystemInfo system, std::string configurationHash,
                             std::uint32_t dynamicConfigurationCount,
                             std::span<const std::uint32_t> dynamicConfigurationChecksums,
                             std::vector<SensorEntry> sensors);

    // 0 verified; -1 cannot open, -2 no first line, -3 no "Auth Code: ", -4 mismatch, -5 exception.
    static std::int32_t verifyAuthCode(const std::string &fileName);

    // HMAC-SHA256 of the body with the report key, as 64 lower-case hexadecimal digits.
    static std::string computeAuthCode(const std::string &body);

    // Line writers, public so that each line text can be checked on its own.
    void selectRecord(const EventLogRecord &record);
    bool writeEventLine();
    void writeLinePrefix();
    void writeStatusLine();
    void writeSessionDetail(std::uint16_t param);
    void writeTeachInDetail(std::uint16_t param);
    void writeStatistics(std::span<const std::uint32_t> words, std::uint8_t pages);
    void writeSensorStatistics(std::int32_t sensorCount, std::span<const std::uint32_t> words);

    // Starts a fresh report body and its per-report line state.
    void clearReport();
    // The text the line writers have written since clearReport; writeReport takes its body out of it.
    std::string getReportText() const;

    const std::vector<EventLogRecord> &getEvents() const { return _events; }
    const std::vector<EventLogRecord> &getDiagnostics() const { return _diagnostics; }
    std::uint32_t getClockOffset() const { return _clockOffset; }
    std::uint8_t getClockState() const { return _clockState; }

private:
    // The report body as it grows: texts appended to one string, integers as plain decimal digits (what a stream
    // in the classic locale writes), without a stream's cost on each of the many small pieces of a report.
    class ReportText {
    public:
        ReportText &operator<<(std::string_view text)
        {
            _text.append(text);
            return *this;
        }
        ReportText &operator<<(const char *text) { return *this << std::string_view(text); }
        ReportText &operator<<(const std::string &text) { return *this << std::string_view(text); }
        ReportText &operator<<(char c)
        {
            _text.push_back(c);
            return *this;
        }
        template <std::integral T>
        requires(sizeof(T) > 1 && !std::same_as<T, bool>) ReportText &operator<<(T value)
        {
            char digits[24];
            _text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
            return *this;
        }
        // A stream writes a byte as a character and a bool as a digit: such a value says which it means.
        ReportText &operator<<(signed char) = delete;
        ReportText &operator<<(unsigned char) = delete;
        ReportText &operator<<(bool) = delete;
        template <std::floating_point T>
        ReportText &operator<<(T) = delete;

        std::string &text() { return _text; }
        const std::string &text() const { return _text; }

    private:
        std::string _text;
    };

    bool parseBlock(const std::uint8_t *data, std::uint16_t size, std::uint32_t maxRecords, bool rebuildClock,
                    std::vector<EventLogRecord> &target);
    void rebuildClock();
    void writePositionPart(bool &pending, std::uint16_t extra);
    void writeFieldPart();
    // The steps of writeEventLine: an event that only keeps its value for the next line, then an event's text.
    bool keptWithoutLine(const EventLogRecord &r);
    void writeEventText(std::uint8_t code, std::uint16_t p);
    void buildLineTails();
    std::string buildBody(std::int32_t sensorCount, std::span<const std::uint32_t> sensorWords,
                          std::span<const std::uint32_t> statistics, std::uint8_t statisticsPages,
                          const SystemInfo &system, const std::string &configurationHash,
                          std::uint32_t dynamicConfigurationCount,
                          std::span<const std::uint32_t> dynamicConfigurationChecksums,
                          const std::vector<SensorEntry> &sensors);
    void writeRecords(const std::vector<EventLogRecord> &records);
    void writeFile(const std::string &fileName, const std::string &path, const std::string &authCode,
                   const std::string &body);

    std::string _customerCode;
    std::string _unitKindName; // of _customerCode, which every line of the unit shows
    std::vector<EventLogRecord> _events;
    std::vector<EventLogRecord> _diagnostics;
    std::string _separator;
    std::uint8_t _sensorNumber = 0;
    std::uint8_t _fieldPresent = 0;
    std::uint8_t _fieldNumber = 0;
    std::uint8_t _jupFamily = 0;
    std::string _nidText;
    ReportText _report;
    std::uint32_t _recordCount = 0;
    EventLogRecord _current;
    std::uint32_t _clockOffset = 0;
    std::uint8_t _clockState = 0;
    bool _timeSyncEnabled = false;
    bool _accessExtraPending = false;
    std::uint16_t _accessExtra = 0;
    bool _presenceExtraPending = false;
    std::uint16_t _presenceExtra = 0;
    // What follows a line's time: the level and the unit or the sensor, each after a separator; by level (0 error,
    // 1 information) and sensor number (0 the unit). Made again when the unit's name changes.
    std::array<std::array<std::string, 8>, 2> _lineTails;
    // A status line's texts, kept so that their room serves line after line.
    std::string _classText;
    std::string _detailText;
    // Boot-time CAN errors of JUP sensors 0 to 6 that the next "recovered" record cancels; one report's state.
    std::array<bool, kJupBootFlagCount> _jupBootCanFlags{};
};

} // namespace Corvane
