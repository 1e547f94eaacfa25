// End to end, what a person at a terminal sees on standard error: the hints
// after the error line, the line that says what a request waits for, and the
// upload's progress line in its phases and widths, on a pseudo-terminal; and
// that with standard error not a terminal, nothing of it is added.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "slow_link.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kErase = "\r\x1b[K";

// A listener on 127.0.0.1 that never completes a connection: its one place
// in the queue of connections is taken by a connection of its own, so the
// kernel lets every further attempt wait, as a printer that does not answer.
class SilentListener {
 public:
  SilentListener() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length),
              0);
    EXPECT_EQ(::listen(listen_fd_, 0), 0);
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& fd : fillers_) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    }
  }
  ~SilentListener() {
    for (const int fd : fillers_) ::close(fd);
    ::close(listen_fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listen_fd_ = -1;
  int fillers_[2] = {-1, -1};
  std::uint16_t port_ = 0;
};

// The texts of the status line's draws in `err` ("\r" TEXT "\x1b[K"), in
// order; erases are left out.
std::vector<std::string> drawn_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = err.find('\r', at)) != std::string::npos) {
    const std::size_t end = err.find("\x1b[K", at);
    if (end == std::string::npos) break;
    if (end > at + 1) lines.push_back(err.substr(at + 1, end - at - 1));
    at = end;
  }
  return lines;
}

// What `err` holds after the last erase of the status line: the error line
// and the hints.
std::string after_the_line(const std::string& err) {
  const std::size_t erase = err.rfind(kErase);
  return erase == std::string::npos
             ? err
             : err.substr(erase + std::string(kErase).size());
}

// The leading number of a line that begins with one, e.g. 18 for "18%, ...".
int leading_percent(const std::string& line) {
  const std::size_t percent = line.find('%');
  const std::size_t space = line.rfind(' ', percent);
  return std::atoi(line.c_str() + (space == std::string::npos ? 0 : space + 1));
}

// `text` with each upload's new name as "<uuid>", which differs from run to
// run.
std::string without_uuids(std::string text) {
  static const std::regex uuid(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_replace(text, uuid, "<uuid>");
}

// `text` with curl's "after 12 ms" of a failed connection left out, which
// differs from run to run.
std::string without_timings(std::string text) {
  for (std::size_t at = 0;
       (at = text.find(" after ", at)) != std::string::npos;) {
    const std::size_t digits = at + 7;
    std::size_t end = digits;
    while (end < text.size() &&
           std::isdigit(static_cast<unsigned char>(text[end])))
      ++end;
    if (end > digits && text.compare(end, 3, " ms") == 0) {
      text.erase(at, end + 3 - at);
    } else {
      at = digits;
    }
  }
  return text;
}

RunOptions on_terminal(unsigned short columns = 80,
                       const char* term = "xterm") {
  RunOptions options;
  options.terminal = Terminal{columns};
  if (term != nullptr) {
    options.env = {{"TERM", term}};
  } else {
    options.unset_env = {"TERM"};
  }
  return options;
}

class TerminalRun : public ::testing::Test {
 protected:
  TempDir dir_;
  FakePrinter printer_;
};

// One run that ends in hints: the same run with standard error a pipe and a
// terminal. The words of every hint are checked where the hint is made
// (src/hints/); here, that the hints reach a terminal, a line each and in
// order, each with the run's own values (`marks`, a part of each line), and
// that nothing of them reaches a pipe.
struct HintCase {
  const char* what;
  std::string ip_addr;
  std::vector<std::string> args;  // after `-p CONFIG`
  std::vector<std::string> marks;
  bool no_network = false;  // run as on a machine without a network
  // Default: a configuration of "key-123" and `ip_addr`.
  std::string config{};
  bool no_names = false;  // run as on a machine whose resolver knows no names
  // More variables for both runs, such as a proxy or a preloaded resolver.
  std::vector<std::pair<std::string, std::string>> env{};
  StdoutTarget stdout_target = StdoutTarget::kCaptured;
};

class TerminalHints : public TerminalRun {
 protected:
  void check(const HintCase& c) {
    const std::string config =
        c.config.empty() ? dir_.write_config("key-123", c.ip_addr) : c.config;
    std::vector<std::string> args = {"-p", config};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions pipe;
    // Wide enough that no hint wraps: the wrapping has a test of its own.
    RunOptions terminal = on_terminal(1000);
    if (c.no_network || c.no_names) {
      pipe.env = {
          {"LD_PRELOAD", c.no_network ? VANDREL_NO_NETWORK : VANDREL_NO_NAMES},
          {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    }
    pipe.env.insert(pipe.env.end(), c.env.begin(), c.env.end());
    terminal.env.insert(terminal.env.end(), pipe.env.begin(), pipe.env.end());
    pipe.stdout_target = terminal.stdout_target = c.stdout_target;
    const RunResult on_pipe = run_vandrel(args, pipe);
    const RunResult on_tty = run_vandrel(args, terminal);
    // Scripts see the error line alone, if any, and no hint.
    EXPECT_TRUE(on_pipe.err.empty() ||
                (on_pipe.err.starts_with("Error: ") &&
                 on_pipe.err.find('\n') == on_pipe.err.size() - 1) ||
                c.stdout_target != StdoutTarget::kCaptured)
        << c.what << ": " << on_pipe.err;
    EXPECT_EQ(on_pipe.err.find("hint:"), std::string::npos) << c.what;
    // The terminal sees the same, then one line for each hint.
    const std::string tty = without_uuids(without_timings(on_tty.err));
    const std::string piped = without_uuids(without_timings(on_pipe.err));
    ASSERT_TRUE(tty.starts_with(piped)) << c.what << ": " << tty;
    std::vector<std::string> lines;
    for (std::size_t at = piped.size(); at < tty.size();) {
      const std::size_t end = tty.find('\n', at);
      lines.push_back(tty.substr(at, end - at));
      at = end == std::string::npos ? tty.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), c.marks.size()) << c.what << ": " << tty;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with("hint: ")) << c.what << ": " << lines[i];
      EXPECT_NE(lines[i].find(without_uuids(c.marks[i])), std::string::npos)
          << c.what << ": " << lines[i] << "\nwithout: " << c.marks[i];
    }
    EXPECT_EQ(on_tty.status, on_pipe.status) << c.what;
    // Standard output does not change, but for the upload's new name.
    EXPECT_EQ(without_uuids(on_tty.out), without_uuids(on_pipe.out)) << c.what;
    for (const RunResult* result : {&on_pipe, &on_tty}) {
      EXPECT_EQ(result->err.find("key-123"), std::string::npos) << c.what;
      EXPECT_EQ(result->err.find("s3cr3t"), std::string::npos) << c.what;
    }
  }
};

