// The built vandrel-printer-sim from the outside: started as a child process
// on a kernel-picked loopback port, talked to over raw sockets, and stopped
// by a signal.
#include "simulator.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "printer_fixtures.h"
#include "raw_client.h"
#include "run_vandrel.h"
#include "scripted_reply.h"
#include "simulator_process.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr const char* kName = "5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35.bgcode";

// A refusal as the printer words it: its short message, as plain text.
std::string refusal(std::string_view status, std::string_view message) {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(message.size()) + "\r\nConnection: close\r\n\r\n" +
         std::string(message);
}

// `body` in chunks of 256 bytes, as the simulator sends JSON.
std::string chunked(std::string_view body) {
  std::string coded;
  for (std::size_t at = 0; at < body.size(); at += 256) {
    const auto piece = body.substr(at, 256);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    coded += size + ("\r\n" + std::string(piece)) + "\r\n";
  }
  return coded + "0\r\n\r\n";
}

std::string get(std::string_view path, std::string_view extra_headers = "") {
  return "GET " + std::string(path) +
         " HTTP/1.1\r\nHost: sim\r\naccept: */*\r\nx-api-key: key\r\n" +
         std::string(extra_headers) + "\r\n";
}

// The upload as vandrel sends it.
std::string put(std::string_view name, std::string_view body,
                std::string_view overwrite = "0") {
  return "PUT /api/v1/files/usb/" + std::string(name) +
         " HTTP/1.1\r\nHost: sim\r\naccept: */*\r\nx-api-key: key\r\n"
         "content-type: application/octet-stream\r\ncontent-length: " +
         std::to_string(body.size()) +
         "\r\nprint-after-upload: 0\r\noverwrite: " + std::string(overwrite) +
         "\r\n\r\n" + std::string(body);
}

// The print request as vandrel sends it.
std::string post(std::string_view name) {
  return "POST /api/v1/files/usb/" + std::string(name) +
         " HTTP/1.1\r\nHost: sim\r\naccept: */*\r\nx-api-key: key\r\n"
         "content-type: application/octet-stream\r\n\r\n";
}

// Sends `request` on a connection of its own and returns all of the reply,
// up to the close that ends it.
std::string round_trip(const SimulatorProcess& sim, std::string_view request) {
  RawClient client(sim.port());
  client.send_bytes(request);
  return client.read_until();
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// True once `folder` holds the part file of an upload under way.
bool has_part_file(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".upload-")) return true;
  return false;
}

// Asks `done` every 10 ms until it says yes, for ten seconds at the most (a
// ceiling that only a fault reaches), for what the simulator shows only by
// its effects; returns its last answer.
template <typename Done>
bool eventually(Done done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

// Waits for an upload's head to take its part file.
bool wait_for_part_file(const std::string& folder) {
  return eventually([&] { return has_part_file(folder); });
}

TEST(Simulator, ServesTheStatusChunkedOnAKeptAliveConnection) {
  SimulatorProcess sim({"--api-key", "key"});
  EXPECT_EQ(sim.address_line(),
            "listening on 127.0.0.1:" + std::to_string(sim.port()));
  ASSERT_NE(sim.port(), 0);
  RawClient client(sim.port());
  const std::string json_head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  client.send_bytes(get("/api/printer"));
  EXPECT_EQ(client.read_until("\r\n0\r\n\r\n"),
            json_head + chunked(kIdleStatus));
  client.send_bytes(get("/api/v1/storage"));
  EXPECT_EQ(client.read_until("\r\n0\r\n\r\n"),
            json_head + chunked(kUsbStorage));
  // Asked to close, it sends a length instead and closes.
  client.send_bytes(get("/api/v1/storage", "Connection: close\r\n"));
  EXPECT_EQ(client.read_until(),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
                std::to_string(kUsbStorage.size()) +
                "\r\nConnection: close\r\n\r\n" + std::string(kUsbStorage));
}

TEST(Simulator, ChallengesRequestsWithoutTheRightKey) {
  SimulatorProcess sim({"--api-key", "key"});
  const std::string missing =
      round_trip(sim, "GET /api/printer HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(missing.starts_with(
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"Printer "
      "API\", nonce=\""))
      << missing;
  EXPECT_TRUE(
      missing.ends_with("\r\nContent-Type: text/plain\r\nContent-Length: 16\r\n"
                        "Connection: close\r\n\r\nAPI key required"))
      << missing;
  EXPECT_EQ(round_trip(sim,
                       "GET /api/printer HTTP/1.1\r\nX-Api-Key: KEY\r\n"
                       "Connection: close\r\n\r\n"),
            "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: ApiKey "
            "realm=\"Printer API\"\r\nContent-Type: text/plain\r\n"
            "Content-Length: 15\r\nConnection: close\r\n\r\nInvalid API key");
}

