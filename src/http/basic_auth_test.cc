// The Basic credentials of an address's user information, and their
// encodings.
#include "http/basic_auth.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(BasicAuthorization, FromUserInformation) {
  struct Case {
    const char* username;
    const char* password;
    const char* authorization;  // nullptr: none
  };
  const Case cases[] = {
      {"", "", nullptr},
      {"user", "", "Basic dXNlcjo="},
      {"", "secret", "Basic OnNlY3JldA=="},
      {"user", "p%40ss", "Basic dXNlcjpwQHNz"},
      {"us%65r", "pa%3Ass", "Basic dXNlcjpwYTpzcw=="},
      {"%C3%A9", "x", "Basic w6k6eA=="},
  };
  for (const Case& c : cases) {
    Url url;
    url.username = c.username;
    url.password = c.password;
    const auto authorization = basic_authorization(url);
    if (c.authorization == nullptr) {
      EXPECT_FALSE(authorization) << c.username << ":" << c.password;
    } else {
      EXPECT_EQ(authorization, c.authorization)
          << c.username << ":" << c.password;
    }
  }
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& [bytes, encoded] : cases)
    EXPECT_EQ(base64(bytes), encoded) << bytes;
}

}  // namespace
}  // namespace vandrel
