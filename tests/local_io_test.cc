// Local input and output end to end: a configuration read from a pipe or a
// FIFO, configurations too large or nested too deeply, a file to upload that
// never ends, and standard output closed, full or without a reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string config_text(const std::string& ip_addr) {
  return "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"key\"\nip_addr = \"" +
         ip_addr + "\"\n";
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Runs `script` with bash, the vandrel binary as $0 and `args` as $1...
RunResult run_bash(const std::string& script,
                   const std::vector<std::string>& args = {},
                   const RunOptions& options = {}) {
  std::vector<std::string> argv = {"bash", "-c", script, vandrel_for_shell()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, options);
}

class LocalIoTest : public ::testing::Test {
 protected:
  LocalIoTest() { printer_.on("POST", kPath, Reply::text(200, "started")); }

  TempDir dir_;
  FakePrinter printer_;
};

TEST_F(LocalIoTest, ConfigurationFromAPipe) {
  const std::string text = config_text(printer_.address());
  // Process substitution: the path is /dev/fd/63 or the like.
  RunResult result =
      run_bash(R"(exec "$0" -p <(printf %s "$1") print "$2")", {text, kFileId});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "started\n");
  EXPECT_EQ(result.err, "");

  RunOptions options;
  options.stdin_bytes = text;
  result = run_vandrel({"-p", "/dev/stdin", "print", kFileId}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "started\n");

  // A FIFO, written by another thread once vandrel opens it.
  const std::string fifo = dir_.path() + "/printer.toml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // Half now, half a moment later: vandrel reads to the end of input.
    const std::string_view halves[] = {
        std::string_view(text).substr(0, text.size() / 2),
        std::string_view(text).substr(text.size() / 2)};
    for (std::string_view half : halves) {
      if (write(fd, half.data(), half.size()) !=
          static_cast<ssize_t>(half.size()))
        break;
      std::this_thread::sleep_for(milliseconds(100));
    }
    close(fd);
  });
  result = run_vandrel({"-p", fifo, "print", kFileId});
  // A reader of our own releases the writer from its open, should vandrel
  // never have opened the FIFO (it did not start, say).
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) close(reader);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "started\n");
  EXPECT_EQ(printer_.requests().size(), 3u);
}

TEST_F(LocalIoTest, LargeConfigurationsFailAtOnce) {
  const std::string too_large =
      "Error: FileError(file too large: File too large (os error 27))\n";
  const std::string text = config_text(printer_.address());
  // Padded with a comment to exactly `size` bytes.
  auto padded = [&](std::size_t size) {
    return text + "#" + std::string(size - text.size() - 2, 'x') + "\n";
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* out;
    std::string err;
  };
  const Case cases[] = {
      {"1 MiB",
       {"-p", dir_.write_file("a.toml", padded(kMiB))},
       "started\n",
       ""},
      {"1 MiB and a byte",
       {"-p", dir_.write_file("b.toml", padded(kMiB + 1))},
       "",
       too_large},
      {"50 MB",
       {"-p", dir_.write_file("c.toml", padded(50'000'000))},
       "",
       too_large},
      {"a device without end", {"-p", "/dev/zero"}, "", too_large},
      {"random bytes without end", {"-p", "/dev/urandom"}, "", too_large},
  };
  // "At once": the reading stops at the limit, which the peak memory shows
  // (an endless device read to its end would also hang past the run's
  // ceiling), and nothing is sent.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"print", kFileId});
    const std::size_t requests = printer_.requests().size();
    const RunResult result = run_vandrel(args);
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(printer_.requests().size(), requests + (c.err.empty() ? 1 : 0))
        << c.name;
    if (!result.wrapped) {
      EXPECT_LT(result.peak_rss_kib, 64 * 1024) << c.name;
    }
  }
  // Through a pipe too: one byte too many is enough.
  const RunResult result = run_bash(
      R"(exec "$0" -p <(printf %s "$1"; head -c 1048576 /dev/zero) info)",
      {text});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, too_large);
}