TEST_F(TerminalHints, AfterTheKeyWasRefused) {
  printer_.set_default_reply(Reply::text(401, "401: Unauthorized"));
  const std::string config = dir_.write_config("key-123", printer_.address());
  const std::string file = dir_.write_file("part.bgcode", "GCDE");
  const std::string refused =
      "refused the API key (401 Unauthorized): check "
      "api_key in " +
      config;
  check({"info", printer_.address(), {"info"}, {refused}});
  check({"load",
         printer_.address(),
         {"load", file, "--print-immediately"},
         {refused,
          "did not store the file (401 Unauthorized): the name "
          "written to standard output"}});
  check({"print",
         printer_.address(),
         {"print", kFileId},
         {refused, "did not start the print (401 Unauthorized)"}});
  // A Digest challenge, which the key cannot answer.
  Reply digest = Reply::text(401, "Unauthorized");
  digest.headers = {"WWW-Authenticate: Digest realm=\"Printer API\", nonce=x"};
  printer_.on("GET", "/api/printer", digest);
  check({"a Digest challenge",
         printer_.address(),
         {"info"},
         {"asks for HTTP Digest authentication (401 Unauthorized)"}});
}

// The replies that the printer's API documents, from a printer that answers
// as it does.
TEST_F(TerminalHints, AfterWhatThePrinterAnswered) {
  const std::string file = dir_.write_file("part.bgcode", "GCDE");
  printer_.on("PUT", "*",
              Reply::text(409, "File already exists", "text/plain"));
  printer_.on("POST", "*", Reply::text(409, "Printer is busy", "text/plain"));
  printer_.on("GET", "/api/printer", Reply::text(404, "Not found"));
  check({"info at 404",
         printer_.address(),
         {"info"},
         {"answered 404 Not Found to /api/printer",
          "does not serve the printer's API there"}});
  check({"an upload refused",
         printer_.address(),
         {"load", file},
         {"did not store the file (409 Conflict)",
          "this 409 is not about the name"}});
  check({"a print refused while one runs",
         printer_.address(),
         {"print", kFileId},
         {"did not start the print (409 Conflict): a print job is already "
          "running"}});
  printer_.on("PUT", "*", Reply::text(404, "Storage not found", "text/plain"));
  check({"no USB drive",
         printer_.address(),
         {"load", file},
         {"did not store the file (404 Not Found)", "no USB storage"}});
  // A status report of another shape, and a firmware without the storage API.
  printer_.on(
      "GET", "/api/printer",
      Reply::text(200, R"({"telemetry":{"temp_bed":60,"temp_nozzle":215},)"
                       R"("state":{"text":"Idle"}})"));
  check({"a report of another shape",
         printer_.address(),
         {"info"},
         {"telemetry.temp_bed where vandrel reads temp-bed"}});
  printer_.on("GET", "/api/printer",
              Reply::text(200, std::string(kIdleStatus)));
  printer_.on("GET", "/api/v1/storage", Reply::text(404, "Not found"));
  check({"no storage API",
         printer_.address(),
         {"info"},
         {"answers its status, but not the storage API (404 Not Found to "
          "/api/v1/storage)"}});
  printer_.on(
      "GET", "/api/v1/storage",
      Reply::text(200, R"({"storage_list":[{"path":"/usb/","name":"usb",)"
                       R"("available":false}]})"));
  check({"a storage that cannot take a file",
         printer_.address(),
         {"info"},
         {"storage usb (/usb/) is not available"}});
}

// Standard output on the terminal of the hints: the name stands above them.
TEST_F(TerminalHints, TheNamePrintedAbove) {
  printer_.on("PUT", "*", Reply::text(500, "500: busy"));
  const std::string config = dir_.write_config("key-123", printer_.address());
  RunOptions options = on_terminal(1000);
  options.stdout_target = StdoutTarget::kTerminal;
  const RunResult result = run_vandrel(
      {"-p", config, "load", dir_.write_file("part.bgcode", "GCDE")}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("500: busy\nLoaded as UUID:\n"), std::string::npos)
      << result.err;
  EXPECT_TRUE(result.err.ends_with(
      "\nhint: the printer did not store the file (500 Internal Server "
      "Error): the name printed above is not on the printer\n"))
      << result.err;
}

