// vandrel end to end with and without a loadable ICU module: the build tree's
// vandrel finds the module beside itself; a run whose host is ASCII and whose
// replies need no legacy tables never opens it; and a run that needs it and
// cannot have it fails with an HttpError that says which (missing, or there
// but unusable, and where it was looked for), before anything is sent for a
// host that needs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

// Fullwidth digits and dots, which UTS #46 maps to 127.0.0.1.
const std::string kFullwidthLoopback =
    "\uff11\uff12\uff17\uff0e\uff10\u3002\uff10\uff0e\uff11";

// A reply in Shift_JIS that needs its table: HIRAGANA LETTER A.
const std::string kShiftJisBody = "\x82\xa0";
const std::string kShiftJisType = "text/plain; charset=shift_jis";

// How the error line of a print to a host that is not ASCII begins when the
// module cannot be had.
const std::string kHostNeedsIcu =
    "Error: HttpError(error building request: the printer's host is not "
    "ASCII, which needs ICU, and ";

class IcuModuleTest : public ::testing::Test {
 protected:
  static RunOptions with_module(const std::string& module) {
    RunOptions options;
    options.env.emplace_back("VANDREL_ICU_MODULE", module);
    return options;
  }

  // Options for a run that finds the module by itself.
  static RunOptions without_the_variable() {
    RunOptions options;
    options.unset_env = {"VANDREL_ICU_MODULE"};
    return options;
  }

  // A print to `ip_addr`, by the vandrel at `binary` (nullptr: the build's)
  // and started by `launcher` if given.
  RunResult print(const std::string& ip_addr, const RunOptions& options,
                  const char* binary = nullptr,
                  const std::vector<std::string>& launcher = {}) {
    const std::vector<std::string> args = {
        "-p", dir_.write_config("key", ip_addr), "print", kFileId};
    Command command =
        binary == nullptr ? vandrel_command(args) : vandrel_at(binary, args);
    if (!launcher.empty()) command = launched_by(launcher, command);
    return run_command(command, options);
  }

  std::string port() const {
    return printer_.address().substr(printer_.address().rfind(':'));
  }

  // The error line of a print to a host that is not ASCII, and of one whose
  // reply is in Shift_JIS, when the module is missing from `looked_at`.
  static std::string missing_for_host(const std::string& looked_at) {
    return kHostNeedsIcu + "the ICU module is missing: " + looked_at + ")\n";
  }
  std::string missing_for_reply(const std::string& looked_at) const {
    return "Error: HttpError(error reading body for http://" +
           printer_.address() + kPath +
           ": the reply's charset Shift_JIS needs ICU, and the ICU module is "
           "missing: " +
           looked_at + ")\n";
  }

  // A copy of vandrel in the test's folder, with nothing beside it.
  std::string copy_of_vandrel() const {
    const std::string copy = dir_.path() + "/bin/vandrel";
    std::filesystem::create_directory(dir_.path() + "/bin");
    std::filesystem::copy_file(vandrel_binary(), copy);
    return copy;
  }

  TempDir dir_;
  FakePrinter printer_;
};

TEST_F(IcuModuleTest, NonAsciiHostGoesThroughTheModule) {
  printer_.on("POST", kPath, Reply::text(200, "OK"));
  const RunResult result = print(kFullwidthLoopback + port(), {});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "OK\n");
  ASSERT_EQ(printer_.requests().size(), 1u);
  EXPECT_EQ(printer_.requests()[0].header("host"), printer_.address());
}

