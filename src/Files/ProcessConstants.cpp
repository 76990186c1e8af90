/*
 * Defines the constant tables and texts that other code reaches through the header's extern
 * declarations. The controller name table starts as four rows: the first is written out in full,
 * the others come from `editionRow`, with `sameName` supplying the nine names where an edition has
 * just one. `rowAfterRow` then flattens the rows into the single array that callers index. The
 * helpers are constexpr and their arguments constant, so the table is in place before any dynamic
 * initialisation could read it.
 */
#include "ProcessConstants.h"

namespace Corvane {

namespace {

using ModelRow = std::array<const char *, kControllerModelColumns>;

// The editions name the first nine controllers; the later columns are controllers they do not support.
constexpr std::size_t kNamedColumns = 9;
using NamedColumns = std::array<const char *, kNamedColumns>;

// Columns 0 to 8 take the given names and columns 9 to 17 the `unsupported` text, so column 9,
// "K410A-C" in row 0, reads "Unsupported control unit" in row 1. A list of fewer than nine names
// still compiles and leaves null pointers in the columns it misses.
constexpr ModelRow editionRow(const NamedColumns &named, const char *unsupported)
{
    ModelRow row{};
    for (std::size_t column = 0; column < row.size(); ++column) {
        // `named` has nine elements while the row has eighteen, so the test also keeps the index
        // inside `named`.
        row[column] = column < kNamedColumns ? named[column] : unsupported;
    }
    return row;
}

// The nine cells share one pointer, so a name from such a row does not tell which controller it
// stands for.
constexpr NamedColumns sameName(const char *name)
{
    NamedColumns named{};
    // `std::array::fill` is constexpr from C++20 on; under an older standard the table could not
    // be built at compile time.
    named.fill(name);
    return named;
}

// Row and column counts are fixed by the header's constants. Raising one without extending the
// rows below leaves null pointers in the cells not given, while surplus entries do not compile.
constexpr std::array<const char *, kControllerModelNameCount>
rowAfterRow(const std::array<ModelRow, kControllerModelRows> &rows)
{
    std::array<const char *, kControllerModelNameCount> names{};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < kControllerModelColumns; ++column) {
            // Row 3, column 6 lands at 3 * 18 + 6 = 60 and holds "JUP ZAN710E"; the last cell is 3
            // * 18 + 17 = 71.
            names[row * kControllerModelColumns + column] = rows[row][column];
        }
    }
    return names;
}

// Shared by rows 1 and 3; row 2 passes its own wording.
constexpr const char *kUnsupportedControlUnit = "Unsupported control unit";

} // namespace

// Row 0: controller codes; rows 1 to 3: the names each edition shows for them.
const std::array<const char *, kControllerModelNameCount> ControllerModelNames = rowAfterRow({{
    {{"K410A-PNS", "K410A-F", "K420A", "K430A", "K410B-P", "K410B-F", "K410B-C", "K420B", "K430B", "K410A-C",
      "K410A-PX1", "K410A-FX1", "K420A-X1", "K430A-X1", "K410B-PX1", "K410B-FX1", "K420B-X1", "K430B-X1"}},
    editionRow({"ombrix3 Control PROFINET", "ombrix3 Control F", "ombrix3 Control", "ombrix3 Control I/O",
                "ombrix3 Control B PROFINET", "ombrix3 Control B F", "ombrix3 Control B C", "ombrix3 Control B",
                "ombrix3 Control B I/O"},
               kUnsupportedControlUnit),
    editionRow(sameName("KWARN kv7.x"), "Unsupported analysing unit"),
    editionRow({"ULVAR ZAN BUS PS", "ULVAR ZAN700E-F", "ULVAR ZAN-02", "ULVAR ZAN-03", "ULVAR ZAN710E-P",
                "ULVAR ZAN710E-F", "JUP ZAN710E", "ULVAR ZAN710E", "ULVAR ZAN710"},
               kUnsupportedControlUnit),
}});

const char *const MockFilePath = "zan-mock-(35U)-0.json";