// A request of `method` to the file `name` that asks for the connection to
// close, so that round_trip() ends with its reply.
std::string file_request(std::string_view method, std::string_view name) {
  return std::string(method) + " /api/v1/files/usb/" + std::string(name) +
         " HTTP/1.1\r\nHost: sim\r\nx-api-key: key\r\n"
         "Connection: close\r\n\r\n";
}

TEST(Simulator, StoresAnUploadAndPrintsIt) {
  TempDir dir;
  const fs::path usb = fs::path(dir.path()) / "usb";
  SimulatorProcess sim({"--api-key", "key", "--storage-dir", usb.string(),
                        "--print-seconds", "2"});
  EXPECT_EQ(round_trip(sim, put(kName, "GCDE\x01\x00")),
            "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(read_file(usb / kName), "GCDE\x01");
  EXPECT_EQ(round_trip(sim, put(kName, "x")),
            refusal("409 Conflict", "File already exists"));

  const std::string record = round_trip(sim, file_request("GET", kName));
  EXPECT_TRUE(record.starts_with(
      "HTTP/1.1 200 OK\r\nRead-Only: ?0\r\nCurrently-Printed: ?0\r\n"
      "Content-Type: application/json\r\nContent-Length: "))
      << record;
  const std::string body = R"({"name":")" + std::string(kName) +
                           R"(","display_name":")" + std::string(kName) +
                           R"(","path":"/usb","size":5,"m_timestamp":)";
  EXPECT_NE(record.find("\r\n\r\n" + body), std::string::npos) << record;

  EXPECT_EQ(round_trip(sim, post(kName)),
            "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  const std::string status =
      round_trip(sim, get("/api/printer", "Connection: close\r\n"));
  EXPECT_NE(status.find(R"("state":{"text":"Printing",)"), std::string::npos)
      << status;
  EXPECT_EQ(round_trip(sim, post(kName)),
            refusal("409 Conflict", "Printer is busy"));
  EXPECT_EQ(round_trip(sim, post("other.bgcode")),
            refusal("404 Not Found", "File not found"));
  // HEAD has the head of GET, without the body.
  const std::string head = round_trip(sim, file_request("HEAD", kName));
  EXPECT_TRUE(head.starts_with(
      "HTTP/1.1 200 OK\r\nRead-Only: ?0\r\nCurrently-Printed: ?1\r\n"))
      << head;
  EXPECT_TRUE(head.ends_with("\r\nConnection: close\r\n\r\n")) << head;
  EXPECT_EQ(round_trip(sim, file_request("DELETE", kName)),
            refusal("409 Conflict", "File is being printed"));
  // Once the print is over, the file can be removed.
  std::string removed;
  eventually([&] {
    removed = round_trip(sim, file_request("DELETE", kName));
    return removed.starts_with("HTTP/1.1 204");
  });
  EXPECT_EQ(removed, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  EXPECT_FALSE(fs::exists(usb / kName));
  EXPECT_EQ(round_trip(sim, file_request("DELETE", kName)),
            refusal("404 Not Found", "File not found"));
}

TEST(Simulator, KeepsTheStorageFolderAcrossRuns) {
  TempDir dir;
  {
    SimulatorProcess first({"--api-key", "key", "--storage-dir", dir.path()});
    EXPECT_TRUE(round_trip(first, put("kept.gcode", "G28\n"))
                    .starts_with("HTTP/1.1 201 Created\r\n"));
    EXPECT_EQ(first.stop(SIGTERM), 0);
  }
  EXPECT_EQ(read_file(fs::path(dir.path()) / "kept.gcode"), "G28\n");
  SimulatorProcess second({"--api-key", "key", "--storage-dir", dir.path()});
  EXPECT_EQ(round_trip(second, post("kept.gcode")),
            "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
}

TEST(Simulator, RefusesASecondUploadWhileOneRuns) {
  TempDir dir;
  SimulatorProcess sim({"--api-key", "key", "--storage-dir", dir.path()});
  RawClient first(sim.port());
  const std::string upload = put("one.gcode", "G28\nG1 Z5\n");
  first.send_bytes(upload.substr(0, upload.size() - 4));
  // The first upload's head has to reach the simulator before the second:
  // then its file is open, under a hidden name until it is complete.
  ASSERT_TRUE(wait_for_part_file(dir.path()));
  // The second is refused as soon as its head is there, before its body; the
  // body it sends then is read away before the connection closes.
  RawClient second(sim.port());
  const std::string second_upload = put("two.gcode", "G28\n");
  second.send_bytes(second_upload.substr(0, second_upload.size() - 4));
  const std::string refused = second.read_until("in progress");
  EXPECT_EQ(refused, refusal("409 Conflict", "Another upload is in progress"));
  second.send_bytes("G28\n");
  EXPECT_EQ(second.read_until(), "");
  EXPECT_FALSE(second.reset());
  first.send_bytes(upload.substr(upload.size() - 4));
  EXPECT_TRUE(first.read_until().starts_with("HTTP/1.1 201 Created\r\n"));
  EXPECT_TRUE(round_trip(sim, put("two.gcode", "G28\n"))
                  .starts_with("HTTP/1.1 201 Created\r\n"));
}

// A client that sends its next upload as soon as it has the reply to the one
// before, without waiting for the connection to close, finds the slot free.
TEST(Simulator, TakesAnUploadSentRightAfterTheReplyToTheOneBefore) {
  TempDir dir;
  SimulatorProcess sim({"--api-key", "key", "--storage-dir", dir.path()});
  for (int k = 0; k < 20; ++k) {
    RawClient client(sim.port());
    client.send_bytes(put("next" + std::to_string(k) + ".gcode", "G28\n"));
    const std::string reply = client.read_until("\r\n\r\n");
    ASSERT_TRUE(reply.starts_with("HTTP/1.1 201 Created\r\n"))
        << k << ": " << reply;
  }
}

// An upload whose client goes away mid-body holds the slot no longer than
// the simulator takes to see it: an upload sent right after it is stored,
// and the part file of the one given up is gone.
TEST(Simulator, FreesTheUploadSlotOfAClientThatWentAway) {
  struct Case {
    const char* how;
    void (*go_away)(RawClient&);
  };
  const Case cases[] = {
      {"reset", [](RawClient& client) { client.reset_connection(); }},
      {"close", [](RawClient& client) { client.close_connection(); }},
  };
  TempDir dir;
  SimulatorProcess sim({"--api-key", "key", "--storage-dir", dir.path()});
  for (const Case& c : cases) {
    {
      RawClient left(sim.port());
      const std::string upload = put("left.gcode", std::string(4096, 'G'));
      left.send_bytes(upload.substr(0, upload.size() - 1000));
      // Its head reached the simulator and took the slot: its file is open.
      ASSERT_TRUE(wait_for_part_file(dir.path())) << c.how;
      c.go_away(left);
    }
    const std::string name = std::string(c.how) + ".gcode";
    const std::string reply = round_trip(sim, put(name, "G28\n"));
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 201 Created\r\n"))
        << c.how << ": " << reply;
  }
  EXPECT_EQ(files_in(dir.path()),
            (std::vector<std::string>{"close.gcode", "reset.gcode"}));
}

// Two simulators on one storage folder, each taking uploads of its own at
// the same time, in rounds: every stored file holds what its upload sent.
TEST(Simulator, SimulatorsSharingAFolderKeepTheirUploadsApart) {
  TempDir dir;
  SimulatorProcess one({"--api-key", "key", "--storage-dir", dir.path()});
  SimulatorProcess two({"--api-key", "key", "--storage-dir", dir.path()});
  const SimulatorProcess* sims[] = {&one, &two};
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    std::string replies[2];
    std::thread uploads[2];
    for (int k = 0; k < 2; ++k) {
      const std::string name =
          "r" + std::to_string(round) + "s" + std::to_string(k) + ".gcode";
      uploads[k] = std::thread([&, k, name] {
        replies[k] = round_trip(
            *sims[k], put(name, std::string(std::size_t{8} << 20,
                                            static_cast<char>('a' + k))));
      });
    }
    for (auto& upload : uploads) upload.join();
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(replies[k].starts_with("HTTP/1.1 201 Created\r\n"))
          << round << " " << k << ": " << replies[k];
      const std::string name =
          "r" + std::to_string(round) + "s" + std::to_string(k) + ".gcode";
      // Compared as a whole, so that a failure does not print 8 MiB.
      EXPECT_TRUE(read_file(fs::path(dir.path()) / name) ==
                  std::string(std::size_t{8} << 20, static_cast<char>('a' + k)))
          << name;
    }
  }
  EXPECT_EQ(files_in(dir.path()).size(), 2u * kRounds);
}