TEST_F(TerminalHints, WrappedToTheTerminalsWidth) {
  printer_.set_default_reply(Reply::text(401, "401: Unauthorized"));
  const std::string config = dir_.write_config("key-123", printer_.address());
  const RunResult result = run_vandrel({"-p", config, "info"}, on_terminal(40));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      result.err.ends_with("\nhint: the printer refused the API key\n"
                           "      (401 Unauthorized): check api_key\n"
                           "      in\n"
                           "      " +
                           config + "\n"))
      << result.err;
  const RunResult piped = run_vandrel({"-p", config, "info"});
  EXPECT_EQ(piped.err.find("hint:"), std::string::npos) << piped.err;
}

TEST_F(TerminalHints, AfterAFileStoredButNotPrinted) {
  const std::string file = dir_.write_file("part.bgcode", "GCDE G28\n");
  printer_.on("PUT", "*", Reply::text(201, ""));
  printer_.on("POST", "*", Reply::text(409, "Printer is busy"));
  check({"print refused after the upload",
         printer_.address(),
         {"load", file, "--print-immediately"},
         {"the file is stored, but the printer did not start printing it (409 "
          "Conflict)"}});
}

TEST_F(TerminalHints, AfterTheConnectionFailed) {
  const std::string nobody = "127.0.0.1:" + std::to_string(unused_port());
  const std::string config = dir_.write_config("key-123", nobody);
  check({"refused",
         nobody,
         {"info"},
         {"nothing listens at " + nobody + ": check ip_addr in " + config}});
  check({"not resolved",
         "printer.invalid:8080",
         {"print", kFileId},
         {"the name printer.invalid does not resolve: check ip_addr in " +
          config},
         true});
  check({"no route", "127.0.0.1:9", {"info"}, {"no route to 127.0.0.1"}, true});
  HintCase local{"a .local name",
                 "printer.local:80",
                 {"info"},
                 {"printer.local does not resolve: names ending in .local are "
                  "answered by multicast DNS"}};
  local.no_names = true;
  check(local);
  HintCase failing{"a name server that answers with a failure",
                   "printer.test:80",
                   {"info"},
                   {"the name server failed to look up printer.test"}};
  failing.env = {{"LD_PRELOAD", VANDREL_FAILING_NAME_SERVER},
                 {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  check(failing);
}

// Through a proxy the failure or the error page may be the proxy's: the
// hint names it, masked, and how to reach the printer without it.
TEST_F(TerminalHints, AfterAProxyOnTheWay) {
  const std::string printer = "127.0.0.1:" + std::to_string(unused_port());
  const std::string nowhere = "127.0.0.1:" + std::to_string(unused_port());
  HintCase silent{
      "a proxy that does not listen",
      printer,
      {"info"},
      {"the proxy http://bob:***@" + nowhere + " that http_proxy names"}};
  silent.env = {{"http_proxy", "http://bob:s3cr3t@" + nowhere}};
  check(silent);
  FakePrinter proxy;
  Reply unable = Reply::text(500, "no route to the host");
  unable.reason = "Unable to connect";
  proxy.set_default_reply(unable);
  HintCase error_page{
      "a proxy's error page",
      printer,
      {"info"},
      {"the proxy http://bob:***@" + proxy.address() + " that http_proxy names",
       "the proxy, or the printer behind it, answered 500 "
       "Unable to connect"}};
  error_page.env = {{"http_proxy", "http://bob:s3cr3t@" + proxy.address()}};
  check(error_page);
  EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(TerminalHints, AfterARedirect) {
  const std::string nobody = "127.0.0.1:" + std::to_string(unused_port());
  printer_.on("GET", "/api/printer",
              Reply::redirect(307, "http://" + nobody + "/api/printer"));
  check({"to a closed port",
         printer_.address(),
         {"info"},
         {"redirected /api/printer to http://" + nobody +
          "/api/printer, and nothing listens at " + nobody}});
  const std::string path(kPath);
  const std::string unknown = "http://printer.invalid:8080" + path;
  printer_.on("POST", path, Reply::redirect(308, unknown));
  HintCase not_resolved{"to a name that does not resolve",
                        printer_.address(),
                        {"print", kFileId},
                        {"redirected " + path + " to " + unknown +
                         ", and the name printer.invalid does not resolve"}};
  not_resolved.no_names = true;
  check(not_resolved);
  // The key is not sent to another origin, so its 401 is not about the key.
  FakePrinter elsewhere;
  elsewhere.set_default_reply(Reply::text(401, "401: Unauthorized"));
  printer_.on("GET", "/api/printer",
              Reply::redirect(302, elsewhere.url("/api/printer")));
  check({"to a 401 elsewhere",
         printer_.address(),
         {"info"},
         {"redirected /api/printer to " + elsewhere.url("/api/printer") +
          ", which refused it (401 Unauthorized)"}});
  const std::vector<ReceivedRequest> there = elsewhere.requests();
  EXPECT_EQ(there.size(), 2u);
  for (const ReceivedRequest& request : there)
    EXPECT_FALSE(request.header("X-Api-Key")) << request.request_line;
}

// Addresses that form no request, or only a wrong one: nothing reaches the
// printer, and no name server is asked.
TEST_F(TerminalHints, AfterAnAddressMistake) {
  const std::string address = printer_.address();
  const std::string port = address.substr(address.rfind(':') + 1);
  printer_.on("GET", "//api/printer", Reply::text(404, "Not found"));
  check({"a scheme",
         "http://" + address,
         {"info"},
         {"takes no scheme (vandrel adds http://): write ip_addr = \"" +
          address + "\""}});
  check({"a scheme that no printer speaks, and a password",
         "FTP://user:s3cr3t@" + address,
         {"load", dir_.write_file("part.bgcode", "GCDE")},
         {"write ip_addr = \"user:***@" + address + "\""}});
  check({"empty", "", {"info"}, {"ip_addr is empty"}});
  // A password with "/" ends the host at "user" and gives no valid port:
  // nothing to say, and nothing of the password.
  check({"a password with a slash", "user:pa/s3cr3t@" + address, {"info"}, {}});
  // The 404 names the path as it went out, after the one in ip_addr.
  check({"a path",
         address + "/",
         {"info"},
         {"holds a path (\"/\"): it takes a host and an optional port only, "
          "such as \"" +
              address + "\"",
          "answered 404 Not Found to //api/printer"}});
  // A user name with "/": the host is "us", the rest taken for a path.
  check({"a user name with a slash",
         "us/er:s3cr3t@" + address,
         {"info"},
         {"holds a path (\"/er:***@" + address + "\")"},
         true});
  check({"a space after",
         address + " ",
         {"print", kFileId},
         {"ends with a space, which no address holds: write ip_addr = \"" +
          address + "\""}});
  check({"a port that is no number",
         "127.0.0.1:http",
         {"info"},
         {"(\"http\" in \"127.0.0.1:http\") is not a number"}});
  check({"two colons before the port",
         "127.0.0.1::" + port,
         {"info"},
         {"write ip_addr = \"127.0.0.1:" + port + "\""}});
  check({"IPv6 without brackets", "::1:8080", {"info"}, {"\"[::1]:8080\""}});
  check({"a zone index", "fe80::1%lo", {"info"}, {"zone index (\"%lo\")"}});
  EXPECT_EQ(printer_.requests().size(), 2u);
}

// The configuration as written: what the hints say of it, never its key.
TEST_F(TerminalHints, AfterAConfigurationMistake) {
  const std::string address = printer_.address();
  int files = 0;
  const auto config = [&](const std::string& printer_lines) {
    const std::string path =
        dir_.write_file("printer" + std::to_string(++files) + ".toml",
                        "[printer]\nmodel = \"prusa-mk4\"\n" + printer_lines);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    return path;
  };
  check({"a key with a dash",
         "",
         {"info"},
         {"line 1, column 1: the printer table has no api_key, but has "
          "api-key on line 3"},
         false,
         config("api-key = \"key-123\"\nip_addr = \"" + address + "\"\n")});
  check({"an address without quotes",
         "",
         {"info"},
         {"write ip_addr = \"127.0.0.1\""},
         false,
         config("api_key = \"key-123\"\nip_addr = 127.0.0.1\n")});
  check({"a key without quotes",
         "",
         {"info"},
         {"line 3, column 11: the value of api_key is not in quotes: write "
          "api_key = \"…\""},
         false,
         config("api_key = key-123\nip_addr = \"" + address + "\"\n")});
  check({"a key in typographic quotes",
         "",
         {"info"},
         {"the value of api_key is in typographic quotes"},
         false,
         config("api_key = \u201ckey-123\u201d\nip_addr = \"x\"\n")});
  // A multi-line string keeps the line feed before its closing quotes.
  check({"a line feed in the key",
         "",
         {"info"},
         {"api_key holds a line feed (\\n) at its end"},
         false,
         config("api_key = \"\"\"\nkey-123\n\"\"\"\nip_addr = \"" + address +
                "\"\n")});
  const std::string other_model =
      dir_.write_file("other.toml",
                      "[printer]\nmodel = \"Prusa MK4\"\napi_key = \"k\"\n"
                      "ip_addr = \"" +
                          address + "\"\n");
  std::filesystem::permissions(other_model, std::filesystem::perms::owner_read);
  check({"another model",
         "",
         {"info"},
         {"names the model \"Prusa MK4\", and vandrel operates the model "
          "prusa-mk4 only"},
         false,
         other_model});
  // The example as shipped: its placeholder key, and an address that no
  // printer has, which is not asked on a machine without a network.
  const std::string example = dir_.write_file("example.toml", "");
  std::filesystem::copy_file(VANDREL_EXAMPLE_CONFIG, example,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(
      example,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  check({"the example copied and not filled in",
         "",
         {"info"},
         {"api_key in " + example +
              " is the example configuration's "
              "placeholder",
          "no route to 192.0.2.20"},
         true,
         example});
  EXPECT_EQ(printer_.connection_count(), 0u);
}

TEST_F(TerminalHints, AfterAFileMistake) {
  const std::string missing = dir_.path() + "/missing.toml";
  check({"no configuration",
         "",
         {"info"},
         {"no configuration file at " + missing},
         false,
         missing});
  // `-p part.bgcode load printer.toml`: the two swapped.
  const std::string print_file =
      dir_.write_file("part.bgcode", std::string("\x80\xff\0G1", 5));
  const std::string config = dir_.write_config("key-123", printer_.address());
  check({"the arguments swapped",
         "",
         {"load", config},
         {"the configuration file " + print_file + " is not UTF-8 text"},
         false,
         print_file});
  // The same, with a print file that reads as text: a TomlError.
  const std::string text_print_file =
      dir_.write_file("part.gcode", "G28\nG1 X10 Y10\n");
  check({"the arguments swapped, as text",
         "",
         {"load", config},
         {"the file to upload, " + config + ", is a configuration"},
         false,
         text_print_file});
  check({"a print file given to -p",
         "",
         {"info"},
         {"the configuration file " + text_print_file +
          " is named as a print file"},
         false,
         text_print_file});
  const std::string no_upload = dir_.path() + "/nothing.bgcode";
  check({"no file to upload",
         printer_.address(),
         {"load", no_upload},
         {"no file to upload at " + no_upload}});
  check({"load -", printer_.address(), {"load", "-"}, {"/dev/stdin"}});
  check({"a folder to upload",
         printer_.address(),
         {"load", dir_.path()},
         {"the file to upload, " + dir_.path()}});
  EXPECT_EQ(printer_.connection_count(), 0u);
}

// What load sent and where its name went.
TEST_F(TerminalHints, AfterWhatLoadSent) {
  printer_.on("PUT", "*", Reply::text(201, ""));
  const std::string config = dir_.write_config("key-123", printer_.address());
  check({"load of the configuration",
         printer_.address(),
         {"load", config},
         {"the file uploaded, " + config +
          ", is a configuration, and the printer now stores it with its API "
          "key"},
         false,
         config});
  // A file larger than a configuration may be is not looked at for a key;
  // that it is no print file is told all the same.
  const std::string large =
      dir_.write_file("large.toml",
                      "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"k\"\n"
                      "ip_addr = \"x\"\n# " +
                          std::string(1 << 20, 'x') + "\n");
  check({"load of a large configuration",
         printer_.address(),
         {"load", large},
         {large + " is not binary G-code (it does not begin with GCDE), and "
                  "the printer stores it as <uuid>.bgcode"},
         false,
         config});
  check({"standard output full",
         printer_.address(),
         {"load", dir_.write_file("part.bgcode", "GCDE")},
         {"standard output could not take the name that the file is stored "
          "under: it is <uuid>"},
         false,
         config,
         false,
         {},
         StdoutTarget::kFull});
}

TEST_F(TerminalHints, AfterAConfigurationThatOthersCanRead) {
  printer_.on("GET", "/api/printer",
              Reply::text(200, std::string(kIdleStatus)));
  printer_.on("GET", "/api/v1/storage",
              Reply::text(200, std::string(kUsbStorage)));
  const std::string config = dir_.write_config("key-123", printer_.address());
  std::filesystem::permissions(
      config,
      std::filesystem::perms::group_read | std::filesystem::perms::others_read,
      std::filesystem::perm_options::add);
  check({"mode 644",
         printer_.address(),
         {"info"},
         {"(mode 644): chmod 600 " + config},
         false,
         config});
  // A path with a line feed in $'...', where the shell reads the escape.
  const std::string odd = dir_.path() + "/a\nb.toml";
  std::filesystem::copy_file(config, odd);
  check({"a path with a control character",
         printer_.address(),
         {"info"},
         {"chmod 600 $'" + dir_.path() + "/a\\x0ab.toml'"},
         false,
         odd});
}

TEST_F(TerminalHints, ThePrintersReasonEscapedAndCut) {
  Reply refused = Reply::text(500, "500: busy");
  refused.reason = "Busy\xe2\x80\xae\x9b" + std::string(31, 'x') +
                   "\xc3\xa9\xe2\x80\xa8\x1b]52;c;ZWNobw==\x07";
  printer_.on("POST", "*", refused);
  check({"a print refused",
         printer_.address(),
         {"print", kFileId},
         {"did not start the print (500 Busy\\u{202e}\\x9b" +
          std::string(31, 'x') + ")"}});
}

// Standard output on a terminal shows the printer's control characters
// escaped; to a pipe it goes byte for byte.
TEST_F(TerminalRun, StandardOutputEscapedOnATerminalOnly) {
  const std::string reply =
      "stored\x1b]52;c;ZWNobw==\x07\x1b]0;title\x07\x1b[2J\r\n"
      "\tnext\xc2\x9b"
      "1m\xe2\x80\xae\n";
  printer_.on("POST", "*", Reply::text(200, reply));
  std::string status(kIdleStatus);
  status.replace(status.find("Operational"), 11, "Op\\u001b[2Jerational");
  printer_.on("GET", "/api/printer", Reply::text(200, status));
  printer_.on("GET", "/api/v1/storage",
              Reply::text(200, std::string(kUsbStorage)));
  const std::string config = dir_.write_config("key-123", printer_.address());
  RunOptions terminal;
  terminal.stdout_target = StdoutTarget::kTerminal;

  const RunResult piped = run_vandrel({"-p", config, "print", kFileId});
  const RunResult shown =
      run_vandrel({"-p", config, "print", kFileId}, terminal);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, reply + "\n");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out,
            "stored\\x1b]52;c;ZWNobw==\\x07\\x1b]0;title\\x07\\x1b[2J\\r\n"
            "\tnext\\u{9b}1m\\u{202e}\n\n");

  const RunResult info_piped = run_vandrel({"-p", config, "info"});
  const RunResult info_shown = run_vandrel({"-p", config, "info"}, terminal);
  EXPECT_NE(info_piped.out.find("Op\x1b[2Jerational"), std::string::npos)
      << info_piped.out;
  std::string escaped = info_piped.out;
  escaped.replace(escaped.find("\x1b"), 1, "\\x1b");
  EXPECT_EQ(info_shown.out, escaped);
  EXPECT_EQ(info_shown.status, 0);
}

class TerminalWaitLine : public TerminalRun {};

TEST_F(TerminalWaitLine, SaysWhatARequestWaitsForUntilTheReplyComes) {
  // Long enough for three lines with a second to spare: the first after a
  // second, then one each half second.
  Reply late = Reply::text(200, std::string(kIdleStatus));
  late.delay = milliseconds(3000);
  printer_.on("GET", "/api/printer", late);
  printer_.on("GET", "/api/v1/storage",
              Reply::text(200, std::string(kUsbStorage)));
  const std::string config = dir_.write_config("key-123", printer_.address());

  const RunResult on_pipe = run_vandrel({"-p", config, "info"});
  EXPECT_EQ(on_pipe.err, "");
  const RunResult on_tty = run_vandrel({"-p", config, "info"}, on_terminal());
  EXPECT_EQ(on_tty.status, 0);
  EXPECT_EQ(on_tty.out, on_pipe.out);
  const std::vector<std::string> lines = drawn_lines(on_tty.err);
  // Drawn after a second of waiting, and at least twice a second after.
  ASSERT_GE(lines.size(), 3u) << on_tty.err;
  EXPECT_EQ(lines.front(), "waiting for the printer's reply (29 s left)");
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with("waiting for the printer's reply (2")) << line;
  // Erased when the reply came, before the report was written.
  EXPECT_TRUE(on_tty.err.ends_with(kErase)) << on_tty.err;
}

TEST_F(TerminalWaitLine, NoEscapesWithoutATermThatTakesThem) {
  // Well past the second after which a line would be drawn.
  Reply late = Reply::text(201, "ok");
  late.delay = milliseconds(2500);
  printer_.set_default_reply(late);
  const std::string config = dir_.write_config("key-123", printer_.address());
  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    const RunResult result =
        run_vandrel({"-p", config, "print", kFileId}, on_terminal(80, term));
    EXPECT_EQ(result.out, "ok\n");
    EXPECT_EQ(result.err, "") << (term ? term : "(TERM unset)");
    EXPECT_EQ(result.status, 0);
  }
}

// Keeps SIGQUIT, whose default action dumps core, from leaving core files
// of the programs that a test ends by it.
class NoCoreFiles {
 public:
  NoCoreFiles() {
    ::getrlimit(RLIMIT_CORE, &before_);
    rlimit none = before_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &none);
  }
  NoCoreFiles(const NoCoreFiles&) = delete;
  NoCoreFiles& operator=(const NoCoreFiles&) = delete;
  ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &before_); }

 private:
  rlimit before_{};
};

