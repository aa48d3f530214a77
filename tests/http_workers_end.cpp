// Linked into every test binary: the shared HTTP client's workers end before main returns, as the
// game's own main does. A worker still starting OpenSSL (libcurl's first use) when the process
// exits races OpenSSL's exit clean-up (AddressSanitizer saw a double free in a test that had passed).
#include <gtest/gtest.h>

#include "engine/net/http_client.h"

namespace {

class HttpWorkersEnd : public ::testing::Environment {
public:
    void TearDown() override { eng::HttpClient::shutdownShared(); }
};

[[maybe_unused]] const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new HttpWorkersEnd);

}  // namespace
