// The simulator in this process, the printer model behind its server, with
// its time-outs shortened where their length is not what a test checks.
#include "simulator.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "raw_client.h"
#include "temp_dir.h"

namespace vandrel::sim {
namespace {

using std::chrono::milliseconds;
using testing::files_in;
using testing::RawClient;

std::string put_head(std::string_view name, std::size_t length) {
  return "PUT /api/v1/files/usb/" + std::string(name) +
         " HTTP/1.1\r\nX-Api-Key: key\r\nContent-Length: " +
         std::to_string(length) + "\r\n\r\n";
}

// An upload whose body stops coming holds the upload slot until the stall
// time-out: until then another upload is refused, after it the stalled one
// gets 408, its part file goes, and the next upload is stored.
TEST(SimulatorServer, FreesTheUploadSlotOfAStalledUpload) {
  testing::TempDir dir;
  auto storage = UsbStorage::open(dir.path());
  ASSERT_TRUE(storage) << storage.error();
  SimulatorOptions options;
  options.printer.api_key = "key";
  options.stalled_body_timeout = milliseconds(500);
  auto simulator = Simulator::listen(options, *storage);
  ASSERT_TRUE(simulator) << simulator.error();
  const std::uint16_t port = (*simulator)->port();

  RawClient stalled(port);
  stalled.send_bytes(put_head("stalled.gcode", 100) + "G28\n");
  // Its head has taken the slot once its part file is there.
  for (int i = 0; i < 1000 && files_in(dir.path()).empty(); ++i)
    std::this_thread::sleep_for(milliseconds(10));
  ASSERT_EQ(files_in(dir.path()).size(), 1u);
  RawClient refused(port);
  refused.send_bytes(put_head("early.gcode", 4));
  EXPECT_TRUE(refused.read_until().starts_with("HTTP/1.1 409 Conflict\r\n"));
  const std::string timed_out = stalled.read_until("", milliseconds(20000));
  EXPECT_TRUE(timed_out.starts_with("HTTP/1.1 408 Request Timeout\r\n"))
      << timed_out;
  RawClient next(port);
  next.send_bytes(put_head("next.gcode", 4) + "G28\n");
  EXPECT_TRUE(next.read_until().starts_with("HTTP/1.1 201 Created\r\n"));
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"next.gcode"});
}

}  // namespace
}  // namespace vandrel::sim
