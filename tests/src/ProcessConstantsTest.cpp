/*
 * Pins the literal constants of the process: the controller model table, the mock file name, the
 * event log key and the built-in CA certificates. The table is flat, so the tests compute row * 18
 * + column themselves and would notice a column added or moved. The certificates are checked
 * twice, first as text for their exact PEM layout and then as parsed by OpenSSL.
 */
#include "ProcessConstants.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Corvane::ControllerModelNames;

TEST(ProcessConstants, ModelTableRows)
{
    for (size_t row = 0; row < 4; ++row) {
        // Columns 9 to 17 hold placeholder names in rows 1 to 3, with a wording of its own in row
        // 2. Row 0 is passed over because it has real names there, such as index 9 and index 17
        // below.
        for (size_t column = 9; column < 18; ++column) {
            const std::string name = ControllerModelNames[row * 18 + column];
            if (row == 2) {
                EXPECT_EQ(name, "Unsupported analysing unit");
            } else if (row != 0) {
                EXPECT_EQ(name, "Unsupported control unit");
            }
        }
    }
    // Column 0 of every row belongs to the first controller code.
    EXPECT_STREQ(ControllerModelNames[0], "K410A-PNS");
    EXPECT_STREQ(ControllerModelNames[3 * 18], "ULVAR ZAN BUS PS");
    EXPECT_STREQ(ControllerModelNames[1], "K410A-F");
    EXPECT_STREQ(ControllerModelNames[9], "K410A-C");
    EXPECT_STREQ(ControllerModelNames[17], "K430B-X1");
    EXPECT_STREQ(ControllerModelNames[18], "ombrix3 Control PROFINET");
    EXPECT_STREQ(ControllerModelNames[2 * 18], "KWARN kv7.x");
    EXPECT_STREQ(ControllerModelNames[3 * 18 + 6], "JUP ZAN710E");
    EXPECT_STREQ(ControllerModelNames[3 * 18 + 8], "ULVAR ZAN710");
}

TEST(ProcessConstants, MockFileName)
{
    EXPECT_EQ(std::strlen(Corvane::MockFilePath), 21u);
    // No separator of either style may occur, so the constant stays a bare file name.
    EXPECT_EQ(std::string(Corvane::MockFilePath).find_first_of("/\\"), std::string::npos);
}

TEST(ProcessConstants, HmacKeyShape)
{
    const std::string key = Corvane::EventLogHmacKey;
    ASSERT_EQ(key.size(), 128u);
    for (char c : key) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    }
}

TEST(ProcessConstants, TrustAnchorsAreSelfSignedCaCertificatesInPemLayout)
{
    for (const char *pem : Corvane::CaCertificates) {
        const std::string text = pem;
        EXPECT_EQ(text.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
        // The closing line is 25 characters long and must end the text, so no newline may follow
        // it.
        EXPECT_EQ(text.substr(text.size() - 25), "-----END CERTIFICATE-----");
        EXPECT_EQ(text.find('\r'), std::string::npos);
        // Base64 body in lines of 64 characters, the last one shorter or equal.
        std::vector<std::string> lines;
        // Setting end to the text's size on the last line makes the next start one past it, which
        // ends the loop.
        for (size_t start = 0, end = 0; start <= text.size(); start = end + 1) {
            end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            lines.push_back(text.substr(start, end - start));
        }
        ASSERT_GE(lines.size(), 3u);
        // The first and last lines are the BEGIN and END markers, so only the lines between them
        // are measured.
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            const bool last = i + 2 == lines.size();
            EXPECT_TRUE(last ? (!lines[i].empty() && lines[i].size() <= 64) : lines[i].size() == 64) << "line " << i;
        }

        BIO *bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
        X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        // The parsed certificate does not depend on the BIO, which is freed before the assertion
        // so that a failure does not leak it.
        BIO_free(bio);
        ASSERT_NE(cert, nullptr);
        // Exactly 1 is asked for, as OpenSSL returns other non-zero values for certificates that
        // pass as a CA without the CA extension.
        EXPECT_EQ(X509_check_ca(cert), 1);
        EXPECT_EQ(X509_check_issued(cert, cert), X509_V_OK);
        X509_free(cert);
    }
    EXPECT_STRNE(Corvane::CaCertificates[0], Corvane::CaCertificates[1]);
}

} // namespace