// Trust anchors of the HTTPS transport: the production and the test device certificate authorities.
const std::array<const char *, 2> CaCertificates{{
    // production devices
    "-----BEGIN CERTIFICATE-----\n"
    "MIIB9TCCAZugAwIBAgIUNszfrf6fTDQxcTjTLLCnF1mlDjcwCgYIKoZIzj0EAwIw\n"
    "RzEQMA4GA1UECgwHQ29ydmFuZTESMBAGA1UECwwJRGV2aWNlIENBMR8wHQYDVQQD\n"
    "DBZDb3J2YW5lIFByb2QgRGV2aWNlIENBMCAXDTI2MTIxMjA5MDgwOFoYDzIwNTEx\n"
    "MjA2MDkwODA4WjBHMRAwDgYDVQQKDAdDb3J2YW5lMRIwEAYDVQQLDAlEZXZpY2Ug\n"
    "Q0ExHzAdBgNVBAMMFkNvcnZhbmUgUHJvZCBEZXZpY2UgQ0EwWTATBgcqhkjOPQIB\n"
    "BggqhkjOPQMBBwNCAAStRIbUxVBS7tKv+4kq/8G9KIroOQNOgpyDPcFfrF2cN0Dy\n"
    "w2LOlW+Aff/MXHpQYFrqOPtWJUW3bPcrsZYsJ/x6o2MwYTAdBgNVHQ4EFgQUSw4v\n"
    "KrduQm5EbIUJHPQ0ckVtTeAwHwYDVR0jBBgwFoAUSw4vKrduQm5EbIUJHPQ0ckVt\n"
    "TeAwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8EBAMCAQYwCgYIKoZIzj0EAwID\n"
    "SAAwRQIhAK/nN80FLEkj92iwOraDv277ci7X7snivsefFvD3P8O5AiBXcUmJaLZy\n"
    "FJ02lU7IOy5+Xyfdpgcy4cAp6Cy4zzCLZg==\n"
    "-----END CERTIFICATE-----",
    // test devices
    "-----BEGIN CERTIFICATE-----\n"
    "MIIB9jCCAZugAwIBAgIUBVDTZBohWaUtjHL/9NroM25dxzAwCgYIKoZIzj0EAwIw\n"
    "RzEQMA4GA1UECgwHQ29ydmFuZTESMBAGA1UECwwJRGV2aWNlIENBMR8wHQYDVQQD\n"
    "DBZDb3J2YW5lIFRlc3QgRGV2aWNlIENBMCAXDTI2MTIxMjA5MDgwOFoYDzIwNTEx\n"
    "MjA2MDkwODA4WjBHMRAwDgYDVQQKDAdDb3J2YW5lMRIwEAYDVQQLDAlEZXZpY2Ug\n"
    "Q0ExHzAdBgNVBAMMFkNvcnZhbmUgVGVzdCBEZXZpY2UgQ0EwWTATBgcqhkjOPQIB\n"
    "BggqhkjOPQMBBwNCAAR/L8xLfllIVLnBlb3V1s4p5cIzsJcWMRgBYveRBlh35VY6\n"
    "d/u+ryfmKKEMNE5Rosg7VZNyEar07cuYVqLhCf24o2MwYTAdBgNVHQ4EFgQUYZEZ\n"
    "UP0i8bjkvVyGGD6rktIP9OIwHwYDVR0jBBgwFoAUYZEZUP0i8bjkvVyGGD6rktIP\n"
    "9OIwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8EBAMCAQYwCgYIKoZIzj0EAwID\n"
    "SQAwRgIhAKEuUETnWOkGXJlJUekhGXVGMnJuVNvku6rhAeFMLQH/AiEA+Gz3nrC7\n"
    "icdIMEOcrbhxSUDJnMSTRZT3xATpbI0A2NE=\n"
    "-----END CERTIFICATE-----",
}};

// Signs the event-log report; never written to a log.
const char *const EventLogHmacKey = "p7Rh2ZpMp7LyM3hSq2GdJ2pJy4LvT4sDk1BtZ6wWs3ZgQ3wDj3SoA8lDs5HzH8eA"
                                    "k1UiO6wRm5QxN0bZv2TpY7cHs4LdJ9fGa3KuE8nWq1XoB6rMz5VtP0yAh2SjD7gE";

} // namespace Corvane