TEST_F(TerminalWaitLine, ConnectingAndErasedBySignals) {
  const SilentListener silent;
  const std::string config = dir_.write_config("key-123", silent.address());
  const NoCoreFiles no_core_files;
  // Ctrl-C, a kill, the terminal's window closed, Ctrl-\.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    RunOptions options = on_terminal();
    const RunResult result = run_vandrel({"-p", config, "print", kFileId},
                                         options, {"\x1b[K", signal_number});
    EXPECT_EQ(result.status, 128 + signal_number) << signal_number;
    const std::vector<std::string> lines = drawn_lines(result.err);
    EXPECT_FALSE(lines.empty()) << signal_number;
    for (const std::string& line : lines)
      EXPECT_EQ(line, "connecting to " + silent.address() + " (29 s left)");
    // The signal's handler erased the line before the signal ended the
    // process, which the status shows: not the connect time-out.
    EXPECT_TRUE(result.err.ends_with(kErase))
        << signal_number << ": " << result.err;
  }
}

// While a name is looked up the line says so, the upload's line too; a name
// server that does not answer gets a hint of its own, and with a pipe
// nothing is added to the error line. A name that does not exist:
// TerminalHints.WhereTheConnectionFailed.
TEST_F(TerminalWaitLine, LooksUpANameAndTellsANameServerThatDidNotAnswer) {
  const std::string config = dir_.write_config("key-123", "printer.test:8080");
  RunOptions pipe;
  pipe.env = {{"LD_PRELOAD", VANDREL_SILENT_NAME_SERVER},
              {"RES_OPTIONS", "timeout:1"},
              {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  // Wide enough that the hint does not wrap.
  RunOptions terminal = on_terminal(1000);
  terminal.env.insert(terminal.env.end(), pipe.env.begin(), pipe.env.end());
  const std::string error =
      "Error: HttpError(error sending request for "
      "http://printer.test:8080/api/printer: Could not resolve host: "
      "printer.test)\n";
  const RunResult on_pipe = run_vandrel({"-p", config, "info"}, pipe);
  EXPECT_EQ(on_pipe.status, 1);
  EXPECT_EQ(on_pipe.out, "");
  EXPECT_EQ(on_pipe.err, error);
  const RunResult on_tty = run_vandrel({"-p", config, "info"}, terminal);
  EXPECT_EQ(on_tty.status, 1);
  EXPECT_EQ(on_tty.out, "");
  const std::vector<std::string> lines = drawn_lines(on_tty.err);
  EXPECT_FALSE(lines.empty()) << on_tty.err;
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with("looking up printer.test (2")) << line;
  EXPECT_EQ(after_the_line(on_tty.err),
            error +
                "hint: no name server answered for printer.test: check this "
                "machine's network and name servers, or give the printer's "
                "IP address in " +
                config + "\n");

  const RunResult upload = run_vandrel(
      {"-p", config, "load", dir_.write_file("part.bgcode", "G28\n")},
      terminal);
  EXPECT_EQ(upload.status, 1);
  const std::vector<std::string> upload_lines = drawn_lines(upload.err);
  EXPECT_FALSE(upload_lines.empty()) << upload.err;
  for (const std::string& line : upload_lines)
    EXPECT_TRUE(line.starts_with("looking up printer.test (")) << line;
}

class TerminalProgressLine : public TerminalRun {
 protected:
  // Runs `load` of `size` bytes to `printer`, sent `signal` if given.
  RunResult load(const SlowLinkPrinter& printer, std::size_t size,
                 const RunOptions& options,
                 const std::optional<SignalWhen>& signal = std::nullopt) {
    const std::string config = dir_.write_config("key-123", printer.address());
    const std::string file =
        dir_.write_file("part.bgcode", "GCDE" + std::string(size - 4, 'G'));
    const std::vector<std::string> args = {"-p", config, "load", file};
    return signal ? run_vandrel(args, options, *signal)
                  : run_vandrel(args, options);
  }
};

TEST_F(TerminalProgressLine,
       WarnsOnceAFullRateWindowShowsTheUploadCannotFinish) {
  // 6 MiB at 64 KiB/s take a minute and a half: too slow for the 60 s bound.
  for (const unsigned short columns : {std::uint16_t{80}, std::uint16_t{40}}) {
    SlowLinkOptions link;
    link.bytes_per_second = 64 * 1024;
    const SlowLinkPrinter printer(link);
    const RunResult result = load(printer, 6 << 20, on_terminal(columns),
                                  SignalWhen{"; too slow", SIGINT});
    EXPECT_EQ(result.status, 130) << result.err;
    // Not before the rate has a window of five seconds to go by.
    EXPECT_GE(result.elapsed, seconds(5)) << result.err;
    EXPECT_TRUE(result.err.ends_with(kErase)) << result.err;
    const std::vector<std::string> lines = drawn_lines(result.err);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      EXPECT_LT(line.size(), columns) << line;
      // What the printer took: a few of the first seconds at 64 KiB/s, not
      // the megabytes that the system took from vandrel at once.
      EXPECT_LE(leading_percent(line), 12) << line;
    }
    // The warning follows the rest, which keeps its label, rate and time to
    // go.
    const std::string& warned = lines.back();
    EXPECT_EQ(warned.starts_with("Uploading "), columns == 80) << warned;
    EXPECT_NE(warned.find(" KiB/s, "), std::string::npos) << warned;
    EXPECT_NE(warned.find(" to go; too slow"), std::string::npos) << warned;
  }
}