// The build tree's vandrel, run as a person runs it after building: the
// module is beside it (where the installed path holds none), also when it is
// started through a link elsewhere.
TEST_F(IcuModuleTest, TheBuildTreesVandrelFindsTheModuleBesideItself) {
  const std::string link = dir_.path() + "/vandrel-link";
  std::filesystem::create_symlink(vandrel_binary(), link);
  const RunOptions options = without_the_variable();
  for (const char* binary : {static_cast<const char*>(nullptr), link.c_str()}) {
    printer_.on("POST", kPath, Reply::text(200, "OK"));
    const RunResult host = print(kFullwidthLoopback + port(), options, binary);
    EXPECT_EQ(host.status, 0) << host.err;
    EXPECT_EQ(host.out, "OK\n");
    printer_.on("POST", kPath, Reply::text(200, kShiftJisBody, kShiftJisType));
    const RunResult reply = print(printer_.address(), options, binary);
    EXPECT_EQ(reply.status, 0) << reply.err;
    EXPECT_EQ(reply.out, "\u3042\n");
  }
}

TEST_F(IcuModuleTest, AsciiHostAndRepliesWithoutLegacyTablesNeedNoModule) {
  const struct {
    const char* content_type;
    std::string body;
    const char* out;
  } cases[] = {
      {"text/plain", "caf\xc3\xa9", "caf\xc3\xa9\n"},
      {"text/plain; charset=utf-16le", std::string("o\0k\0", 4), "ok\n"},
      // ISO-8859-16 is written out; a byte order mark outranks a label that
      // would need ICU.
      {"text/plain; charset=iso-8859-16", "\xa4", "\xe2\x82\xac\n"},
      {"text/plain; charset=shift_jis", "\xef\xbb\xbfok", "ok\n"},
      // Bytes that are all ASCII stay as they are in a legacy encoding, also
      // in ISO-2022-JP without an escape sequence.
      {"application/json; charset=windows-1251", "{\"ok\": 1}",
       "{\"ok\": 1}\n"},
      {"text/plain; charset=gb18030", "ok ~\\", "ok ~\\\n"},
      {"text/plain; charset=iso-2022-jp", "ok ~\\", "ok ~\\\n"},
  };
  const std::vector<std::string> unusable = {
      dir_.path() + "/missing/libvandrel-icu.so",
      dir_.write_file("not-elf.so", "not a shared object\n")};
  for (const std::string& module : unusable) {
    for (const auto& c : cases) {
      printer_.on("POST", kPath, Reply::text(200, c.body, c.content_type));
      const RunResult result = print(printer_.address(), with_module(module));
      EXPECT_EQ(result.status, 0) << module << ": " << result.err;
      EXPECT_EQ(result.out, c.out) << module << ", " << c.content_type;
      EXPECT_EQ(result.err, "") << module << ", " << c.content_type;
    }
  }
}

// A module that is not there is told as missing, with where it was looked
// for; one that is there and cannot be loaded, with the loader's words.
TEST_F(IcuModuleTest, WhatNeedsTheModuleFailsSayingWhy) {
  const std::string missing = dir_.path() + "/missing/libvandrel-icu.so";
  const RunResult host =
      print(kFullwidthLoopback + port(), with_module(missing));
  EXPECT_EQ(host.status, 1);
  EXPECT_EQ(host.out, "");
  EXPECT_EQ(host.err, missing_for_host("no file at " + missing));
  // On a terminal a hint follows, which names where it was looked for.
  RunOptions terminal = with_module(missing);
  terminal.terminal = Terminal{1000};
  terminal.env.emplace_back("TERM", "xterm");
  const RunResult told = print(kFullwidthLoopback + port(), terminal);
  EXPECT_TRUE(told.err.starts_with(host.err + "hint: vandrel's ICU module"))
      << told.err;
  EXPECT_NE(told.err.find("(looked for at " + missing + ")"), std::string::npos)
      << told.err;
  EXPECT_TRUE(printer_.requests().empty());

  printer_.on("POST", kPath, Reply::text(200, kShiftJisBody, kShiftJisType));
  const RunResult reply = print(printer_.address(), with_module(missing));
  EXPECT_EQ(printer_.requests().size(), 1u);
  EXPECT_EQ(reply.status, 1);
  EXPECT_EQ(reply.out, "");
  EXPECT_EQ(reply.err, missing_for_reply("no file at " + missing));

  // A file that is no shared object, and one without the module's entry
  // point; and ISO-2022-JP's escape into a table of ICU's.
  printer_.on(
      "POST", kPath,
      Reply::text(200, "\x1b$B$\"\x1b(B", "text/plain; charset=iso-2022-jp"));
  for (const std::string& module :
       {dir_.write_file("not-elf.so", "not a shared object\n"),
        std::string(VANDREL_GETRANDOM_FAILS)}) {
    SCOPED_TRACE(module);
    const std::string unusable = "the ICU module could not be loaded: ";
    const RunResult bad_host =
        print(kFullwidthLoopback + port(), with_module(module));
    EXPECT_EQ(bad_host.status, 1);
    EXPECT_TRUE(bad_host.err.starts_with(kHostNeedsIcu + unusable))
        << bad_host.err;
    EXPECT_NE(bad_host.err.find(module), std::string::npos) << bad_host.err;
    const RunResult bad_reply = print(printer_.address(), with_module(module));
    EXPECT_EQ(bad_reply.status, 1);
    EXPECT_NE(bad_reply.err.find(": the reply's charset ISO-2022-JP needs ICU, "
                                 "and " +
                                 unusable),
              std::string::npos)
        << bad_reply.err;
  }
}