// vandrel interrupted mid-body: the simulator is stopped while vandrel sends,
// so that the body waits in the socket buffers, and goes on after vandrel
// has ended by its SIGINT. What vandrel's system had queued still arrives;
// once the simulator has answered that upload as cut short, the next one is
// stored.
TEST(Simulator, TakesTheNextUploadAfterAnInterruptedVandrel) {
  TempDir dir;
  const std::string usb = (fs::path(dir.path()) / "usb").string();
  SimulatorProcess sim({"--api-key", "key", "--storage-dir", usb, "--verbose"});
  const std::string config = dir.write_config("key", sim.address());
  const std::string part =
      dir.write_file("part.bgcode", std::string(std::size_t{64} << 20, 'G'));
  RunOptions options;
  options.terminal = Terminal{};
  options.env = {{"TERM", "xterm"}};
  ASSERT_EQ(kill(sim.pid(), SIGSTOP), 0);
  // The progress line's percentage: the upload has begun.
  const RunResult load =
      run_vandrel({"-p", config, "load", part}, options, {"%", SIGINT});
  ASSERT_EQ(kill(sim.pid(), SIGCONT), 0);
  EXPECT_EQ(load.status, 130) << load.err;
  eventually([&] {
    return sim.standard_error().find(".bgcode 400\n") != std::string::npos;
  });
  ASSERT_NE(sim.standard_error().find(".bgcode 400\n"), std::string::npos)
      << sim.standard_error();
  EXPECT_TRUE(round_trip(sim, put("next.gcode", "G28\n"))
                  .starts_with("HTTP/1.1 201 Created\r\n"));
  EXPECT_EQ(files_in(usb), std::vector<std::string>{"next.gcode"});
}