TEST_F(TerminalProgressLine, CountsUntilThePrinterHasTakenTheLastByte) {
  // The system takes the whole file at once; the printer takes it only after
  // a while, and answers after another.
  SlowLinkOptions link;
  link.bytes_per_second = 256 * 1024;
  link.hold_before_body = milliseconds(3000);
  link.reply_delay = milliseconds(2500);
  const SlowLinkPrinter printer(link);
  const RunResult result = load(printer, 12 * 1024, on_terminal());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("stored\nLoaded as UUID:\n"))
      << result.out;
  const std::vector<std::string> lines = drawn_lines(result.err);
  const auto said = [&lines](std::string_view text) {
    return std::count_if(lines.begin(), lines.end(), [text](const auto& line) {
      return line.find(text) != std::string::npos;
    });
  };
  // While the printer holds back, the line still counts what it took.
  EXPECT_GE(said(" KiB), "), 2) << result.err;
  // A line drawn before the first rate is known (a slow run, under valgrind
  // say) ends with the count alone.
  for (const std::string& line : lines) {
    if (!line.starts_with("Uploading ")) continue;
    EXPECT_TRUE(line.ends_with(" of 12.0 KiB)") ||
                (line.find(" of 12.0 KiB), ") != std::string::npos &&
                 (line.ends_with(" B/s, stalled") || line.ends_with(" to go"))))
        << line;
  }
  EXPECT_GE(said("Uploaded 12.0 KiB; waiting for the printer's reply (5"), 2)
      << result.err;
  // The one phase follows the other, and the line goes when the reply comes.
  const std::string text(result.err);
  EXPECT_LT(text.find("Uploading "), text.find("printer's reply"));
  EXPECT_TRUE(result.err.ends_with(kErase)) << result.err;
  EXPECT_EQ(printer.body_bytes_read(), 12u * 1024);
}

