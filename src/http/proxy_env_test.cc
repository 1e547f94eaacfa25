// choose_proxy over tables of environments.
#include "http/proxy_env.h"

#include <gtest/gtest.h>

#include <map>

namespace vandrel {
namespace {

using Environment = std::map<std::string, std::string>;

// Runs choose_proxy against a map in place of the process environment, so the variables of the
// machine that runs the tests cannot alter a result. A name missing from the map gives nullptr and
// a name mapped to an empty string gives "", a difference that the row with an empty
// REQUEST_METHOD depends on.
ProxyChoice choose(std::string_view scheme, const Environment& environment) {
  return choose_proxy(scheme, [&](const char* name) -> const char* {
    const auto found = environment.find(name);
    // The pointer reaches into the map's own string, which stays valid because the map is const
    // here and outlives the call.
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

// Rows that set two competing variables give them different values, so the result shows which one
// won.
TEST(ChooseProxy, Table) {
  struct Case {
    std::string_view scheme;
    Environment environment;
    // Empty when a direct connection is expected; the loop then also requires that no variable is
    // named.
    std::string_view proxy;
    std::string_view no_proxy;
  };
  const Case cases[] = {
      {"http", {}, "", ""},
      {"http", {{"http_proxy", "http://a:1"}}, "http://a:1", ""},
      {"http", {{"HTTP_PROXY", "http://b:2"}}, "http://b:2", ""},
      {"http",
       {{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://b:2"}},
       "http://a:1",
       ""},
      // Set but empty counts as unset.
      {"http",
       {{"http_proxy", ""}, {"HTTP_PROXY", "http://b:2"}},
       "http://b:2",
       ""},
      {"http", {{"all_proxy", "http://c:3"}}, "http://c:3", ""},
      {"http", {{"ALL_PROXY", "http://d:4"}}, "http://d:4", ""},
      {"http",
       {{"all_proxy", "http://c:3"}, {"ALL_PROXY", "http://d:4"}},
       "http://c:3",
       ""},
      {"http",
       {{"HTTP_PROXY", "http://b:2"}, {"all_proxy", "http://c:3"}},
       "http://b:2",
       ""},
      // The other scheme's variable does not count.
      {"http", {{"https_proxy", "http://e:5"}}, "", ""},
      {"http", {{"HTTPS_PROXY", "http://e:5"}}, "", ""},
      {"https", {{"http_proxy", "http://a:1"}}, "", ""},
      {"https", {{"https_proxy", "http://e:5"}}, "http://e:5", ""},
      {"https", {{"HTTPS_PROXY", "http://f:6"}}, "http://f:6", ""},
      {"https",
       {{"https_proxy", "http://e:5"}, {"HTTPS_PROXY", "http://f:6"}},
       "http://e:5",
       ""},
      {"https", {{"ALL_PROXY", "http://d:4"}}, "http://d:4", ""},
      {"http",
       {{"http_proxy", "http://a:1"}, {"no_proxy", "printer.local"}},
       "http://a:1",
       "printer.local"},
      {"http",
       {{"http_proxy", "http://a:1"}, {"NO_PROXY", "127.0.0.1,::1"}},
       "http://a:1",
       "127.0.0.1,::1"},
      {"http", {{"no_proxy", "x"}, {"NO_PROXY", "y"}}, "", "x"},
      {"http", {{"no_proxy", ""}, {"NO_PROXY", "y"}}, "", "y"},
      // Under CGI (REQUEST_METHOD set, even empty) HTTP_PROXY is the
      // request's "Proxy" header and is ignored; nothing else changes.
      {"http",
       {{"HTTP_PROXY", "http://b:2"}, {"REQUEST_METHOD", "GET"}},
       "",
       ""},
      {"http", {{"HTTP_PROXY", "http://b:2"}, {"REQUEST_METHOD", ""}}, "", ""},
      {"http",
       {{"http_proxy", "http://a:1"}, {"REQUEST_METHOD", "GET"}},
       "http://a:1",
       ""},
      {"http",
       {{"HTTP_PROXY", "http://b:2"},
        {"ALL_PROXY", "http://d:4"},
        {"REQUEST_METHOD", "GET"}},
       "http://d:4",
       ""},
      {"https",
       {{"HTTPS_PROXY", "http://f:6"}, {"REQUEST_METHOD", "GET"}},
       "http://f:6",
       ""},
      {"http",
       {{"HTTP_PROXY", "http://b:2"},
        {"NO_PROXY", "y"},
        {"REQUEST_METHOD", "POST"}},
       "",
       "y"},
  };
  for (const Case& c : cases) {
    const ProxyChoice choice = choose(c.scheme, c.environment);
    std::string context(c.scheme);
    for (const auto& [name, value] : c.environment)
      context += " " + name + "=" + value;
    EXPECT_EQ(choice.proxy, c.proxy) << context;
    // Checked without a proxy too: with only no_proxy=x and NO_PROXY=y set, the proxy is empty and
    // no_proxy is still "x".
    EXPECT_EQ(choice.no_proxy, c.no_proxy) << context;
    // The variable named is the one whose value was taken: every value in
    // the table is another.
    if (choice.proxy.empty()) {
      EXPECT_EQ(choice.variable, "") << context;
    } else {
      EXPECT_EQ(c.environment.at(choice.variable), choice.proxy) << context;
    }
  }
}

TEST(BypassesProxy, Table) {
  struct Case {
    std::string_view no_proxy;
    // An IPv6 host has its brackets here, as in a URL, while an entry of no_proxy may go with or
    // without them.
    std::string_view host;
    bool bypassed;
  };
  const Case cases[] = {
      {"", "printer.local", false},
      {"*", "printer.local", true},
      {"*", "[::1]", true},
      {"printer.local", "printer.local", true},
      {"PRINTER.local", "printer.local", true},
      {".printer.local", "printer.local", true},
      {"printer.local.", "printer.local", true},
      {"printer.local", "printer.local.", true},
      {"local", "printer.local", true},
      {".local", "printer.local", true},
      {"ter.local", "printer.local", false},
      {"printer.local", "local", false},
      {"printer.invalid", "printer.local", false},
      // Lists: commas and blanks, empty entries skipped.
      {"a.example, printer.local", "printer.local", true},
      {"a.example,,b.example printer.local", "printer.local", true},
      {"a.example,b.example", "printer.local", false},
      // "*" only alone.
      {"*.local", "printer.local", false},
      // Addresses by value, and in CIDR form.
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.2", "127.0.0.1", false},
      {"127.0.0.0/8", "127.0.0.1", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"0.0.0.0/0", "192.0.2.1", true},
      {"192.168.1.0/24", "192.168.1.20", true},
      {"192.168.1.0/24", "192.168.2.20", false},
      {"127.0.0.1/33", "127.0.0.1", false},
      {"127.0.0.1/", "127.0.0.1", false},
      {"::1", "[::1]", true},
      {"[::1]", "[::1]", true},
      {"0:0::1", "[::1]", true},
      {"fd00::/8", "[fd12::5]", true},
      {"fd00::/8", "[fe80::1]", false},
      {"127.0.0.1", "[::1]", false},
      {"::1", "127.0.0.1", false},
      // A name is not resolved, nor matched against an address.
      {"localhost", "127.0.0.1", false},
      {"0.1", "127.0.0.1", false},
      {"127.0.0.1", "127.0.0.1.example", false},
  };
  for (const Case& c : cases) {
    // The message needs both texts, since the same host recurs in many rows with different lists.
    EXPECT_EQ(bypasses_proxy(c.no_proxy, c.host), c.bypassed)
        << c.no_proxy << " for " << c.host;
  }
}

}  // namespace
}  // namespace vandrel
