#include "url/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/escape.h"
#include "url/percent_encoding.h"

namespace vandrel {
namespace {

using namespace std::string_view_literals;

struct ValidCase {
  std::string_view input;
  std::string_view href;
};

// The URL Standard's own examples for special URLs, and web-platform-tests
// cases for http and https URLs without a base.
constexpr ValidCase kValidCases[] = {
    // Examples of the Standard's URL parsing section.
    {"https:example.org", "https://example.org/"},
    {"https://////example.com///", "https://example.com///"},
    {"https://example.com/././foo", "https://example.com/foo"},
    {"https://user:password@example.org/",
     "https://user:password@example.org/"},
    {"https://example.org/foo bar", "https://example.org/foo%20bar"},
    {"https://EXAMPLE.com/../x", "https://example.com/x"},
    {"https://example.org//", "https://example.org//"},
    {"https://example.com/[]?[]#[]", "https://example.com/[]?[]#[]"},
    {"https://example/%?%#%", "https://example/%?%#%"},
    {"https://example/%25?%25#%25", "https://example/%25?%25#%25"},
    // Validation errors that are not failures.
    {"https://example.org/>", "https://example.org/%3E"},
    {" https://example.org ", "https://example.org/"},
    {"ht\ntps://example.org", "https://example.org/"},
    {"https://example.org/%s", "https://example.org/%s"},
    {"https://example.org\\path\\to\\file", "https://example.org/path/to/file"},
    {"https://user@example.org", "https://user@example.org/"},
    {"https://127.0.0.1./", "https://127.0.0.1/"},
    {"https://1.2.3/", "https://1.2.0.3/"},
    {"https://127.0.0x0.1", "https://127.0.0.1/"},
    {"https://\u2460.\u2461.\u2462.\u2463", "https://1.2.3.4/"},
    {"https://[::01]", "https://[::1]/"},
    {"https://exam%70le.org", "https://example.org/"},
    // Leading and trailing C0 controls and spaces; tabs and newlines.
    {"\0\x1b\x04\x12 http://example.com/\x1f \r "sv, "http://example.com/"},
    {"h\tt\nt\rp://h\to\ns\rt:9\t0\n0\r0/p\ta\nt\rh?q\tu\ne\rry#f\tr\na\rg",
     "http://host:9000/path?query#frag"},
    {"http://example\t.\norg", "http://example.org/"},
    // Slashes after the scheme, backslashes.
    {"http:/example.com/", "http://example.com/"},
    {"http:\\\\www.google.com\\foo", "http://www.google.com/foo"},
    {"http://example.com\\\\foo\\\\bar", "http://example.com//foo//bar"},
    {"http:\\\\a\\b:c\\d@foo.com\\", "http://a/b:c/d@foo.com/"},
    // User information: the last "@" ends it, the first ":" starts the
    // password.
    {"http://::@c@d:2", "http://:%3A%40c@d:2/"},
    {"https://@test@test@example:800/", "https://%40test%40test@example:800/"},
    {"https://@@@example", "https://%40%40@example/"},
    {"http://&a:foo(b]c@d:2/", "http://&a:foo(b%5Dc@d:2/"},
    {"http://`{}:`{}@h/`{}?`{}", "http://%60%7B%7D:%60%7B%7D@h/%60%7B%7D?`{}"},
    {"https://:@test", "https://test/"},
    {"https://test:@test", "https://test@test/"},
    {"http://%25DOMAIN:foobar@foodomain.com/",
     "http://%25DOMAIN:foobar@foodomain.com/"},
    {"http://foo:\U0001F4A9@example.com/bar",
     "http://foo:%F0%9F%92%A9@example.com/bar"},
    {"https://joe: !\"$%&'()*+,-.:;<=>@[]^_`{|}~@host/",
     "https://joe:%20!%22$%&'()*+,-.%3A%3B%3C%3D%3E%40%5B%5D%5E_%60%7B%7C%7D~"
     "@host/"},
    // Ports: digits only, the default one dropped.
    {"http://f:00000000000000000000080/c", "http://f/c"},
    {"http://f:0/c", "http://f:0/c"},
    {"http://f:/c", "http://f/c"},
    {"http://f:65535/c", "http://f:65535/c"},
    {"https://foo:443/", "https://foo/"},
    {"https://foo:80/", "https://foo:80/"},
    {"http://[2001::1]:80", "http://[2001::1]/"},
    // Domains: lower-cased, percent-decoded, the allowed ASCII code points.
    {"http://ExAmPlE.CoM", "http://example.com/"},
    {"http://!\"$&'()*+,-.;=_`{}~/", "http://!\"$&'()*+,-.;=_`{}~/"},
    {"http://./", "http://./"},
    {"http://foo.09../", "http://foo.09../"},
    {"http://256.com", "http://256.com/"},
    {"http://0x7f.0.0.0x7g", "http://0x7f.0.0.0x7g/"},
    // An ASCII domain is kept even where UTS #46 would reject its Punycode.
    {"http://a.b.c.XN--pokxncvks", "http://a.b.c.xn--pokxncvks/"},
    {"https://xn--/", "https://xn--/"},
    // Domains through UTS #46.
    {"https://fa\u00df.ExAmPlE/", "https://xn--fa-hia.example/"},
    {"http://\u4f60\u597d\u4f60\u597d", "http://xn--6qqa088eba/"},
    {"http://\uff27\uff4f.com", "http://go.com/"},
    {"http://www.foo\u3002bar.com", "http://www.foo.bar.com/"},
    {"http://GOO\u200b\u2060\ufeffgoo.com", "http://googoo.com/"},
    {"https://%e2%98%83", "https://xn--n3h/"},
    {"https://a%C2%ADb/", "https://ab/"},
    // IPv4 forms.
    {"http://192.0x00A80001", "http://192.168.0.1/"},
    {"http://%30%78%63%30%2e%30%32%35%30.01", "http://192.168.0.1/"},
    {"http://\uff10\uff38\uff43\uff10\uff0e\uff10\uff12\uff15\uff10\uff0e"
     "\uff10\uff11",
     "http://192.168.0.1/"},
    {"http://192.168.257", "http://192.168.1.1/"},
    {"http://256", "http://0.0.1.0/"},
    {"http://999999999.", "http://59.154.201.255/"},
    {"http://4294967295", "http://255.255.255.255/"},
    {"http://0xffffffff", "http://255.255.255.255/"},
    {"https://0x.0x.0", "https://0.0.0.0/"},
    {"http://0", "http://0.0.0.0/"},
    {"http://%30", "http://0.0.0.0/"},
    {"http://017.1", "http://15.0.0.1/"},
    // IPv6 forms and their serialization.
    {"http://[0:0::1]", "http://[::1]/"},
    {"http://[::127.0.0.1]", "http://[::7f00:1]/"},
    {"http://[0:0:0:0:0:0:13.1.68.3]", "http://[::d01:4403]/"},
    {"http://[1:0::]", "http://[1::]/"},
    {"http://[::]", "http://[::]/"},
    {"http://[FE80::AbCd]", "http://[fe80::abcd]/"},
    {"http://[0:1:0:1:0:1:0:1]", "http://[0:1:0:1:0:1:0:1]/"},
    {"http://[2001:db8:0:0:1:0:0:1]", "http://[2001:db8::1:0:0:1]/"},
    {"http://[1:0:0:2:0:0:0:3]", "http://[1:0:0:2::3]/"},
    {"http://[1:2:3:4:5:6:7::]", "http://[1:2:3:4:5:6:7:0]/"},
    {"http://[::ffff:192.168.1.20]", "http://[::ffff:c0a8:114]/"},
    // Dot segments, "." and ".." and their %2e forms in either case.
    {"http://example.com/foo/bar/../ton/../../a", "http://example.com/a"},
    {"http://example.com/foo/../../..", "http://example.com/"},
    {"http://example.com/foo/.", "http://example.com/foo/"},
    {"http://example.com/foo/..bar", "http://example.com/foo/..bar"},
    {"http://example.com/foo/%2e%2", "http://example.com/foo/%2e%2"},
    {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar",
     "http://example.com/%2e.bar"},
    {"http://www/foo/%2E/html", "http://www/foo/html"},
    {"http://h/a/%2E%2E/b", "http://h/b"},
    {"http://example.com////../..", "http://example.com//"},
    {"http://example.com/foo/bar//..", "http://example.com/foo/bar/"},
    {"https://example.com/aaa/bbb/%2e%2e?query",
     "https://example.com/aaa/?query"},
    {"http://h/a/..\\b", "http://h/b"},
    // The path, query and fragment percent-encode sets, upper-case hex.
    {"https://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
     "https://host/%20!%22$%&'()*+,-./:;%3C=%3E@[/]%5E_%60%7B|%7D~"},
    {"https://host/dir/? !\"$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
     "https://host/dir/?%20!%22$%&%27()*+,-./:;%3C=%3E?@[\\]^_`{|}~"},
    {"https://host/dir/# !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
     "https://host/dir/#%20!%22#$%&'()*+,-./:;%3C=%3E?@[\\]^_%60{|}~"},
    {"http://example.com/foo%2\u00c2\u00a9zbar",
     "http://example.com/foo%2%C3%82%C2%A9zbar"},
    {"http://example.com/foo%41%7a", "http://example.com/foo%41%7a"},
    {"http://example.com/foo\t\u0091%91", "http://example.com/foo%C2%91%91"},
    {"https://www.example.com/path{\x7Fpath.html?query'\x7F=query#fragment<"
     "\x7F"
     "fragment",
     "https://www.example.com/path%7B%7Fpath.html?query%27%7F=query#"
     "fragment%3C%7Ffragment"},
    {"http://foo/path;a??e#f#g", "http://foo/path;a??e#f#g"},
    {"http://www.google.com/foo?bar=baz# \u00bb",
     "http://www.google.com/foo?bar=baz#%20%C2%BB"},
    {"http://example.org/test?a#b\0c"sv, "http://example.org/test?a#b%00c"},
    {"https://x/\ufffd?\ufffd#\ufffd",
     "https://x/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
    {"http://h?", "http://h/?"},
    {"http://h#", "http://h/#"},
    // Bytes that are not UTF-8 read as U+FFFD, before tabs are removed.
    {"http://h/\xFF?\xC3#\xE2\x82", "http://h/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
    {"http://h/\xC3\t\xA9", "http://h/%EF%BF%BD%EF%BF%BD"},
    {"http://h/\xED\xA0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
};

TEST(UrlTest, ParsesAndSerializesValidInput) {
  for (const ValidCase& c : kValidCases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url) << escape_controls(std::string(c.input)) << ": "
                     << url.error();
    EXPECT_EQ(url->serialize(), c.href)
        << escape_controls(std::string(c.input));
  }
}

TEST(UrlTest, SerializedUrlParsesBackToItself) {
  for (const ValidCase& c : kValidCases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url) << c.href;
    const auto again = parse_url(url->serialize());
    ASSERT_TRUE(again) << c.href << ": " << again.error();
    EXPECT_EQ(*again, *url) << c.href;
  }
}

TEST(UrlTest, ReportsTheValidationErrorThatFails) {
  const struct {
    std::string_view input;
    std::string_view error;
  } cases[] = {
      {"", "missing-scheme-non-relative-URL"},
      {"\U0001F4A9", "missing-scheme-non-relative-URL"},
      {"example", "missing-scheme-non-relative-URL"},
      {"192.168.1.20/api/printer", "missing-scheme-non-relative-URL"},
      {"ftp://example.com/", "unsupported-scheme"},
      {"file:///etc/hosts", "unsupported-scheme"},
      {"foo://example.com/", "unsupported-scheme"},
      {"https://#fragment", "host-missing"},
      {"https://:443", "host-missing"},
      {"https://user:pass@", "host-missing"},
      {"http://user@/www.example.com", "host-missing"},
      {"http://@:www.example.com", "host-missing"},
      {"http://?", "host-missing"},
      {"http:", "host-missing"},
      {"https://example.org:70000", "port-out-of-range"},
      {"http://f:4294967377/c", "port-out-of-range"},
      {"http://f:340282366920938463463374607431768211537/c",
       "port-out-of-range"},
      {"https://example.com:demo", "port-invalid"},
      {"https://example.org:7z", "port-invalid"},
      {"http://f: /c", "port-invalid"},
      {"http://f:-80/", "port-invalid"},
      {"http://[1::2]:3:4", "port-invalid"},
      {"http://2001::1", "port-invalid"},
      {"https://ex ample.org/", "domain-to-ASCII"},
      {"https://exa%23mple.org", "domain-to-ASCII"},
      {"http://example^example", "domain-to-ASCII"},
      {"http://a\x7F"
       "b/",
       "domain-to-ASCII"},
      {"http://ho%00st/", "domain-to-ASCII"},
      {"http://%25", "domain-to-ASCII"},
      {"http://\uff05\uff14\uff11.com", "domain-to-ASCII"},
      {"http://\ufdd0zyx.com", "domain-to-ASCII"},
      {"https://%EF%BF%BD", "domain-to-ASCII"},
      {"https://example.com%80/", "domain-to-ASCII"},
      {"https://\u00AD/", "domain-to-ASCII"},
      {"http://\xFF/", "domain-to-ASCII"},
      {"https://1.2.3.4.5/", "IPv4-too-many-parts"},
      {"https://test.42", "IPv4-non-numeric-part"},
      {"http://09", "IPv4-non-numeric-part"},
      {"http://example.255", "IPv4-non-numeric-part"},
      {"http://1..2", "IPv4-non-numeric-part"},
      {"http://\U0001F4A9.123/", "IPv4-non-numeric-part"},
      {"https://255.255.4000.1", "IPv4-out-of-range-part"},
      {"http://4294967296", "IPv4-out-of-range-part"},
      {"http://0xffffffff1", "IPv4-out-of-range-part"},
      {"http://192.168.0.257", "IPv4-out-of-range-part"},
      {"https://[::1", "IPv6-unclosed"},
      {"http://[0:0::1%5D", "IPv6-unclosed"},
      {"https://[:1]", "IPv6-invalid-compression"},
      {"https://[1:2:3:4:5:6:7:8:9]", "IPv6-too-many-pieces"},
      {"https://[1::1::1]", "IPv6-multiple-compression"},
      {"https://[1:2:3!:4]", "IPv6-invalid-code-point"},
      {"https://[1:2:3:]", "IPv6-invalid-code-point"},
      {"http://[0:0::%31]", "IPv6-invalid-code-point"},
      {"http://[www.example.com]/", "IPv6-invalid-code-point"},
      {"https://[1:2:3]", "IPv6-too-few-pieces"},
      {"http://[]", "IPv6-too-few-pieces"},
      {"https://[1:1:1:1:1:1:1:127.0.0.1]", "IPv4-in-IPv6-too-many-pieces"},
      {"https://[ffff::.0.0.1]", "IPv4-in-IPv6-invalid-code-point"},
      {"https://[ffff::127.0.xyz.1]", "IPv4-in-IPv6-invalid-code-point"},
      {"https://[ffff::127.0xyz]", "IPv4-in-IPv6-invalid-code-point"},
      {"https://[ffff::127.00.0.1]", "IPv4-in-IPv6-invalid-code-point"},
      {"https://[ffff::127.0.0.1.2]", "IPv4-in-IPv6-invalid-code-point"},
      {"https://[ffff::127.0.0.4000]", "IPv4-in-IPv6-out-of-range-part"},
      {"https://[ffff::127.0.0]", "IPv4-in-IPv6-too-few-parts"},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_FALSE(url) << escape_controls(std::string(c.input)) << " gave "
                      << url->serialize();
    EXPECT_EQ(url.error(), c.error) << escape_controls(std::string(c.input));
  }
}

// Whether a reference such as a redirect's Location has a query that is
// empty, as the URL parser reads it.
TEST(UrlTest, HasEmptyQuery) {
  const struct {
    std::string_view reference;
    bool empty_query;
  } cases[] = {
      {"?", true},       {"/moved?", true},     {"moved?#f", true},
      {"?#", true},      {"http://h/x?", true}, {"http://h?", true},
      {" /x? \t", true}, {"/x?\t\n", true},     {"/x\t?", true},
      {"/x?a", false},   {"/x??", false},       {"/x?%20", false},
      {"/x", false},     {"", false},           {"#?", false},
      {"/x#a?", false},  {"http://h/x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_empty_query(c.reference), c.empty_query)
        << escape_controls(std::string(c.reference));
    // The parser agrees wherever the reference is a whole URL.
    if (const auto url = parse_url(c.reference); url) {
      EXPECT_EQ(url->query && url->query->empty(), c.empty_query)
          << c.reference;
    }
  }
}

// "http://" + ip_addr + path, as the printer connection builds it.
TEST(UrlTest, PrinterAddressForms) {
  const auto with_port = parse_url("http://192.168.1.20:8080/api/printer");
  ASSERT_TRUE(with_port);
  EXPECT_EQ(with_port->host, "192.168.1.20");
  EXPECT_EQ(with_port->port, 8080);
  EXPECT_EQ(with_port->path, "/api/printer");
  EXPECT_EQ(with_port->serialize_for_request(),
            "http://192.168.1.20:8080/api/printer");

  const auto trailing_slash = parse_url("http://192.168.1.20//api/printer");
  ASSERT_TRUE(trailing_slash);
  EXPECT_EQ(trailing_slash->path, "//api/printer");
  EXPECT_EQ(trailing_slash->serialize_for_request(),
            "http://192.168.1.20//api/printer");

  const auto bracketed = parse_url("http://[fe80::1]/api/printer");
  ASSERT_TRUE(bracketed);
  EXPECT_EQ(bracketed->serialize_for_request(), "http://[fe80::1]/api/printer");

  const auto host_name = parse_url("http://Printer.local/api/v1/storage");
  ASSERT_TRUE(host_name);
  EXPECT_EQ(host_name->serialize_for_request(),
            "http://printer.local/api/v1/storage");

  const auto trailing_space = parse_url("http://192.168.1.20 /api/printer");
  ASSERT_FALSE(trailing_space);
  EXPECT_EQ(trailing_space.error(), "domain-to-ASCII");

  const auto unbracketed = parse_url("http://fe80::1/api/printer");
  ASSERT_FALSE(unbracketed);
  EXPECT_EQ(unbracketed.error(), "port-invalid");
}

TEST(UrlTest, EffectivePortIsTheUrlsOwnElseTheSchemesDefault) {
  struct Case {
    std::string_view input;
    std::uint16_t port;
  };
  // The parser drops a port that is the scheme's default; the other scheme's
  // default stays the URL's own.
  constexpr Case cases[] = {
      {"http://printer/", 80},        {"https://printer/", 443},
      {"http://printer:80/", 80},     {"https://printer:443/", 443},
      {"http://printer:443/", 443},   {"https://printer:80/", 80},
      {"http://printer:8080/", 8080}, {"http://printer:0/", 0},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(effective_port(*url), c.port) << c.input;
  }
  EXPECT_EQ(default_port("ftp"), std::nullopt);
}

TEST(UrlTest, KeepsComponentsAndLeavesCredentialsOutOfTheRequest) {
  const auto url = parse_url(
      "HTTP://User:P%40ss:w \xC3\xA9@Printer.LOCAL:8080/api/../api/printer"
      "?x=1 2#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->username, "User");
  EXPECT_EQ(url->password, "P%40ss%3Aw%20%C3%A9");
  EXPECT_EQ(url->host, "printer.local");
  EXPECT_EQ(url->port, 8080);
  EXPECT_EQ(url->path, "/api/printer");
  EXPECT_EQ(url->query, "x=1%202");
  EXPECT_EQ(url->fragment, "frag");
  EXPECT_EQ(url->serialize(),
            "http://User:P%40ss%3Aw%20%C3%A9@printer.local:8080/api/printer"
            "?x=1%202#frag");
  EXPECT_EQ(url->serialize_for_request(),
            "http://printer.local:8080/api/printer?x=1%202");
  EXPECT_EQ(percent_decode(url->password), "P@ss:w \xC3\xA9");

  const auto bare = parse_url("http://h");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->username, "");
  EXPECT_EQ(bare->password, "");
  EXPECT_EQ(bare->port, std::nullopt);
  EXPECT_EQ(bare->path, "/");
  EXPECT_EQ(bare->query, std::nullopt);
  EXPECT_EQ(bare->fragment, std::nullopt);
}

// Parsing the serialization of a parsed URL gives the same URL, for inputs
// built from the code points that steer the parser.
TEST(UrlTest, ParseSerializeIsIdempotentOnGeneratedInput) {
  constexpr std::string_view kPieces[] = {"a",
                                          "Z",
                                          "0",
                                          "9",
                                          ".",
                                          "..",
                                          "-",
                                          "%",
                                          "%2e",
                                          "%41",
                                          "%zz",
                                          ":",
                                          "/",
                                          "\\",
                                          "@",
                                          "[",
                                          "]",
                                          "::",
                                          "?",
                                          "#",
                                          " ",
                                          "\t",
                                          "\x01",
                                          "'",
                                          "x",
                                          "0x",
                                          "\xC3\xA9",
                                          "\xFF",
                                          "\xE2\x91\xA0",
                                          "1.2",
                                          "[::1]",
                                          "^"};
  std::mt19937 random(20261220);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  int parsed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string input = "http://";
    for (int n = length(random); n > 0; --n) input += kPieces[piece(random)];
    const auto url = parse_url(input);
    if (!url) continue;
    ++parsed;
    const std::string href = url->serialize();
    const auto again = parse_url(href);
    ASSERT_TRUE(again) << escape_controls(input) << " -> " << href;
    EXPECT_EQ(again->serialize(), href) << escape_controls(input);
  }
  EXPECT_GT(parsed, 1000);
}

}  // namespace
}  // namespace vandrel
