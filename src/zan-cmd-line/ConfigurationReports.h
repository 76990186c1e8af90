// Text reports of a controller's raw system configuration, one information log line each: the dynamic
// configurations with their fields and sensor installation data, the CIP Safety and Ethernet identity, and the
// checksums, revisions and parameters.
#pragma once

#include "CipFieldbusRecord.h"
#include "RawSystemConfiguration.h"

#include <cstdint>

namespace Corvane {

void printNetworkParams(const CipFieldbusRecord &cip);
// One sensor's four fields in one fieldset with its installation data (field type 5).
void printSensorConfiguration(std::uint8_t installationStored, const RawFieldRecord *fields,
                              const RawSensorExtData &installation);
// One line per field; `adjustments` are the fields' RCS adjustments.
void printFieldSummary(const RawFieldRecord *fields, const RawSensorExtData &installation,
                       const std::int16_t *adjustments);
void printSensorFieldsetsDetailed(std::uint32_t fieldsets, std::uint32_t sensors, const RawSystemConfiguration &record);
// With `shortForm` the report ends after the CIP Safety block.
void printDynamicConfigurations(const RawSystemConfiguration &record, bool shortForm);

} // namespace Corvane
