// The shapes of ip_addr that name no host, or no host and port, and what
// each hint offers to write instead.
#include "hints/address_hint.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(AddressHintTest, WhatToWriteInstead) {
  const struct {
    const char* ip_addr;
    const char* hint;
  } cases[] = {
      {"",
       "ip_addr is empty: write the printer's address, such as ip_addr = "
       "\"192.0.2.20\""},
      {"/",
       "ip_addr begins with \"/\", so it names no host: write the "
       "printer's address alone, such as ip_addr = \"192.0.2.20\""},
      {"//127.0.0.1:8081/x",
       "ip_addr begins with \"//\", so it names no host: write the printer's "
       "address alone, such as ip_addr = \"127.0.0.1:8081\""},
      {"http:/127.0.0.1:8081",
       "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
       "\"127.0.0.1:8081\""},
      {"ftp://user:hunter2@127.0.0.1:8081/",
       "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
       "\"user:***@127.0.0.1:8081\""},
      {"HTTP:\\\\127.0.0.1",
       "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
       "\"127.0.0.1\""},
      {"http//127.0.0.1:8081",
       "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
       "\"127.0.0.1:8081\""},
      {"http:127.0.0.1:8081",
       "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
       "\"127.0.0.1:8081\""},
      {"127.0.0.1::8081",
       "ip_addr (\"127.0.0.1::8081\") puts \"::\" between the address and the "
       "port, where one colon goes: write ip_addr = \"127.0.0.1:8081\""},
      {"127.0.0.1;8081",
       "ip_addr (\"127.0.0.1;8081\") puts \";\" between the address and the "
       "port, where one colon goes: write ip_addr = \"127.0.0.1:8081\""},
      {"user:hunter2@127.0.0.1 8081",
       "ip_addr (\"user:***@127.0.0.1 8081\") puts \" \" between the address "
       "and the port, where one colon goes: write ip_addr = "
       "\"user:***@127.0.0.1:8081\""},
      {"fe80::1%eth0",
       "ip_addr holds an IPv6 address with a zone index (\"%eth0\"), which no "
       "URL can carry: give the printer's IPv4 address, or a global IPv6 "
       "address of it in brackets"},
      {"[fe80::1%25eth0]:8080",
       "ip_addr holds an IPv6 address with a zone index (\"%25eth0\"), which "
       "no URL can carry: give the printer's IPv4 address, or a global IPv6 "
       "address of it in brackets"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_hint(c.ip_addr).value_or("(none)"), c.hint) << c.ip_addr;
  }
}

TEST(AddressHintTest, NoneForAHostAndAPort) {
  for (const char* ip_addr :
       {"127.0.0.1:8081", "127.0.0.1", "printer.lan:80", "http:8080",
        "[fe80::1]:80", "user:hunter2@printer.lan", "10.0.0.1.2"}) {
    EXPECT_EQ(address_hint(ip_addr), std::nullopt) << ip_addr;
  }
}

}  // namespace
}  // namespace vandrel