// A field of /proc/PID/status, such as "Threads", or "VmRSS" (resident now)
// and "VmHWM" (the most resident so far) in KiB; -1 when it cannot be read.
long status_field(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(std::string(field) + ":"))
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// The threads of a simulator that serves no connection: its main and accept
// threads, and those of the emulator that runs it, if any.
long idle_threads() {
  SimulatorProcess idle({"--api-key", "key"});
  return status_field(idle.pid(), "Threads");
}

// Under a process limit, a connection for which no thread can be started
// gets 503 and is closed, and the simulator goes on serving. The limit binds
// no root process, so the simulator runs as a user id of its own, under a
// limit that leaves two threads besides those it runs when idle.
TEST(Simulator, RefusesAConnectionItHasNoThreadForAndGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  if (std::system(
          "command -v prlimit >/dev/null && command -v setpriv >/dev/null") !=
      0)
    GTEST_SKIP() << "needs prlimit and setpriv (util-linux)";
  // A user id that no other process of the machine runs as, since the limit
  // counts all of its processes.
  const std::string user = std::to_string(40000 + getpid() % 20000);
  // An emulator opens the program as a file, as that user: a build tree in a
  // folder that only root may enter (such as root's home) is out of reach.
  if (emulated() &&
      std::system(("setpriv --reuid=" + user + " --regid=" + user +
                   " --clear-groups -- test -r '" + simulator_binary() + "'")
                      .c_str()) != 0)
    GTEST_SKIP() << "the emulator cannot read the simulator as another user";
  const long idle = idle_threads();
  ASSERT_GT(idle, 0);
  SimulatorProcess sim(
      {"--api-key", "key"}, {},
      {"prlimit", "--nproc=" + std::to_string(idle + 2), "setpriv",
       "--reuid=" + user, "--regid=" + user, "--clear-groups", "--"});
  const std::string status = get("/api/v1/storage");
  const std::string last_chunk = "\r\n0\r\n\r\n";
  RawClient first(sim.port());
  first.send_bytes(status);
  EXPECT_TRUE(first.read_until(last_chunk).ends_with(last_chunk));
  RawClient second(sim.port());
  second.send_bytes(status);
  EXPECT_TRUE(second.read_until(last_chunk).ends_with(last_chunk));
  // Both connections stay open, each with its thread.
  EXPECT_EQ(RawClient(sim.port()).read_until(),
            refusal("503 Service Unavailable", "Too many connections"));
  // The thread of a connection that ends is free for the next one, once it
  // has seen the end.
  first.close_connection();
  std::string reply;
  eventually([&] {
    reply = round_trip(sim, get("/api/v1/storage", "Connection: close\r\n"));
    return reply.ends_with(kUsbStorage);
  });
  EXPECT_TRUE(reply.ends_with(kUsbStorage)) << reply;
  EXPECT_EQ(sim.stop(SIGTERM), 0);
  EXPECT_EQ(sim.standard_error(), "");
}