// Ctrl-Z during an upload, then fg: the line is erased before the process
// stops (by SIGTSTP, as its default action stops it), drawn again as it was
// when the process goes on, and the upload completes.
TEST_F(TerminalProgressLine, ErasedWhileStoppedAndDrawnAgainOnContinue) {
  SlowLinkOptions link;
  link.bytes_per_second = 128 * 1024;
  const SlowLinkPrinter printer(link);
  const RunResult result = load(printer, 384 * 1024, on_terminal(),
                                SignalWhen{"Uploading ", SIGTSTP});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("stored\nLoaded as UUID:\n"))
      << result.out;
  EXPECT_EQ(printer.body_bytes_read(), 384u * 1024);
  // valgrind does not stop a program on SIGTSTP's default action.
  if (result.wrapped) return;
  EXPECT_EQ(result.stop_signal, SIGTSTP) << result.err;
  const std::string before = result.err.substr(0, result.err_when_stopped);
  const std::string after = result.err.substr(result.err_when_stopped);
  EXPECT_TRUE(before.ends_with(kErase)) << before;
  const std::vector<std::string> lines = drawn_lines(before);
  ASSERT_FALSE(lines.empty()) << before;
  EXPECT_TRUE(lines.back().starts_with("Uploading ")) << lines.back();
  EXPECT_TRUE(after.starts_with("\r" + lines.back() + "\x1b[K")) << after;
  EXPECT_TRUE(after.ends_with(kErase)) << after;
}

