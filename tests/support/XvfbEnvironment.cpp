// Every window test of this program runs on its own private X server.
#include "tests/support/XvfbServer.hpp"

namespace {
const testing::Environment* const kXvfb = testing::AddGlobalTestEnvironment(new quorvel::test::XvfbServer);
} // namespace
