// The configuration store of the simulated controller: the committed fieldsets with their CRCs and hash, the
// stream or field-table writes not yet committed, the stream being read, non-volatile pages and non-safe strings.
// The committed parameters are the controller's parameter table itself.
#pragma once

#include "ZANConfigStream.h"
#include "ZANPacket.h"
#include "ZANPayloadStatus.h"
#include "ZANTypes.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Corvane::Testing {

struct SimFieldsetItem {
    u8 type = 0;
    ZANFieldset fieldset{};
    // The records as the last field-table write gave them (millimetres and all); none after a streamed write,
    // when the field-table reads derive them from the fieldset.
    std::optional<std::array<ZANFieldV0, 4>> table;
};

struct SimConfigStore {
    using FieldsetKey = std::pair<u8, u8>; // (fieldset, sensor)

    std::map<FieldsetKey, SimFieldsetItem> fieldsets;
    std::array<u32, 32> fieldsetCrcs{};
    u32 globalCrc = 0;
    std::array<u8, 16> hash{};
    u32 number = 0;
    u32 date = 0;
    std::map<u8, std::vector<u8>> feePages;                  // page 9: the CIP fieldbus settings
    std::map<u8, std::string> nonSafeStrings;                // slot -> text
    std::array<u32, 250> defaultParameters{};                // SET_DEFAULT_PARAM restores them
    std::map<FieldsetKey, SimFieldsetItem> defaultFieldsets; // SET_DEFAULT_PARAM_DYNAMIC restores them
    std::optional<u32> readBlockSize; // data bytes per GET_STREAMED_CONFIG reply; none: as many as fit
    int readStallAfterBlocks = -1;    // >= 0: after this many blocks, blocks without data and never the last
    bool readNeverEnds = false;       // a stream whose parameters section keeps bringing items for ever
    int readDelayPolls = -1;          // >= 0: stream blocks are announced as delayed and come after this many
                                      // "in progress" polls
    u32 readDelayPollMs = 0;          // the time each of those polls takes the controller (process clock)
    int readDelayedBlocks = -1;       // how many blocks are delayed so; -1: every one
    std::optional<u16> writeDataLen;  // dataLen of SET_STREAMED_CONFIG replies; none: a whole packet
    int refuseWriteBlock = -1;        // this SET_STREAMED_CONFIG block index is always refused
    int dropAfterWriteBlock = -1;     // after answering this block index the controller falls silent
    int commitDelayPolls = -1;        // >= 0: COMMIT answers later, after this many "in progress" polls
    u32 commits = 0;
    std::vector<u8> cipActions;
    std::vector<u8> configSessions;

    // Transfer state.
    std::vector<u8> outgoing;
    u32 outgoingPosition = 0;
    u32 outgoingBlocks = 0;
    std::vector<u8> incoming;
    u8 nextWriteBlock = 0;
    bool writing = false;
    bool pendingValid = false;
    std::array<u32, 250> pendingParameters{};
    std::vector<bool> pendingWritten = std::vector<bool>(250, false);
    std::map<FieldsetKey, SimFieldsetItem> pendingFieldsets;
    std::optional<int> delayedPollsLeft;
    std::optional<ZANPacket> delayedStreamRequest; // the stream request a delayed answer belongs to
    std::optional<u8> openPage;
};

} // namespace Corvane::Testing