TEST_F(TerminalProgressLine,
       NothingWhereStandardErrorIsNoTerminalThatTakesEscapes) {
  SlowLinkOptions link;
  link.hold_before_body = milliseconds(1500);
  const SlowLinkPrinter printer(link);
  for (const RunOptions& options : {RunOptions{}, on_terminal(80, "dumb")}) {
    const RunResult result = load(printer, 64 * 1024, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("stored\nLoaded as UUID:\n"));
    EXPECT_EQ(result.err, "");
  }
}

// The hint after each time-out, which only the real bounds give.
class TerminalTimeoutSlow : public TerminalRun {
 protected:
  void expect_hint(const std::string& address,
                   const std::vector<std::string>& command,
                   const std::string& hint) {
    std::vector<std::string> args = {"-p", dir_.write_config("k", address)};
    args.insert(args.end(), command.begin(), command.end());
    // Wide enough that the hint does not wrap.
    RunOptions options = on_terminal(1000);
    options.timeout = seconds(90);
    const RunResult result = run_vandrel(args, options);
    EXPECT_EQ(result.status, 1);
    const std::string report = after_the_line(result.err);
    EXPECT_TRUE(report.starts_with("Error: HttpError(")) << report;
    EXPECT_TRUE(report.ends_with("\n" + hint + "\n")) << report;
  }
};

