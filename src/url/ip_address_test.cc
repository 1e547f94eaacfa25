/*
 * Tables of inputs drive the number check and both parsers. In the two parser tests the second
 * column holds either the serialized address or an error's name, so one comparison covers parser
 * and serializer together, and a wrong error fails a row just as a wrong address does. The tests
 * share no state, and a failing row prints its input and lets the loop go on.
 */
#include "url/ip_address.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vandrel {
namespace {

// One trailing dot is ignored, so "a.1." still ends in a number, while "a.1.." is left with an
// empty last label and does not. Digits alone are enough, valid octal or not: "09" counts here.
TEST(IpAddressTest, EndsInNumber) {
  const struct {
    std::string_view domain;
    bool ends_in_number;
  } cases[] = {
      {"1", true},       {"a.1", true},    {"a.1.", true}, {"a.0x", true},
      {"a.0XfF", true},  {"09", true},     {"a", false},   {"1.a", false},
      {"a.0x7g", false}, {"a.1..", false}, {".", false},   {"1a", false},
      {"a.-1", false},   {"xn--1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ends_in_number(c.domain), c.ends_in_number) << c.domain;
}

// The last part fills all the bytes that the earlier parts leave: in "1.2.3" the 3 takes two
// bytes, giving 1.2.0.3. Its limit therefore grows as parts get fewer: 65536 is too large after
// two parts, 16777216 after one and 4294967296 alone. The longest rows exceed 64 bits, so a parser
// whose sum wrapped around could wrongly accept them.
TEST(IpAddressTest, ParsesIpv4ShortHexAndOctalForms) {
  const struct {
    std::string_view input;
    std::string_view address;  // or the error's name
  } cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"192.168.1.20.", "192.168.1.20"},
      {"0", "0.0.0.0"},
      {"0x", "0.0.0.0"},
      {"0x.0x.0", "0.0.0.0"},
      {"1.2.3", "1.2.0.3"},
      {"1.65535", "1.0.255.255"},
      {"3232235796", "192.168.1.20"},
      {"0xC0A80114", "192.168.1.20"},
      {"0300.0250.01.024", "192.168.1.20"},
      {"0xff.0377.255.0x0", "255.255.255.0"},
      {"00000000000000000000000000012", "0.0.0.10"},
      {"4294967295", "255.255.255.255"},
      {"1.2.3.4.5", "IPv4-too-many-parts"},
      {"1.2.3.4.", "1.2.3.4"},
      {"1.2.3.4..", "IPv4-too-many-parts"},
      {"1..2", "IPv4-non-numeric-part"},
      {"08", "IPv4-non-numeric-part"},
      {"0x1g", "IPv4-non-numeric-part"},
      {"a.1", "IPv4-non-numeric-part"},
      {"256.1.1.1", "IPv4-out-of-range-part"},
      {"1.2.3.256", "IPv4-out-of-range-part"},
      {"1.2.65536", "IPv4-out-of-range-part"},
      {"1.16777216", "IPv4-out-of-range-part"},
      {"4294967296", "IPv4-out-of-range-part"},
      {"99999999999999999999999999", "IPv4-out-of-range-part"},
      {"0xFFFFFFFFFFFFFFFFFFFF", "IPv4-out-of-range-part"},
  };
  for (const auto& c : cases) {
    const auto address = parse_ipv4(c.input);
    // error() may be read only when no address is held, so the test on address comes first.
    EXPECT_EQ(address ? serialize_ipv4(*address) : std::string(address.error()),
              c.address)
        << c.input;
  }
}

TEST(IpAddressTest, ParsesAndCompressesIpv6) {
  const struct {
    std::string_view input;
    std::string_view address;  // or the error's name
  } cases[] = {
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"FE80:0000:0000:0000:0000:0000:0000:0001", "fe80::1"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"1:0:3:4:5:6:7:8", "1:0:3:4:5:6:7:8"},
      {"1:0:0:4:0:0:7:8", "1::4:0:0:7:8"},
      {"1:0:0:4:0:0:0:8", "1:0:0:4::8"},
      {"0:0:1:0:0:0:0:0", "0:0:1::"},
      {"1::2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
      {"::ffff:1.2.3.4", "::ffff:102:304"},
      {"1:2:3:4:5:6:255.255.255.255", "1:2:3:4:5:6:ffff:ffff"},
      {"::0.0.0.0", "::"},
      {"0001:02:3::", "1:2:3::"},
      {":1", "IPv6-invalid-compression"},
      {":", "IPv6-invalid-compression"},
      {"1:2:3:4:5:6:7:8:9", "IPv6-too-many-pieces"},
      {"1:2:3:4:5:6:7:8::", "IPv6-too-many-pieces"},
      {"1::2::3", "IPv6-multiple-compression"},
      {":::", "IPv6-multiple-compression"},
      {"12345::", "IPv6-invalid-code-point"},
      {"1:", "IPv6-invalid-code-point"},
      {"g::", "IPv6-invalid-code-point"},
      {"::1%25eth0", "IPv6-invalid-code-point"},
      {"", "IPv6-too-few-pieces"},
      {"1:2:3:4:5:6:7", "IPv6-too-few-pieces"},
      {"1:2:3:4:5:6:7:1.2.3.4", "IPv4-in-IPv6-too-many-pieces"},
      {"::.1.2.3", "IPv4-in-IPv6-invalid-code-point"},
      {"::1.2.3.4.5", "IPv4-in-IPv6-invalid-code-point"},
      {"::1.2.3.04", "IPv4-in-IPv6-invalid-code-point"},
      {"::1.2..4", "IPv4-in-IPv6-invalid-code-point"},
      {"::1.2.3.a", "IPv4-in-IPv6-invalid-code-point"},
      {"::1.2.3.256", "IPv4-in-IPv6-out-of-range-part"},
      {"::1.2.3", "IPv4-in-IPv6-too-few-parts"},
      {"1:2:3:4:5:6:1.2.3", "IPv4-in-IPv6-too-few-parts"},
  };
  for (const auto& c : cases) {
    const auto address = parse_ipv6(c.input);
    EXPECT_EQ(address ? serialize_ipv6(*address) : std::string(address.error()),
              c.address)
        << c.input;
  }
}

}  // namespace
}  // namespace vandrel