// Clients that open connections and send nothing hold a thread each up to
// the cap; past it a connection gets 503 at once and no thread.
TEST(Simulator, RefusesConnectionsPastItsCapWithoutAThreadForEach) {
  SimulatorProcess sim({"--api-key", "key"});
  const long idle = status_field(sim.pid(), "Threads");
  constexpr std::size_t kBeyond = 20;
  std::vector<std::unique_ptr<RawClient>> held;
  for (std::size_t k = 0; k < sim::kMaxConnections; ++k)
    held.push_back(std::make_unique<RawClient>(sim.port()));
  for (std::size_t k = 0; k < kBeyond; ++k) {
    EXPECT_EQ(RawClient(sim.port()).read_until(),
              refusal("503 Service Unavailable", "Too many connections"))
        << k;
  }
  // Those it ran before any connection and one for each connection held.
  EXPECT_LE(status_field(sim.pid(), "Threads"),
            idle + static_cast<long>(sim::kMaxConnections));
  held.pop_back();
  std::string reply;
  eventually([&] {
    reply = round_trip(sim, get("/api/v1/storage", "Connection: close\r\n"));
    return reply.ends_with(kUsbStorage);
  });
  EXPECT_TRUE(reply.ends_with(kUsbStorage)) << reply;
}

// Fifty uploads of 5 MiB at once: one runs at a time and the others are
// refused, and none of them is held in memory, neither while it arrives nor
// afterwards.
TEST(Simulator, KeepsItsMemoryFlatThroughABurstOfLargeUploads) {
  SimulatorProcess sim({"--api-key", "key"});
  round_trip(sim, get("/api/printer", "Connection: close\r\n"));
  const long resident_before = status_field(sim.pid(), "VmRSS");
  ASSERT_GT(resident_before, 0);

  constexpr std::size_t kUploads = 50;
  const std::string body(std::size_t{5} << 20, 'G');
  std::vector<std::string> replies(kUploads);
  std::vector<std::thread> clients;
  for (std::size_t k = 0; k < kUploads; ++k) {
    clients.emplace_back([&, k] {
      replies[k] =
          round_trip(sim, put("burst" + std::to_string(k) + ".bgcode", body));
    });
  }
  for (auto& client : clients) client.join();
  std::size_t created = 0;
  std::size_t refused = 0;
  for (const std::string& reply : replies) {
    if (reply.starts_with("HTTP/1.1 201 Created\r\n")) {
      ++created;
    } else {
      EXPECT_EQ(reply,
                refusal("409 Conflict", "Another upload is in progress"));
      ++refused;
    }
  }
  EXPECT_GE(created, 1u);
  EXPECT_EQ(created + refused, kUploads);
  // Under an emulator the resident memory is the emulator's too, which grows
  // with the code it translates and the state of each thread.
  if (emulated()) return;

  // The burst brought 250 MiB, which the simulator used to keep resident.
  // Now it grows by the buffers of fifty connections, some 2 MiB (10 MiB in
  // a sanitizer build), less than five of the bodies, at its height and
  // afterwards.
  constexpr long kGrowthKib = 24 * 1024;
  const long resident_after = status_field(sim.pid(), "VmRSS");
  const long resident_peak = status_field(sim.pid(), "VmHWM");
  EXPECT_LT(resident_after - resident_before, kGrowthKib)
      << resident_before << " KiB before, " << resident_after << " KiB after";
  EXPECT_LT(resident_peak - resident_before, kGrowthKib)
      << resident_before << " KiB before, " << resident_peak << " KiB at most";
}