TEST_F(TerminalTimeoutSlow, NoAnswerWhileConnecting) {
  const SilentListener silent;
  expect_hint(silent.address(), {"info"},
              "hint: no answer from " + silent.address() +
                  " within 30 s while connecting: check that the printer is "
                  "on and on this network");
}

TEST_F(TerminalTimeoutSlow, ConnectedButNoReply) {
  printer_.set_default_reply(Reply::never_answer());
  expect_hint(printer_.address(), {"info"},
              "hint: connected to " + printer_.address() +
                  ", but no reply came within 30 s: the printer may be busy; "
                  "try again");
}

TEST_F(TerminalTimeoutSlow, UploadNotAnsweredWithinItsBound) {
  printer_.set_default_reply(Reply::never_answer());
  expect_hint(printer_.address(),
              {"load", dir_.write_file("part.bgcode", "G28\n")},
              "hint: connected to " + printer_.address() +
                  ", but the upload was not taken and answered within 60 s: "
                  "the link is too slow for a file this large, or the printer "
                  "is busy");
}

TEST_F(TerminalTimeoutSlow, UploadTooLargeForTheLinkGetsTheRate) {
  // 2 MiB at 16 KiB/s would take two minutes.
  SlowLinkOptions link;
  link.bytes_per_second = 16 * 1024;
  link.lifetime = seconds(90);
  const SlowLinkPrinter printer(link);
  const std::string config = dir_.write_config("k", printer.address());
  const std::string file =
      dir_.write_file("part.bgcode", std::string(2 << 20, 'G'));
  // Wide enough that the hint does not wrap.
  RunOptions options = on_terminal(1000);
  options.timeout = seconds(90);
  const RunResult result = run_vandrel({"-p", config, "load", file}, options);
  EXPECT_EQ(result.status, 1);
  const std::string report = after_the_line(result.err);
  const std::string start = "\nhint: connected to " + printer.address() +
                            ", but the upload was not taken and answered "
                            "within 60 s: the printer took it at ";
  const std::size_t hint = report.find(start);
  ASSERT_NE(hint, std::string::npos) << report;
  // "the printer took it at 15.9 KiB/s, at which a file of at most 954.1 KiB
  // fits within 60 s": the rate near the link's, and what fits at it.
  char rate_unit[8] = {};
  char size_unit[8] = {};
  double rate = 0;
  double fits = 0;
  ASSERT_EQ(std::sscanf(report.c_str() + hint + start.size(),
                        "%lf %7[KiB]/s, at which a file of at most %lf %7[KiB] "
                        "fits within 60 s\n",
                        &rate, rate_unit, &fits, size_unit),
            4)
      << report;
  EXPECT_STREQ(rate_unit, "KiB");
  EXPECT_STREQ(size_unit, "KiB");
  EXPECT_GT(rate, 8);
  EXPECT_LT(rate, 24);
  EXPECT_NEAR(fits, rate * 60, 0.05 * 60 + 0.05);  // the rate is rounded
  EXPECT_TRUE(report.ends_with(" fits within 60 s\n")) << report;
}

TEST_F(TerminalTimeoutSlow, ReplyBodyStalled) {
  Reply stalled = Reply::text(200, "{\"telemetry\":");
  stalled.content_length = 100;
  stalled.ending = Reply::Ending::kHold;
  printer_.set_default_reply(stalled);
  expect_hint(printer_.address(), {"info"},
              "hint: the printer's reply began, but did not end within 30 s");
}

}  // namespace
}  // namespace vandrel::testing
