// The controller's CIP (EtherNet/IP) fieldbus settings and CIP Safety identifiers as one record in memory,
// the host form of the controller's storage page for them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Corvane {

struct CipFieldbusRecord {
    static constexpr std::size_t kDomainNameSize = 50; // at most 48 characters and a terminating zero
    static constexpr std::size_t kHostNameSize = 66;   // at most 64 characters and a terminating zero
    static constexpr std::size_t kMaxDomainNameLength = 48;
    static constexpr std::size_t kMaxHostNameLength = 64;
    static constexpr std::size_t kSnnSize = 6;

    std::uint8_t valid = 0;                // 1 when the record carries an SNN
    std::uint8_t configurationControl = 0; // bits 0-3 configuration method, bit 4 DNS enable
    std::uint8_t endianness = 0;
    // Addresses with the first dotted number in the most significant byte.
    std::uint32_t ipAddress = 0;
    std::uint32_t networkMask = 0;
    std::uint32_t gateway = 0;
    std::uint32_t nameServer1 = 0;
    std::uint32_t nameServer2 = 0;
    char domainName[kDomainNameSize] = {}; // zero-padded
    char hostName[kHostNameSize] = {};     // zero-padded
    std::uint8_t alarmEnable = 0;
    std::uint8_t warningEnable = 0;
    std::uint32_t cfunidNodeId = 0;
    std::uint8_t cfunidSnn[kSnnSize] = {};
    std::uint32_t ocpunidNodeId = 0;
    std::uint8_t ocpunidSnn[kSnnSize] = {};
    std::uint32_t scidId = 0;   // the SCID's identifier (checksum)
    std::uint32_t scidTime = 0; // milliseconds
    std::uint16_t scidDate = 0; // days since 1972-01-01
    std::uint32_t tunidNodeId = 0;
    // The TUNID's safety network number: read from the controller, its bytes in page order (the 32-bit number,
    // then the 16-bit number, each most significant byte first); made by parseSnn, each number least significant
    // byte first. The write to the controller sends it in page order; the mock device takes and gives it alike.
    std::uint8_t snn[kSnnSize] = {};
};

} // namespace Corvane
