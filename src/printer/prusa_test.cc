// The model check and the request paths, without a printer.
#include "printer/prusa.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel {
namespace {

TEST(AcceptModelTest, AcceptsExactlyPrusaMk4) {
  // The case built with length 10 keeps its trailing NUL; without the length it would equal the
  // accepted nine-character name.
  const struct {
    std::string model;
    bool accepted;
  } cases[] = {
      {"prusa-mk4", true},
      {"Prusa-MK4", false},
      {"PRUSA-MK4", false},
      {"prusa-mk4 ", false},
      {" prusa-mk4", false},
      {"prusa-mk4\n", false},
      {std::string("prusa-mk4\0", 10), false},
      {"prusa-mk", false},
      {"prusa-mk3", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Only the model is compared, so the key and address are arbitrary.
    EXPECT_EQ(accept_model(Config{Printer{c.model, "k", "i"}}), c.accepted)
        << c.model;
  }
}

TEST(PrusaTest, UrlsJoinTheAddressUnchanged) {
  // The address ends in a slash and the path starts with one, so the doubled slash proves nothing
  // is normalized.
  const Prusa prusa(Printer{"prusa-mk4", "key", "192.168.1.20/"});
  EXPECT_EQ(prusa.url_for("/api/printer"), "http://192.168.1.20//api/printer");
  Uuid uuid;
  // Distinct byte values make any swapped or dropped byte visible in the path.
  for (std::uint8_t i = 0; i < 16; ++i) uuid.bytes[i] = i;
  EXPECT_EQ(usb_file_path(uuid),
            "/api/v1/files/usb/00010203-0405-0607-0809-0a0b0c0d0e0f.bgcode");
}

}  // namespace
}  // namespace vandrel