TEST(Simulator, AnswersAnUploadCutShortWith400) {
  SimulatorProcess sim({"--api-key", "key"});
  RawClient client(sim.port());
  const std::string upload = put("cut.gcode", "G28\nG1 Z5\n");
  client.send_bytes(upload.substr(0, upload.size() - 4));
  client.shutdown_writes();
  EXPECT_EQ(client.read_until(),
            refusal("400 Bad Request", "Upload cut short"));
}

TEST(Simulator, StopsCleanlyOnSigintSigtermAndSighup) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir tmp;
    SimulatorProcess sim({"--api-key", "key"}, {{"TMPDIR", tmp.path()}});
    EXPECT_TRUE(round_trip(sim, put("a.gcode", "G28\n"))
                    .starts_with("HTTP/1.1 201 Created\r\n"));
    EXPECT_FALSE(fs::is_empty(tmp.path()));
    // A connection left open does not keep it from stopping.
    RawClient idle(sim.port());
    EXPECT_EQ(sim.stop(signal), 0) << signal;
    EXPECT_EQ(sim.standard_error(), "");
    // The temporary storage folder is gone with its files.
    EXPECT_TRUE(fs::is_empty(tmp.path())) << signal;
    EXPECT_EQ(RawClient(sim.port()).connect_errno(), ECONNREFUSED);
  }
}

TEST(Simulator, StopsByItselfAtTheEndOfItsLifetime) {
  SimulatorProcess sim({"--api-key", "key", "--lifetime", "1"});
  EXPECT_EQ(sim.wait(milliseconds(5000)), 0);
}

TEST(Simulator, ListensOnTheAddressAndPortItIsGiven) {
  const std::uint16_t free_port = unused_port("127.0.0.7");
  ASSERT_NE(free_port, 0);
  struct Case {
    std::string host, port, address;
  };
  std::vector<Case> cases = {{"127.0.0.7", std::to_string(free_port),
                              "127.0.0.7:" + std::to_string(free_port)},
                             {"127.0.0.7", "0", "127.0.0.7:"}};
  if (unused_port("::1") != 0) cases.push_back({"::1", "0", "[::1]:"});
  for (const auto& c : cases) {
    SimulatorProcess sim(
        {"--api-key", "key", "--host", c.host, "--port", c.port});
    EXPECT_TRUE(sim.address().starts_with(c.address)) << sim.address_line();
    RawClient client(sim.port(), c.host);
    client.send_bytes(get("/api/v1/storage", "Connection: close\r\n"));
    EXPECT_TRUE(client.read_until().ends_with(kUsbStorage)) << c.host;
  }
}