// A file to upload that is a pipe or a device is read only as far as the
// memory that can be had for it; the limits on address space (ulimit -v) and
// data (ulimit -d) stand in for a machine's memory here, whose MemAvailable
// the test cannot choose. AddressSanitizer reserves terabytes of address
// space and cannot start under such limits.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(LocalIoTest, EndlessUploadInputFailsWithinTheMemory) {
  printer_.on("PUT", "*", Reply::text(201, "stored"));
  const std::string config = dir_.write_config("key", printer_.address());
  constexpr std::size_t kLimitKib = 256 * 1024;
  // Larger than what is read without asking how much memory is left.
  constexpr std::size_t kFiveMb = 5'000'000;
  for (const char* limit : {"-v", "-d"}) {
    // An emulator's own mappings, its translated code among them, fill most
    // of such an address space before the program has taken any.
    if (emulated() && std::string_view(limit) == "-v") continue;
    const std::string ulimit =
        std::string("ulimit ") + limit + " " + std::to_string(kLimitKib);
    const std::size_t connections = printer_.connection_count();
    RunResult result =
        run_bash(ulimit + R"(; exec "$0" -p "$1" load /dev/zero)", {config});
    EXPECT_EQ(result.status, 1) << limit;
    EXPECT_EQ(result.out, "") << limit;
    EXPECT_EQ(result.err,
              "Error: FileError(out of memory: the input is too large for "
              "memory (os error 12))\n")
        << limit;
    EXPECT_LT(static_cast<std::size_t>(result.peak_rss_kib), kLimitKib)
        << limit;
    EXPECT_EQ(printer_.connection_count(), connections) << limit;

    // What fits goes out whole, from a pipe as from a file.
    result = run_bash(
        ulimit + R"(; exec "$0" -p "$1" load <(head -c "$2" /dev/zero))",
        {config, std::to_string(kFiveMb)});
    EXPECT_EQ(result.status, 0) << limit << ": " << result.err;
    EXPECT_TRUE(result.out.starts_with("stored\nLoaded as UUID:\n"))
        << limit << ": " << result.out;
    const auto requests = printer_.requests();
    ASSERT_FALSE(requests.empty()) << limit;
    EXPECT_EQ(requests.back().body_size, kFiveMb) << limit;
    EXPECT_EQ(requests.back().body_digest,
              fnv1a64_hex(std::string(kFiveMb, '\0')))
        << limit;
  }
}
#endif

// A file to upload from a pipe takes about its own size of memory: the
// buffer grows without being filled ahead and without a second copy (growing
// by copying peaks at three times the size). A device without end is read
// up to the bound on pipes and devices, and nothing is sent. Each peak is
// compared with that of a small pipe, so that what the sanitizers add to
// every run does not count.
TEST_F(LocalIoTest, PipesTakeAboutTheirSizeOfMemory) {
  printer_.on("PUT", "*", Reply::text(201, "stored"));
  const std::string config = dir_.write_config("key", printer_.address());
  const auto load_pipe = [&](std::size_t size) {
    return run_bash(R"(exec "$0" -p "$1" load <(head -c "$2" /dev/zero))",
                    {config, std::to_string(size)});
  };
  const RunResult small = load_pipe(kMiB);
  ASSERT_EQ(small.status, 0) << small.err;
  if (small.wrapped) GTEST_SKIP() << "the wrapper's memory would count";
  const long base_kib = small.peak_rss_kib;
  const auto within = [base_kib](std::size_t size, long peak_kib) {
    // The bytes, an eighth for the sanitizers' shadow of them, 8 MiB of
    // slack.
    const auto size_kib = static_cast<long>(size / 1024);
    return peak_kib - base_kib <= size_kib + size_kib / 8 + 8 * 1024;
  };
  for (const std::size_t size : {16 * kMiB, 48 * kMiB, 96 * kMiB}) {
    const RunResult result = load_pipe(size);
    EXPECT_EQ(result.status, 0) << size << ": " << result.err;
    const auto requests = printer_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().body_size, size);
    EXPECT_TRUE(within(size, result.peak_rss_kib))
        << size / kMiB << " MiB pipe: peak " << result.peak_rss_kib
        << " KiB, a 1 MiB pipe's " << base_kib << " KiB";
  }

  const std::size_t connections = printer_.connection_count();
  const RunResult endless = run_vandrel({"-p", config, "load", "/dev/zero"});
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.out, "");
  EXPECT_EQ(endless.err,
            "Error: FileError(out of memory: the input is too large for "
            "memory (os error 12))\n");
  EXPECT_EQ(printer_.connection_count(), connections);
  // Under a wrapper, its own memory for the gigabyte read would count.
  if (!endless.wrapped) {
    EXPECT_TRUE(within(std::size_t{1} << 30, endless.peak_rss_kib))
        << "peak " << endless.peak_rss_kib << " KiB";
  }
}

