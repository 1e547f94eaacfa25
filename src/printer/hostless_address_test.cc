// The addresses that give no host of their own, and the causes told for them.
#include "printer/hostless_address.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

using Shape = HostlessAddress::Shape;

TEST(HostlessAddressTest, AddressesThatNameNoHostOfTheirOwn) {
  const struct {
    std::string ip_addr;
    Shape shape;
    std::string prefix;
    std::string rest;
  } cases[] = {
      {"", Shape::kEmpty, "", ""},
      {" ", Shape::kBlank, "", ""},
      {" \t ", Shape::kBlank, "", ""},
      {"\n", Shape::kBlank, "", ""},
      {"/", Shape::kSlash, "/", ""},
      {"/api", Shape::kSlash, "/", "api"},
      {"\\\\127.0.0.1", Shape::kSlash, "\\\\", "127.0.0.1"},
      // Tabs and line breaks are taken out, as the URL parser does.
      {"\t/api", Shape::kSlash, "/", "api"},
      {"http://127.0.0.1", Shape::kScheme, "http://", "127.0.0.1"},
      {"Http://user:pw@h", Shape::kScheme, "http://", "user:pw@h"},
      {"http:/127.0.0.1:8081", Shape::kScheme, "http:/", "127.0.0.1:8081"},
      {"https:/127.0.0.1", Shape::kScheme, "https:/", "127.0.0.1"},
      {"ftp://127.0.0.1:8081", Shape::kScheme, "ftp://", "127.0.0.1:8081"},
      {"HTTP:\\\\127.0.0.1", Shape::kScheme, "http:\\\\", "127.0.0.1"},
      {"svn+ssh://h", Shape::kScheme, "svn+ssh://", "h"},
      {"ht\ttp://h", Shape::kScheme, "http://", "h"},
      {"http//127.0.0.1:8081", Shape::kSchemeWithoutColon, "http//",
       "127.0.0.1:8081"},
      {"HTTPS\\h", Shape::kSchemeWithoutColon, "https\\", "h"},
  };
  for (const auto& c : cases) {
    const std::optional<HostlessAddress> found = hostless_address(c.ip_addr);
    // ASSERT ends the whole test here, since the lines below dereference the result; the EXPECTs
    // let the remaining rows run.
    ASSERT_TRUE(found.has_value()) << c.ip_addr;
    EXPECT_EQ(found->shape, c.shape) << c.ip_addr;
    EXPECT_EQ(found->prefix, c.prefix) << c.ip_addr;
    EXPECT_EQ(found->rest, c.rest) << c.ip_addr;
  }
}

TEST(HostlessAddressTest, AddressesThatBeginWithTheirHost) {
  for (const char* ip_addr :
       {"127.0.0.1", "127.0.0.1:8081", "printer.lan:80/", "[::1]:8080",
        "user:pass@host", "http:127.0.0.1:8081", "httpbin", "http.lan/x",
        "127.0.0.1 ", " 127.0.0.1", "localhost:8080"}) {
    EXPECT_FALSE(hostless_address(ip_addr).has_value()) << ip_addr;
  }
}

// The rows with "u:secret@h" hold a password in their rest. Comparing the whole text shows that
// the cause stops at the prefix.
TEST(HostlessAddressTest, CausesNeverQuoteTheRest) {
  const struct {
    const char* ip_addr;
    const char* cause;
  } cases[] = {
      {"", "the printer's address is empty"},
      {"  ", "the printer's address holds nothing but blanks"},
      {"/api", "the printer's address begins with \"/\", so it names no host"},
      {"ftp://u:secret@h",
       "the printer's address takes no scheme, but begins with \"ftp://\""},
      {"http//u:secret@h",
       "the printer's address begins with \"http//\", which would make http "
       "its host"},
  };
  for (const auto& c : cases) {
    // The result is dereferenced directly, so a new row must be an address that hostless_address
    // reports.
    EXPECT_EQ(hostless_address_cause(*hostless_address(c.ip_addr)), c.cause);
  }
}

}  // namespace
}  // namespace vandrel