TEST(Simulator, ReportsTheAddressAndPortItCannotListenOn) {
  struct Case {
    std::string host, shown;
  };
  std::vector<Case> cases = {{"127.0.0.1", "127.0.0.1"}};
  if (unused_port("::1") != 0) cases.push_back({"::1", "[::1]"});
  for (const auto& c : cases) {
    SimulatorProcess sim({"--api-key", "key", "--host", c.host});
    const std::string port = std::to_string(sim.port());
    const RunResult taken = run_command(built_program(
        simulator_binary(), {"vandrel-printer-sim", "--api-key", "key",
                             "--host", c.host, "--port", port}));
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.out, "");
    EXPECT_EQ(taken.err, "vandrel-printer-sim: cannot listen on " + c.shown +
                             ":" + port +
                             ": bind: " + std::strerror(EADDRINUSE) + "\n");
  }
}

TEST(Simulator, HasItsOwnHelpAndUsageErrors) {
  const auto simulator = [](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"vandrel-printer-sim"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(built_program(simulator_binary(), argv));
  };
  const RunResult help = simulator({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(
      help.out.starts_with("Simulates a network 3D printer of model prusa-mk4"))
      << help.out;
  EXPECT_EQ(help.err, "");
  const RunResult no_key = simulator({});
  EXPECT_EQ(no_key.status, 2);
  EXPECT_EQ(no_key.out, "");
  EXPECT_TRUE(no_key.err.starts_with(
      "error: the following required arguments were not provided:\n"))
      << no_key.err;
}

TEST(Simulator, LogsEachRequestWhenVerbose) {
  SimulatorProcess sim({"--api-key", "key", "--verbose"});
  round_trip(sim, get("/api/printer", "Connection: close\r\n"));
  round_trip(sim, post("none.bgcode"));
  EXPECT_EQ(sim.stop(SIGTERM), 0);
  EXPECT_EQ(sim.standard_error(),
            "vandrel-printer-sim: GET /api/printer 200\n"
            "vandrel-printer-sim: POST /api/v1/files/usb/none.bgcode 404\n");
}

// An upload that drips 10 bytes every 5 s holds the upload slot for the
// stall time-out and no longer: it gets 408 after it, and the next upload is
// stored.
TEST(SimulatorSlow, FreesTheUploadSlotOfAStalledUploadAfter30Seconds) {
  TempDir dir;
  SimulatorProcess sim({"--api-key", "key", "--storage-dir", dir.path()});
  RawClient drip(sim.port());
  const auto start = std::chrono::steady_clock::now();
  const std::string upload = put("drip.gcode", std::string(1000, 'G'));
  drip.send_bytes(upload.substr(0, upload.size() - 990));
  ASSERT_TRUE(wait_for_part_file(dir.path()));
  EXPECT_TRUE(round_trip(sim, put("early.gcode", "G28\n"))
                  .starts_with("HTTP/1.1 409 Conflict\r\n"));
  std::atomic<bool> answered{false};
  std::thread dripping([&] {
    while (!answered.load() && std::chrono::steady_clock::now() - start <
                                   std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::seconds(5));
      drip.send_bytes(std::string(10, 'G'));
    }
  });
  const std::string reply = drip.read_until("", milliseconds(45000));
  const auto waited = std::chrono::steady_clock::now() - start;
  answered.store(true);
  dripping.join();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << reply;
  EXPECT_GE(waited, sim::kStalledBodyTimeout - milliseconds(100));
  EXPECT_LT(waited, sim::kStalledBodyTimeout + std::chrono::seconds(5));
  EXPECT_TRUE(round_trip(sim, put("next.gcode", "G28\n"))
                  .starts_with("HTTP/1.1 201 Created\r\n"));
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"next.gcode"});
}

TEST(SimulatorSlow, AnswersASilentConnectionWith408AfterTenSeconds) {
  SimulatorProcess sim({"--api-key", "key"});
  RawClient client(sim.port());
  const auto start = std::chrono::steady_clock::now();
  client.send_bytes("GET /api/printer HTTP/1.1\r\n");
  const std::string reply = client.read_until("", milliseconds(15000));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reply, refusal("408 Request Timeout", "Request timeout"));
  EXPECT_GE(waited, milliseconds(9900));
  EXPECT_LT(waited, milliseconds(12000));
}

}  // namespace
}  // namespace vandrel::testing