// A large regular file is read as it is sent, a piece at a time: the run
// takes no memory of the file's size, whose bytes all reach the printer.
TEST_F(LocalIoTest, LargeFilesTakeNoMemoryOfTheirSize) {
  printer_.on("PUT", "*", Reply::text(201, "stored"));
  const std::string config = dir_.write_config("key", printer_.address());
  const RunResult small = run_vandrel(
      {"-p", config, "load", dir_.write_file("small.bgcode", "G28\n")});
  ASSERT_EQ(small.status, 0) << small.err;
  if (small.wrapped) GTEST_SKIP() << "the wrapper's memory would count";
  std::string bytes(64 * kMiB, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 131 % 251);
  const RunResult large = run_vandrel(
      {"-p", config, "load", dir_.write_file("large.bgcode", bytes)});
  EXPECT_EQ(large.status, 0) << large.err;
  const auto requests = printer_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests.back().body_size, bytes.size());
  EXPECT_EQ(requests.back().body_digest, fnv1a64_hex(bytes));
  // curl's largest upload buffer, and room for the sanitizers.
  EXPECT_LT(large.peak_rss_kib - small.peak_rss_kib, 16 * 1024)
      << "peak " << large.peak_rss_kib << " KiB, a small file's "
      << small.peak_rss_kib << " KiB";
}

TEST_F(LocalIoTest, DeepNestingFailsAtOnce) {
  const std::string text = config_text(printer_.address());
  // Levels are counted before the reader sees the text; its own limit of
  // 256 nested values comes first for values alone.
  auto too_deep = [&](std::size_t at) {
    return "Error: TomlError(tables and values nest deeper than 1000 levels "
           "at bytes " +
           std::to_string(text.size() + at) + ".." +
           std::to_string(text.size() + at + 1) + ")\n";
  };
  struct Case {
    const char* name;
    std::string config;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      // The keys after "[printer]" are on the second level, so "x = " is
      // followed by 998 levels more before the 1001st.
      {"arrays", text + "x = " + repeated("[", 100000) + repeated("]", 100000),
       "", too_deep(4 + 998)},
      // Each "{a = " two levels: the 1001st is the "{" of the 500th.
      {"inline tables",
       text + "x = " + repeated("{a = ", 100000) + repeated("}", 100000), "",
       too_deep(4 + 5 * 499)},
      // Each "[{a = " three: the "=" of the 333rd.
      {"arrays of inline tables", text + "x = " + repeated("[{a = ", 100000),
       "", too_deep(4 + 6 * 332 + 4)},
      {"dotted key", text + "x" + repeated(".a", 100000) + " = 1\n", "",
       too_deep(2 * 1000 - 1)},
      {"table header", text + "[x" + repeated(".a", 100000) + "]\n", "",
       too_deep(2 * 1000)},
      {"300 arrays", text + "x = " + repeated("[", 300) + repeated("]", 300),
       "",
       "Error: TomlError(Error while parsing value: exceeded maximum nested "
       "value depth of 256 (TOML_MAX_NESTED_VALUES) at bytes " +
           std::to_string(text.size() + 4 + 256) + ".." +
           std::to_string(text.size() + 4 + 257) + ")\n"},
      {"a key of 900 parts", text + "x" + repeated(".a", 899) + " = 1\n",
       "started\n", ""},
  };
  // The byte named in the error shows where the reading stopped; a reader
  // that went on down the levels would overflow its stack or, with work per
  // level that grows with the depth, hang past the run's ceiling.
  for (const Case& c : cases) {
    const std::size_t requests = printer_.requests().size();
    const RunResult result = run_vandrel(
        {"-p", dir_.write_file("deep.toml", c.config), "print", kFileId});
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(printer_.requests().size(), requests + (c.err.empty() ? 1 : 0))
        << c.name;
  }
}

