// Field-by-field equality of the plain records of the protocol and the device record, for round-trip checks in
// tests and fuzz targets. Padding bytes never count.
#pragma once

#include "RawSystemConfiguration.h"
#include "ZANConfigStream.h"
#include "ZANPacket.h"
#include "ZANUpdate.h"

namespace Corvane::Testing {

bool sameRecord(const ZANConfigField &a, const ZANConfigField &b);
bool sameRecord(const ZANFieldset &a, const ZANFieldset &b);
// The manifest's fields; the parser's bookkeeping and hooks do not count.
bool sameRecord(const ZANManifestCtx &a, const ZANManifestCtx &b);
// Message id, flags, sequence, token, length and the payload bytes up to the length.
bool sameRecord(const ZANPacket &a, const ZANPacket &b);

// The parameter table and the detection fields of two device records.
bool sameParameters(const RawSystemConfiguration &a, const RawSystemConfiguration &b);
bool sameFieldSets(const RawSystemConfiguration &a, const RawSystemConfiguration &b);

} // namespace Corvane::Testing
