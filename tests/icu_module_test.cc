// vandrel end to end without a loadable ICU module: a run whose host is ASCII
// and whose replies need no legacy encoding never opens it, and a run that
// needs it fails with an HttpError instead of crashing, before anything is
// sent for a host that needs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

class IcuModuleTest : public ::testing::Test {
 protected:
  // The modules that cannot serve: no such file, a file that is no shared
  // object, and a shared object without the module's entry point.
  std::vector<std::string> unusable_modules() const {
    return {dir_.path() + "/missing/libvandrel-icu.so",
            dir_.write_file("not-elf.so", "not a shared object\n"),
            VANDREL_GETRANDOM_FAILS};
  }

  static RunOptions with_module(const std::string& module) {
    RunOptions options;
    options.env.emplace_back("VANDREL_ICU_MODULE", module);
    return options;
  }

  RunResult print(const std::string& ip_addr, const std::string& module) {
    return run_vandrel(
        {"-p", dir_.write_config("key", ip_addr), "print", kFileId},
        with_module(module));
  }

  TempDir dir_;
  FakePrinter printer_;
};

// Fullwidth digits and dots, which UTS #46 maps to the loopback address: the
// host goes through the module of the build tree and reaches the printer.
TEST_F(IcuModuleTest, NonAsciiHostGoesThroughTheModule) {
  printer_.on("POST", kPath, Reply::text(200, "OK"));
  const std::string port =
      printer_.address().substr(printer_.address().rfind(':'));
  const RunResult result =
      run_vandrel({"-p",
                   dir_.write_config("key",
                                     "\uff11\uff12\uff17\uff0e\uff10\u3002"
                                     "\uff10\uff0e\uff11" +
                                         port),
                   "print", kFileId});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "OK\n");
  ASSERT_EQ(printer_.requests().size(), 1u);
  EXPECT_EQ(printer_.requests()[0].header("host"), printer_.address());
}

TEST_F(IcuModuleTest, AsciiHostAndUtf8RepliesNeedNoModule) {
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
  };
  for (const std::string& module : unusable_modules()) {
    for (const auto& c : cases) {
      printer_.on("POST", kPath, Reply::text(200, c.body, c.content_type));
      const RunResult result = print(printer_.address(), module);
      EXPECT_EQ(result.status, 0) << module << ": " << result.err;
      EXPECT_EQ(result.out, c.out) << module << ", " << c.content_type;
      EXPECT_EQ(result.err, "") << module << ", " << c.content_type;
    }
  }
}

TEST_F(IcuModuleTest, WhatNeedsTheModuleFailsCleanly) {
  const std::string loader_reason = "the ICU module could not be loaded: ";
  for (const std::string& module : unusable_modules()) {
    SCOPED_TRACE(module);
    // A host that is not ASCII: nothing is sent.
    const RunResult host = print("b\u00fccher.example:1", module);
    EXPECT_EQ(host.status, 1);
    EXPECT_EQ(host.out, "");
    EXPECT_TRUE(host.err.starts_with(
        "Error: HttpError(error building request: the printer's address does "
        "not form a URL (" +
        loader_reason))
        << host.err;
    EXPECT_NE(host.err.find(module), std::string::npos) << host.err;
    EXPECT_TRUE(host.err.ends_with("))\n")) << host.err;

    // A reply in a legacy encoding whose tables come from ICU.
    printer_.on("POST", kPath,
                Reply::text(200, "\x82\xa0", "text/plain; charset=shift_jis"));
    const std::size_t sent_before = printer_.requests().size();
    const RunResult reply = print(printer_.address(), module);
    EXPECT_EQ(printer_.requests().size(), sent_before + 1);
    EXPECT_EQ(reply.status, 1);
    EXPECT_EQ(reply.out, "");
    EXPECT_TRUE(reply.err.starts_with("Error: HttpError(")) << reply.err;
    EXPECT_NE(reply.err.find("the reply's charset cannot be decoded: " +
                             loader_reason),
              std::string::npos)
        << reply.err;
    EXPECT_NE(reply.err.find(module), std::string::npos) << reply.err;
  }
}

}  // namespace
}  // namespace vandrel::testing