TEST_F(LocalIoTest, StandardOutputThatCannotBeWritten) {
  const std::string config = dir_.write_config("key", printer_.address());
  struct Case {
    StdoutTarget target;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::size_t requests;  // that reach the printer
  };
  const std::vector<std::string> print = {"-p", config, "print", kFileId};
  const std::vector<std::string> info = {"-p", config, "info"};
  const std::string closed =
      "vandrel: cannot write standard output: Bad file descriptor\n";
  const std::string full =
      "vandrel: cannot write standard output: No space left on device\n";
  const Case cases[] = {
      {StdoutTarget::kClosed, print, 1, closed, 1},
      {StdoutTarget::kFull, print, 1, full, 1},
      {StdoutTarget::kFull, {"--help"}, 1, full, 0},
      // The status block of info cannot be written: the storages are not
      // asked for.
      {StdoutTarget::kClosed, info, 1, closed, 1},
      {StdoutTarget::kFull, info, 1, full, 1},
      // A broken pipe ends the process by SIGPIPE, as it ends cat.
      {StdoutTarget::kReaderGone, print, 128 + SIGPIPE, "", 1},
      {StdoutTarget::kReaderGone, info, 128 + SIGPIPE, "", 1},
      // Nothing to write: nothing fails.
      {StdoutTarget::kClosed,
       {"-p", dir_.path() + "/missing.toml", "info"},
       1,
       "Error: FileError(not found: No such file or directory (os error "
       "2))\n",
       0},
  };
  printer_.on("GET", "/api/printer",
              Reply::text(200,
                          R"({"telemetry":{"temp-bed":60,"temp-nozzle":215},)"
                          R"("state":{"text":"Idle"}})",
                          "application/json"));
  printer_.on("GET", "/api/v1/storage",
              Reply::text(200, R"({"storage_list":[]})", "application/json"));
  for (const Case& c : cases) {
    const std::size_t before = printer_.requests().size();
    RunOptions options;
    options.stdout_target = c.target;
    const RunResult result = run_vandrel(c.args, options);
    EXPECT_EQ(result.status, c.status) << c.args.back();
    EXPECT_EQ(result.err, c.err) << c.args.back();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(printer_.requests().size(), before + c.requests)
        << c.args.back() << " " << result.err;
  }
}

TEST_F(LocalIoTest, ReaderThatStopsEarly) {
  // More than a pipe holds, so that vandrel is still writing when head ends.
  printer_.on("POST", kPath, Reply::text(200, std::string(4 * kMiB, 'p')));
  const std::string config = dir_.write_config("key", printer_.address());
  RunResult result = run_bash(
      R"("$0" -p "$1" print "$2" | head -c1; echo " ${PIPESTATUS[*]}")",
      {config, kFileId});
  EXPECT_EQ(result.out, "p 141 0\n");
  EXPECT_EQ(result.err, "");

  // Standard error closed: a failing run still ends with status 1, and the
  // report goes nowhere else, such as into the connection to the printer.
  printer_.on("POST", kPath, Reply::text(200, "started"));
  result = run_bash(R"("$0" -p "$1" print "$2" 2>&- >&-; echo "status $?")",
                    {config, kFileId});
  EXPECT_EQ(result.out, "status 1\n");
  EXPECT_EQ(result.err, "");
  const auto requests = printer_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].request_line,
            std::string("POST ") + kPath + " HTTP/1.1");
}

}  // namespace
}  // namespace vandrel::testing
