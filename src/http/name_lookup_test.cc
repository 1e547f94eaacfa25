// NameLookup on its own thread: an address that needs no name server and no
// hosts file (a machine may have neither) comes back with its port.
#include "http/name_lookup.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vandrel {
namespace {

TEST(NameLookupTest, FindsAnAddressWithItsPort) {
  NameLookup lookup("127.0.0.1", 8080);
  ASSERT_EQ(lookup.wait_for(std::chrono::seconds(20)),
            NameLookup::Outcome::kFound);
  // Once, as curl's CURLOPT_RESOLVE lists addresses.
  EXPECT_EQ(lookup.addresses(), "127.0.0.1");
}

}  // namespace
}  // namespace vandrel
