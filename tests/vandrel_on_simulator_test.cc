// vandrel's info, load and print end to end against the printer simulator,
// as a user trying the tool without a printer runs them: the simulator
// started on a kernel-picked loopback port, vandrel run with a
// configuration for it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "raw_client.h"
#include "run_vandrel.h"
#include "simulator_process.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStorageBlock =
    "\n------------------\nSTORAGE: 0\n  PATH:\t/usb/\n  NAME:\tusb\n"
    "--------------------\n\n";

std::string status_block(std::string_view state, std::string_view nozzle,
                         std::string_view bed) {
  return "\n--------------------\nSTATE:\t" + std::string(state) +
         "\nNOZZLE:\t" + std::string(nozzle) + "\nBED:\t" + std::string(bed) +
         "\n--------------------\n\n";
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

class VandrelOnSimulatorTest : public ::testing::Test {
 protected:
  VandrelOnSimulatorTest()
      : sim_({"--api-key", "sim-key", "--storage-dir",
              (fs::path(dir_.path()) / "usb").string()}),
        config_(dir_.write_config("sim-key", sim_.address())) {}

  RunResult vandrel(std::vector<std::string> args) {
    args.insert(args.begin(), {"-p", config_});
    return run_vandrel(args);
  }

  // The UUID that `load` printed last.
  static std::string loaded_name(const RunResult& load) {
    const std::string marker = "Loaded as UUID:\n";
    const auto at = load.out.rfind(marker);
    if (at == std::string::npos) return "";
    return load.out.substr(at + marker.size(), 36);
  }

  TempDir dir_;
  SimulatorProcess sim_;
  std::string config_;
};

TEST_F(VandrelOnSimulatorTest, InfoShowsAnIdlePrinter) {
  const RunResult info = vandrel({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, status_block("Operational", "24", "24") +
                          std::string(kStorageBlock));
  EXPECT_EQ(info.err, "");
}

TEST_F(VandrelOnSimulatorTest, LoadStoresTheFileUnderItsNewName) {
  const std::string part = dir_.write_file("part.gcode", "G28\nG1 Z5\n");
  const RunResult load = vandrel({"load", part});
  EXPECT_EQ(load.status, 0) << load.err;
  const std::string name = loaded_name(load);
  ASSERT_EQ(name.size(), 36u) << load.out;
  // The printer's reply to a stored upload, a 201, is an empty line.
  EXPECT_EQ(load.out, "\nLoaded as UUID:\n" + name + "\n");
  EXPECT_EQ(load.err, "");
  EXPECT_EQ(read_file(fs::path(dir_.path()) / "usb" / (name + ".bgcode")),
            "G28\nG1 Z5\n");
  EXPECT_EQ(vandrel({"info"}).out, status_block("Operational", "24", "24") +
                                       std::string(kStorageBlock));
}

TEST_F(VandrelOnSimulatorTest, LoadWithPrintImmediatelyStartsThePrint) {
  const std::string part = dir_.write_file("part.bgcode", "GCDE");
  const RunResult load = vandrel({"load", "--print-immediately", part});
  EXPECT_EQ(load.status, 0) << load.err;
  const std::string name = loaded_name(load);
  // The print request's reply, a 204, is a second empty line.
  EXPECT_EQ(load.out, "\n\nLoaded as UUID:\n" + name + "\n");
  const RunResult info = vandrel({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(
      info.out.starts_with("\n--------------------\nSTATE:\tPrinting\n"))
      << info.out;
  // A second print while this one runs is refused, and vandrel shows why.
  const RunResult again = vandrel({"print", name});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Printer is busy\n");
}

// The simulator refuses an upload that comes while another one runs as soon
// as its head is there, while vandrel is still sending the body; vandrel
// shows the refusal as it shows any reply.
TEST_F(VandrelOnSimulatorTest, LoadWhileAnotherUploadRunsShowsTheRefusal) {
  RawClient holder(sim_.port());
  holder.send_bytes(
      "PUT /api/v1/files/usb/held.bgcode HTTP/1.1\r\nX-Api-Key: sim-key\r\n"
      "Content-Length: 4\r\n\r\nGC");
  // The holder's head has to reach the simulator before vandrel's.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string part =
      dir_.write_file("part.bgcode", std::string(std::size_t{8} << 20, 'G'));
  const RunResult load = vandrel({"load", part});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.out, "Another upload is in progress\nLoaded as UUID:\n" +
                          loaded_name(load) + "\n");
  EXPECT_EQ(load.err, "");
  holder.send_bytes("DE");
  EXPECT_TRUE(holder.read_until().starts_with("HTTP/1.1 201 Created\r\n"));
}

TEST_F(VandrelOnSimulatorTest, PrintStartsAStoredFileAndShowsRefusals) {
  const std::string part = dir_.write_file("part.bgcode", "GCDE");
  const std::string name = loaded_name(vandrel({"load", part}));
  const RunResult unknown =
      vandrel({"print", "00000000-0000-0000-0000-000000000000"});
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.out, "File not found\n");
  // Upper case reaches the printer in the canonical form.
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  const RunResult print = vandrel({"print", upper});
  EXPECT_EQ(print.status, 0) << print.err;
  EXPECT_EQ(print.out, "\n");
  EXPECT_TRUE(vandrel({"info"}).out.starts_with(
      "\n--------------------\nSTATE:\tPrinting\n"));
}

TEST_F(VandrelOnSimulatorTest, AWrongKeyIsRefusedByThePrinter) {
  config_ = dir_.write_config("not-the-key", sim_.address());
  const RunResult info = vandrel({"info"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out, "");
  EXPECT_TRUE(info.err.starts_with("Error: JsonError(")) << info.err;
  const std::string part = dir_.write_file("part.bgcode", "GCDE");
  const RunResult load = vandrel({"load", part});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.out,
            "Invalid API key\nLoaded as UUID:\n" + loaded_name(load) + "\n");
  EXPECT_TRUE(fs::is_empty(fs::path(dir_.path()) / "usb"));
}

}  // namespace
}  // namespace vandrel::testing
