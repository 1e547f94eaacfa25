// mask_password on URLs, proxy values and ip_addr texts, the valid and the
// broken ones alike.
#include "base/password_mask.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(PasswordMaskTest, HidesThePasswordAndKeepsTheRest) {
  const struct {
    const char* address;
    const char* shown;
  } cases[] = {
      {"http://user:s3cr3t@192.0.2.1", "http://user:***@192.0.2.1"},
      {"HTTPS://user:s3cr3t@printer.lan:8443/x",
       "HTTPS://user:***@printer.lan:8443/x"},
      {"user:s3cr3t@192.0.2.1:8080", "user:***@192.0.2.1:8080"},
      {"http://user:proxysecret@bad host:3128",
       "http://user:***@bad host:3128"},
      // A password that breaks the URL: up to the last "@" all the same.
      {"user:pa/ss@127.0.0.1:1", "user:***@127.0.0.1:1"},
      {"user:pa#ss@127.0.0.1", "user:***@127.0.0.1"},
      {"user:pa?ss@127.0.0.1", "user:***@127.0.0.1"},
      {"user:p@ss@127.0.0.1", "user:***@127.0.0.1"},
      {"http://user:p://s@h", "http://user:***@h"},
      {"user::@h", "user:***@h"},
      {"http://:@", "http://:***@"},
      {"us/er:pass@127.0.0.1/api/printer", "us/er:***@127.0.0.1/api/printer"},
      // A "@" after a port is read as the end of user information too: the
      // text may be a password that a parser misread as a path.
      {"http://h:80/a@b", "http://h:***@b"},
      {"http://[::1]:80/a@b", "http://[::1]:***@b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mask_password(c.address), c.shown) << c.address;
}

TEST(PasswordMaskTest, LeavesTextWithoutAPasswordAlone) {
  for (const char* address :
       {"", "192.0.2.1", "127.0.0.1:8080/", "http://127.0.0.1:9/api/printer",
        "[::1]:8080", "http://[fe80::1]/", "user@192.0.2.1",
        "http://user@proxy:3128", "http://h/a@b", "@"}) {
    EXPECT_EQ(mask_password(address), address);
  }
}

}  // namespace
}  // namespace vandrel
