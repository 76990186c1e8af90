// Legacy firmware images as the boot loaders take them, the writer beside UlvarFw's header reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane::Testing {

// An image of `length` bytes (at least 40): the firmware version word big-endian in the first four bytes, the
// CRC and the stored length (appLength - 32) in the header, `texts` in the text fields, varied bytes after.
// With `appLength` 0 the application length is the image length.
std::vector<std::uint8_t> makeLegacyImage(std::uint32_t length, std::uint32_t version,
                                          const std::vector<std::string> &texts = {}, std::uint32_t appLength = 0);

// Writes `bytes` to a file; false when it cannot.
bool writeBytes(const std::string &path, const std::vector<std::uint8_t> &bytes);

} // namespace Corvane::Testing
