#include "url/url_host.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/escape.h"
#include "text/uts46.h"

namespace vandrel {
namespace {

std::string ascii_lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The host parser lower-cases an ASCII domain instead of calling ICU. With
// UseSTD3ASCIIRules off, UTS #46 maps ASCII only by lower-casing, and the
// checks that ICU cannot switch off (hyphens, lengths, empty labels) are
// ignored, so both roads agree for every ASCII domain without Punycode.
TEST(UrlHostTest, Uts46MapsAsciiOnlyByLowerCasing) {
  std::vector<std::string> hosts;
  for (int c = 0; c < 0x80; ++c) {
    hosts.push_back(std::string("a") + static_cast<char>(c) + "Z");
    hosts.push_back(std::string(1, static_cast<char>(c)));
  }
  const std::string long_label(70, 'L');
  std::string long_name;
  for (int i = 0; i < 40; ++i) long_name += "Label" + std::to_string(i) + ".";
  for (const std::string& shape :
       {std::string("EXAMPLE.COM"), std::string("-lead.trail-"),
        std::string("ab--cd"), std::string("a..b"), std::string(".b"),
        std::string(".."), std::string("x."), std::string("1.2.3.4"),
        std::string("0x7F.1"), std::string("xnx--y.X-N--z"), long_label,
        long_name}) {
    hosts.push_back(shape);
  }
  for (const std::string& host : hosts) {
    EXPECT_EQ(uts46_to_ascii(host), ascii_lowercase(host))
        << escape_controls(host);
  }
}

// Labels that begin with "xn--" are where UTS #46 and the URL Standard part:
// an ASCII domain is kept lower-cased, whatever its Punycode decodes to.
TEST(UrlHostTest, AsciiPunycodeIsNotDecoded) {
  for (const std::string_view host :
       {"xn--8i7caa", "XN--a", "xn--", "a.b.c.xn--pokxncvks", "xn--zn7c.com",
        "xn--1ug.example"}) {
    EXPECT_EQ(uts46_to_ascii(host), std::nullopt) << host;
    EXPECT_EQ(parse_host(host), ascii_lowercase(std::string(host))) << host;
  }
  EXPECT_EQ(uts46_to_ascii("XN--ZCA.Example"), "xn--zca.example");
}

TEST(UrlHostTest, NonAsciiDomainsGoThroughUts46) {
  const struct {
    std::string_view input;
    std::string_view host;  // empty: the host parser fails
  } cases[] = {
      // CheckHyphens and VerifyDnsLength are off.
      {"a\u2020--", "xn--a---kp0a"},
      {"-\u2020", "xn----xhn"},
      {"-x.\u00df", "-x.xn--zca"},
      {"x-.\u00df", "x-.xn--zca"},
      {"x..\u00df", "x..xn--zca"},
      {"ab--c.\u00df", "ab--c.xn--zca"},
      {"xn--zca.\u00df", "xn--zca.xn--zca"},
      {"x01234567890123456789012345678901234567890123456789012345678901\u2020",
       "xn--x01234567890123456789012345678901234567890123456789012345678901-"
       "6963b"},
      // Nontransitional processing; ignored code points; full stops.
      {"fa\u00df.example", "xn--fa-hia.example"},
      {"\u0dc1\u0dca\u200d\u0dbb\u0dd3", "xn--10cl1a0b660p"},
      {"\u0646\u0627\u0645\u0647\u200c\u0627\u06cc", "xn--mgba3gch31f060k"},
      {"a\u00adb", "ab"},
      {"a%C2%ADb", "ab"},
      {"a\uff0eb\u3002c", "a.b.c"},
      {"\u2260", "xn--1ch"},
      {"\u226e", "xn--gdh"},
      // A Punycode label next to a non-ASCII one is checked.
      {"xn--a.\u00df", ""},
      {"xn--te\u0161la", ""},
      // Decoded from Punycode, "xn--\u00f1" begins with "xn--"; "ab--\u00f1"
      // only has hyphens in the third and fourth place.
      {"\u00e9.xn--xn---jqa", ""},
      {"\u00e9.xn--ab---jqa", "xn--9ca.xn--ab---jqa"},
      // CheckJoiners and CheckBidi are on.
      {"\u200d.example", ""},
      {"\u064aa", ""},
      {"\u064a.", "xn--mhb."},
      {"fa\u00df.\u05e2\u05d1\u05e8\u05d9\u05ea", "xn--fa-hia.xn--5dbqzzl"},
      {"fa\u00df.08.\u0661", ""},
      // Disallowed code points, U+FFFD, bytes that are not UTF-8.
      {"\ufffd.com", ""},
      {"%ef%b7%90zyx.com", ""},
      {"example.com%A0", ""},
      {"\xC3", ""},
      // Code points that map to forbidden ASCII ones.
      {"\uff05\uff14\uff11.com", ""},
      {"\u2100", ""},
      {"GOO\u00a0\u3000goo.com", ""},
      {"\u00e9 x", ""},
      // Mapped to an IPv4 address.
      {"\u2460.\u2461.\u2462.\u2463", "1.2.3.4"},
      {"\uff10\uff38\uff43\uff10\uff0e\uff10\uff12\uff15\uff10\uff0e\uff10"
       "\uff11",
       "192.168.0.1"},
  };
  for (const auto& c : cases) {
    const auto host = parse_host(c.input);
    if (c.host.empty()) {
      ASSERT_FALSE(host) << escape_controls(std::string(c.input)) << " gave "
                         << *host;
      EXPECT_EQ(host.error(), "domain-to-ASCII");
    } else {
      ASSERT_TRUE(host) << escape_controls(std::string(c.input)) << ": "
                        << host.error();
      EXPECT_EQ(*host, c.host);
    }
  }
}

TEST(UrlHostTest, RejectsForbiddenDomainCodePointsOnEveryRoad) {
  std::string forbidden = "#%/:<>?@[\\]^| \x7F";
  for (char c = 1; c < 0x20; ++c) forbidden += c;
  forbidden += '\0';
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (const char c : forbidden) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string encoded =
        std::string("%") + kHexDigits[byte >> 4] + kHexDigits[byte & 0xF];
    for (const std::string& host :
         {std::string("a") + c + "b", "a" + encoded + "b",
          "\xC3\xA9" + encoded}) {
      const auto parsed = parse_host(host);
      ASSERT_FALSE(parsed) << escape_controls(host);
      EXPECT_EQ(parsed.error(), "domain-to-ASCII") << escape_controls(host);
    }
  }
  EXPECT_EQ(parse_host("!\"$&'()*+,-.;=_`{}~"), "!\"$&'()*+,-.;=_`{}~");
}

TEST(UrlHostTest, BracketsHoldAnIpv6Address) {
  EXPECT_EQ(parse_host("[0:0::1]"), "[::1]");
  EXPECT_EQ(parse_host("[FE80::1]"), "[fe80::1]");
  EXPECT_EQ(parse_host("[::1").error(), "IPv6-unclosed");
  EXPECT_EQ(parse_host("[").error(), "IPv6-unclosed");
  EXPECT_EQ(parse_host("[::1]x").error(), "IPv6-unclosed");
  EXPECT_EQ(parse_host("x[::1]").error(), "domain-to-ASCII");
}

}  // namespace
}  // namespace vandrel