// A vandrel with no module beside it looks for one at the installed path and
// beside itself, and says so; with an unusable one beside it, it names that.
TEST_F(IcuModuleTest, WithoutTheVariableTheInstalledPathAndTheProgramsFolder) {
  const std::string copy = copy_of_vandrel();
  const std::string beside = dir_.path() + "/bin/libvandrel-icu.so";
  const RunOptions options = without_the_variable();
  const RunResult missing =
      print(kFullwidthLoopback + port(), options, copy.c_str());
  if (missing.status == 0) GTEST_SKIP() << "an installed module answers here";
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with(
      kHostNeedsIcu + "the ICU module is missing: no file at /"))
      << missing.err;
  EXPECT_TRUE(missing.err.ends_with(", nor at " + beside + ")\n"))
      << missing.err;

  dir_.write_file("bin/libvandrel-icu.so", "not a shared object\n");
  const RunResult unusable =
      print(kFullwidthLoopback + port(), options, copy.c_str());
  EXPECT_EQ(unusable.status, 1);
  EXPECT_NE(unusable.err.find("the ICU module could not be loaded: " + beside),
            std::string::npos)
      << unusable.err;
}

// A set-user-ID vandrel takes neither VANDREL_ICU_MODULE nor a module beside
// itself: a user who can link the program into a folder of theirs could
// otherwise have their own code run with its rights.
TEST_F(IcuModuleTest, ASetUserIdRunLooksOnlyAtTheInstalledPath) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root and setpriv (util-linux)";
  if (emulated())
    GTEST_SKIP() << "the kernel takes no set-user-ID bit of a program that "
                    "an emulator runs";
  // The user nobody passes through the folders to the copy, which is set-
  // user-ID root, and beside which lies a file that is no module.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  const std::string copy = copy_of_vandrel();
  ASSERT_EQ(chmod(copy.c_str(), 04755), 0);
  dir_.write_file("bin/libvandrel-icu.so", "not a shared object\n");
  const RunOptions options =
      with_module(dir_.write_file("named.so", "not a shared object\n"));
  const RunResult result = print(
      kFullwidthLoopback + port(), options, copy.c_str(),
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  if (result.status == 0) GTEST_SKIP() << "an installed module answers here";
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with(kHostNeedsIcu +
                                     "the ICU module is missing: no file at /"))
      << result.err;
  EXPECT_TRUE(result.err.ends_with(".so)\n")) << result.err;
  EXPECT_EQ(result.err.find(dir_.path()), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find(", nor at "), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vandrel::testing
