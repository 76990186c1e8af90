// What the configuration files of the device manager share (read, write, commit): the stream's pacing, the
// record checks and the field-table form. Not for use outside src/ComManager.
#pragma once

#include "RawSystemConfiguration.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANTypes.h"

#include <string>

namespace Corvane::ComManagerDetail {

// A failed block send is tried again after this pause.
constexpr u32 kBlockRetryPauseMs = 500;
constexpr u32 kFamilyJup = 2;
constexpr u16 kDefaultRcsGain = ZAN_PAYLOAD_RCS_GAIN_DEFAULT;

// A termination signal came while the configuration was written: what was written stays uncommitted, so the
// controller keeps its active configuration.
bool stoppedBeforeCommit();
// Whether the configuration goes as a stream (otherwise as grouped requests).
bool streamed();
// n and m index fixed tables: a record that claims more is refused before anything is sent.
bool sizesFit(const RawSystemConfiguration &record);
// A configuration hash of 16 bytes as its Base64 text.
std::string hashText(const u8 *hash16);
// A field of the record in the form of the field table, for the grouped write.
ZANFieldV0 fieldToTable(const RawFieldRecord &in, bool jup);

} // namespace Corvane::ComManagerDetail
