// NameLookup against this machine's own names, which the hosts file gives
// without a name server.
#include "http/name_lookup.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vandrel {
namespace {

TEST(NameLookupTest, FindsLocalhostWithItsPort) {
  NameLookup lookup("localhost", 8080);
  ASSERT_EQ(lookup.wait_for(std::chrono::seconds(20)),
            NameLookup::Outcome::kFound);
  // 127.0.0.1, ::1 or both, each once, as curl's CURLOPT_RESOLVE lists them.
  const std::string& addresses = lookup.addresses();
  EXPECT_TRUE(addresses == "127.0.0.1" || addresses == "[::1]" ||
              addresses == "127.0.0.1,[::1]" || addresses == "[::1],127.0.0.1")
      << addresses;
}

}  // namespace
}  // namespace vandrel
