// The URL Standard's own test data from web-platform-tests (tests/data/wpt),
// run through the URL parser: every case that "http://" + a printer address
// can reach. Where the parser gives another answer than the data, the case is
// listed once, with its reason, in kExpectedDifferences; a listed case that
// starts to pass fails the test too, so that the list stays exact. Each
// reason holds for the Unicode versions up to a given one, and the test
// compares that with the Unicode version of the ICU the parser is built
// with: with a newer ICU the case is no longer listed and must pass.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unicode/uchar.h>  // U_UNICODE_VERSION alone; nothing is linked

#include <compare>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/escape.h"
#include "url/url.h"

namespace vandrel {
namespace {

struct UnicodeVersion {
  int major;
  int minor;
  auto operator<=>(const UnicodeVersion&) const = default;
};

// The Unicode version of the ICU that the parser uses: the one whose headers
// it is built with (Debian's package depends on that ICU).
UnicodeVersion icu_unicode_version() {
  UnicodeVersion version{0, 0};
  std::sscanf(U_UNICODE_VERSION, "%d.%d", &version.major, &version.minor);
  return version;
}

struct Reason {
  // The newest Unicode version known to give the parser this answer.
  UnicodeVersion last_shown;
  std::string_view text;
};

struct ExpectedDifference {
  std::string_view file;
  std::string_view input;
  Reason reason;
};

// Debian 12's ICU 72 has UTS #46 of Unicode 15.0, Debian 13's ICU 76 that of
// Unicode 16.0, and the data follows a newer one; these are the reasons of the
// cases where that shows. (The parser's deliberate deviation, lower-casing an
// ASCII domain without ToASCII, shows in none of the cases.) UTS #46 of
// Unicode 15.1 mapped the letters that 15.0 disallowed or mapped otherwise.
constexpr Reason kGeorgianCapitals = {
    {15, 0},
    "Unicode 15.0's UTS #46 disallows the Georgian capital letters U+10A0 to "
    "U+10C5; newer versions map them to their small letters"};
constexpr Reason kCapitalsNowMapped = {
    {15, 0},
    "Unicode 15.0's UTS #46 disallows U+04C0, U+2132 and U+2183; newer "
    "versions map them to their small letters"};
constexpr Reason kCapitalSharpS = {
    {15, 0},
    "Unicode 15.0's UTS #46 maps U+1E9E to \"ss\"; newer versions map it to "
    "U+00DF"};
constexpr Reason kCompatibilityIdeographs = {
    {15, 0},
    "Unicode 15.0's UTS #46 disallows the CJK compatibility ideographs "
    "U+2F868, U+2F874, U+2F91F, U+2F95F and U+2F9BF; newer versions map them "
    "to unified ideographs"};
constexpr Reason kNowIgnored = {
    {15, 0},
    "Unicode 15.0's UTS #46 disallows U+115F, U+1160, U+17B4, U+180E, U+206B, "
    "U+FFA0 and U+1D175; newer versions ignore them"};
constexpr Reason kUnassignedInUnicode16 = {
    {16, 0},
    "U+32931 and U+32B9A are unassigned up to Unicode 16.0; newer versions "
    "have them as CJK ideographs"};

// The cases where the parser, through the system's ICU, gives another answer
// than the data, each with the reason and so the Unicode versions that show
// it.
constexpr ExpectedDifference kExpectedDifferences[] = {
    {"toascii.json", "look\u180Eout.net", kNowIgnored},
    {"toascii.json", "look\u206Bout.net", kNowIgnored},
    {"toascii.json", "\u04C0.com", kCapitalsNowMapped},
    {"toascii.json", "\U0002F868.com", kCompatibilityIdeographs},
    {"toascii.json", "\u2183.com", kCapitalsNowMapped},
    {"toascii.json", "\u1E9E.com", kCapitalSharpS},
    {"toascii.json", "\u1E9E.foo.com", kCapitalSharpS},
    {"IdnaTestV2.json", "FA\u1E9E.de", kCapitalSharpS},
    {"IdnaTestV2.json", "FA\u1E9E.DE", kCapitalSharpS},
    {"IdnaTestV2.json",
     "\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF",
     kCompatibilityIdeographs},
    {"IdnaTestV2.json", "=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u2260\u1899\u226F.\uC1A3-\u1874\u10A0",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001E925\U000E016E\uFF0E\u1844\u10AE",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001E925\U000E016E.\u1844\u10AE", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001E903\U000E016E.\u1844\u10AE", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001E903.\u1844\u10AE", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001E903\U000E016E\uFF0E\u1844\u10AE",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001E925.\u1844\u10AE", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u00DF\uFF61\U000102F3\u10AC\u0FB8",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u00DF\u3002\U000102F3\u10AC\u0FB8",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "SS\u3002\U000102F3\u10AC\u0FB8", kGeorgianCapitals},
    {"IdnaTestV2.json", "Ss\u3002\U000102F3\u10AC\u0FB8", kGeorgianCapitals},
    {"IdnaTestV2.json", "SS.\U000102F3\u10AC\u0FB8", kGeorgianCapitals},
    {"IdnaTestV2.json", "Ss.\U000102F3\u10AC\u0FB8", kGeorgianCapitals},
    {"IdnaTestV2.json", "SS\uFF61\U000102F3\u10AC\u0FB8", kGeorgianCapitals},
    {"IdnaTestV2.json", "Ss\uFF61\U000102F3\u10AC\u0FB8", kGeorgianCapitals},
    {"IdnaTestV2.json",
     "\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10BA\U000102F8.5\uD7F6\u103A", kGeorgianCapitals},
    {"IdnaTestV2.json", "\uA846\u3002\u2183\u0FB5\uB1AE-", kCapitalsNowMapped},
    {"IdnaTestV2.json", "\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-",
     kCapitalsNowMapped},
    {"IdnaTestV2.json", "\u2132\u17D2.=\u0338", kCapitalsNowMapped},
    {"IdnaTestV2.json", "\u2132\u17D2.\u2260", kCapitalsNowMapped},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235",
     kCapitalsNowMapped},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC",
     kCapitalsNowMapped},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6.\uB235", kCapitalsNowMapped},
    {"IdnaTestV2.json", "\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC",
     kCapitalsNowMapped},
    {"IdnaTestV2.json", "\u3002\u3002\u10A3\u226F", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u3002\u3002\u10A3>\u0338", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u06B9\uFF0E\u1873\u115F", kNowIgnored},
    {"IdnaTestV2.json", "\u06B9.\u1873\u115F", kNowIgnored},
    {"IdnaTestV2.json", "SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", kGeorgianCapitals},
    {"IdnaTestV2.json", "Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10BA.\u03A3", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10BA.\u03C2", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10BA.\u03C3", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10A1\u755D.<\u0338", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10A1\u755D.\u226E", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001F57C\uFF0E\uFFA0", kNowIgnored},
    {"IdnaTestV2.json", "\U0001F57C.\u1160", kNowIgnored},
    {"IdnaTestV2.json", "\u03C2\u10C5\u3002\u075A", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u03A3\u10C5\u3002\u075A", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u03A3\u10C5.\u075A", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U00010A57.\u10A9\u10B5", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U00010A57.\u10A9\u2D15", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0003293120.\u97F3.\uA8661.", kUnassignedInUnicode16},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0\u226E\u00DF\u0745",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0<\u0338\u00DF\u0745",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0\u226ESS\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0<\u0338SS\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0\u226ESs\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5\u3002\u06F0<\u0338Ss\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5.\u06F0<\u0338SS\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5.\u06F0\u226ESS\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5.\u06F0\u226ESs\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10B5.\u06F0<\u0338Ss\u0745", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U00032B9A9\uA369\u17D3.ss", kUnassignedInUnicode16},
    {"IdnaTestV2.json", "\U00032B9A9\uA369\u17D3.SS", kUnassignedInUnicode16},
    {"IdnaTestV2.json", "\u10B6\u0366.", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u08BB.\u10A3\U0001E012", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u650C\uABED.\u1896-\u10B8", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001F0B4\u10AB.\u226E", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001F0B4\u10AB.<\u0338", kGeorgianCapitals},
    {"IdnaTestV2.json", "\U0001D175\u30029\U0001E008\u4B3A1.", kNowIgnored},
    {"IdnaTestV2.json", "\u17B4.\uCB87-", kNowIgnored},
    {"IdnaTestV2.json", "\u17B4.\u110D\u1170\u11AE-", kNowIgnored},
    {"IdnaTestV2.json", "\u10C1\u10B16\u0318\u3002\u00DF\u1B03",
     kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10C1\u10B16\u0318\u3002SS\u1B03", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10C1\u2D116\u0318\u3002Ss\u1B03", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10C1\u10B16\u0318.SS\u1B03", kGeorgianCapitals},
    {"IdnaTestV2.json", "\u10C1\u2D116\u0318.Ss\u1B03", kGeorgianCapitals},
};

// JavaScript turns a lone surrogate into U+FFFD when the input becomes a URL
// string, and RapidJSON refuses one; "\uD800" to "\uDFFF" escapes without
// their partner are replaced by "\uFFFD" before parsing.
std::string replace_lone_surrogates(std::string json) {
  const auto unit_at = [&json](std::size_t i) -> std::optional<unsigned> {
    if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u')
      return std::nullopt;
    return static_cast<unsigned>(
        std::stoul(json.substr(i + 2, 4), nullptr, 16));
  };
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\') continue;
    const std::optional<unsigned> unit = unit_at(i);
    if (!unit) {
      ++i;  // the escaped character, which may be a backslash
      continue;
    }
    const bool lead = *unit >= 0xD800 && *unit <= 0xDBFF;
    const bool trail = *unit >= 0xDC00 && *unit <= 0xDFFF;
    const std::optional<unsigned> next = lead ? unit_at(i + 6) : std::nullopt;
    if (lead && next && *next >= 0xDC00 && *next <= 0xDFFF) {
      i += 11;
    } else if (lead || trail) {
      json.replace(i, 6, "\\uFFFD");
      i += 5;
    } else {
      i += 5;
    }
  }
  return json;
}

rapidjson::Document read_data(std::string_view file) {
  std::ifstream in(std::string(VANDREL_WPT_DATA) + "/" + std::string(file),
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  rapidjson::Document document;
  document.Parse(replace_lone_surrogates(text.str()).c_str());
  EXPECT_FALSE(document.HasParseError()) << file;
  EXPECT_TRUE(document.IsArray()) << file;
  return document;
}

std::string string_of(const rapidjson::Value& value) {
  return {value.GetString(), value.GetStringLength()};
}

// What the host of a URL object gives: the host and a port that is not the
// scheme's default.
std::string host_of(const Url& url) {
  return url.port ? url.host + ":" + std::to_string(*url.port) : url.host;
}

// One case: what the data expects and what the parser gave, each as text.
struct Outcome {
  std::string input;
  std::string expected;
  std::string actual;
};

// Checks every outcome of `file` against the data and the expected
// differences.
void check(std::string_view file, const std::vector<Outcome>& outcomes) {
  const UnicodeVersion unicode = icu_unicode_version();
  ASSERT_GE(unicode, (UnicodeVersion{15, 0})) << U_UNICODE_VERSION;
  // The differences that this Unicode version shows.
  const auto listed = [&](const ExpectedDifference& difference) {
    return difference.file == file && unicode <= difference.reason.last_shown;
  };
  std::vector<bool> seen(std::size(kExpectedDifferences), false);
  for (const Outcome& outcome : outcomes) {
    const bool passes = outcome.actual == outcome.expected;
    std::string_view reason;
    for (std::size_t k = 0; k < std::size(kExpectedDifferences); ++k) {
      const ExpectedDifference& difference = kExpectedDifferences[k];
      if (listed(difference) && difference.input == outcome.input) {
        seen[k] = true;
        reason = difference.reason.text;
      }
    }
    if (reason.empty()) {
      EXPECT_TRUE(passes) << file << ": " << escape_controls(outcome.input)
                          << "\n  expected: "
                          << escape_controls(outcome.expected)
                          << "\n  actual:   " << escape_controls(outcome.actual)
                          << "\n  with the UTS #46 of Unicode "
                          << U_UNICODE_VERSION;
    } else {
      EXPECT_FALSE(passes) << file << ": " << escape_controls(outcome.input)
                           << " now passes with Unicode " << U_UNICODE_VERSION
                           << "; mend the version of its expected difference ("
                           << reason << ")";
    }
  }
  for (std::size_t k = 0; k < std::size(kExpectedDifferences); ++k) {
    const ExpectedDifference& difference = kExpectedDifferences[k];
    if (listed(difference) && !seen[k]) {
      ADD_FAILURE() << file << ": no case "
                    << escape_controls(std::string(difference.input));
    }
  }
}

// Percent-encodes the code points that would end the host, so that they reach
// the host parser, as the data's own runner does for IdnaTestV2.json.
std::string encode_host_ending_code_points(std::string_view host) {
  std::string encoded;
  for (const char c : host) {
    switch (c) {
      case ':':
        encoded += "%3A";
        break;
      case '/':
        encoded += "%2F";
        break;
      case '?':
        encoded += "%3F";
        break;
      case '#':
        encoded += "%23";
        break;
      case '\\':
        encoded += "%5C";
        break;
      default:
        encoded += c;
    }
  }
  return encoded;
}

// toascii.json and IdnaTestV2.json: a host, and the host that the URL
// "https://" + host + "/x" gets, or null where parsing fails. http is as
// special as https, so "http://" gives the same host; the URL is compared
// whole, as the data's runner compares its host, path and href.
std::vector<Outcome> host_outcomes(std::string_view file,
                                   bool encode_host_ending) {
  const rapidjson::Document cases = read_data(file);
  std::vector<Outcome> outcomes;
  for (const auto& c : cases.GetArray()) {
    if (!c.IsObject()) continue;  // a comment
    Outcome outcome;
    outcome.input = string_of(c["input"]);
    // An empty host cannot be given in a URL: "http:///x" has the host "x".
    if (outcome.input.empty()) continue;
    const std::string host = encode_host_ending
                                 ? encode_host_ending_code_points(outcome.input)
                                 : outcome.input;
    outcome.expected = c["output"].IsNull()
                           ? "failure"
                           : "http://" + string_of(c["output"]) + "/x";
    const auto url = parse_url("http://" + host + "/x");
    outcome.actual = url ? url->serialize() : "failure";
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

TEST(UrlWptTest, ToAsciiHosts) {
  check("toascii.json", host_outcomes("toascii.json", false));
}

TEST(UrlWptTest, IdnaTestV2Hosts) {
  check("IdnaTestV2.json", host_outcomes("IdnaTestV2.json", true));
}

// The parts of a parsed URL as urltestdata.json lists them.
std::string parts_of(const Url& url) {
  const auto prefixed = [](std::string_view mark,
                           const std::optional<std::string>& part) {
    return part && !part->empty() ? std::string(mark) + *part : std::string();
  };
  return "href=" + url.serialize() + " protocol=" + url.scheme +
         ": username=" + url.username + " password=" + url.password +
         " host=" + host_of(url) + " hostname=" + url.host +
         " port=" + (url.port ? std::to_string(*url.port) : "") +
         " pathname=" + url.path + " search=" + prefixed("?", url.query) +
         " hash=" + prefixed("#", url.fragment);
}

std::string expected_parts(const rapidjson::Value& c) {
  std::string parts;
  for (const char* name : {"href", "protocol", "username", "password", "host",
                           "hostname", "port", "pathname", "search", "hash"}) {
    if (!parts.empty()) parts += ' ';
    parts += std::string(name) + "=" + string_of(c[name]);
  }
  return parts;
}

// The entries without a base whose input starts with "http://", the form of
// every URL that vandrel builds; the rest need a base or another scheme.
TEST(UrlWptTest, UrlTestDataWithoutABase) {
  const rapidjson::Document cases = read_data("urltestdata.json");
  std::vector<Outcome> outcomes;
  for (const auto& c : cases.GetArray()) {
    if (!c.IsObject() || !c["base"].IsNull()) continue;
    Outcome outcome;
    outcome.input = string_of(c["input"]);
    if (!outcome.input.starts_with("http://")) continue;
    outcome.expected = c.HasMember("failure") ? "failure" : expected_parts(c);
    const auto url = parse_url(outcome.input);
    outcome.actual = url ? parts_of(*url) : "failure";
    outcomes.push_back(std::move(outcome));
  }
  EXPECT_GT(outcomes.size(), 100u);
  check("urltestdata.json", outcomes);
}

}  // namespace
}  // namespace vandrel
