/*
 * Runs each test of SensorsTest twice, over HTTP and over CP2130.
 */
#include "SensorsTestFixture.h"

namespace Corvane::Testing {

INSTANTIATE_TEST_SUITE_P(Links, SensorsTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace Corvane::Testing
