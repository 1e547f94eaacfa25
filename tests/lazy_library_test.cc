// libcurl and ICU are loaded on first use: a run that does not need one works
// without it, and a run that needs one that cannot be loaded fails with an
// error report. A folder on LD_LIBRARY_PATH with empty files in their place
// stands for a system where they are broken.
#include <gtest/gtest.h>

#include <string>

#include "fake_printer.h"
#include "http/curl_library.h"
#include "http/http_client.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"
#include "text/icu_library.h"

namespace vandrel::testing {
namespace {

// Runs the program with one shared library made unloadable and checks which commands still succeed
// and what the others report. `without` plants the broken file and returns the options that put
// its folder on the loader's search path; a test passes them to `run_vandrel` and then looks at
// the output and at what reached the fake printer.
class LazyLibraryTest : public ::testing::Test {
 protected:
  // Options under which `library` cannot be loaded.
  RunOptions without(const char* library) {
    // The loader finds this file by name and rejects it for having no ELF header. Files stay in
    // `broken_` for the rest of the test, so a second call with another name would leave both
    // libraries broken.
    broken_.write_file(library, "");
    RunOptions options;
    options.env = {{"LD_LIBRARY_PATH", broken_.path()}};
    return options;
  }

  TempDir dir_;
  // Kept apart from `dir_`, so the folder on the library path holds nothing but the planted files.
  TempDir broken_;
  FakePrinter printer_;
};

TEST_F(LazyLibraryTest, HelpAndUnreadableFilesNeedNoLibcurl) {
  const RunOptions options = without(kCurlLibrary);
  const RunResult help = run_vandrel({"--help"}, options);
  EXPECT_EQ(help.status, 0);
  // The reference is a second run with the libraries intact, so a change to the help text needs no
  // edit here.
  EXPECT_EQ(help.out, run_vandrel({"--help"}).out);
  EXPECT_EQ(help.err, "");

  // The missing file has to be noticed before libcurl is wanted; in the other order this would be
  // an HttpError.
  const RunResult load =
      run_vandrel({"-p", dir_.write_config("key", printer_.address()), "load",
                   dir_.path() + "/missing.bgcode"},
                  options);
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.err,
            "Error: FileError(not found: No such file or directory (os error "
            "2))\n");
  EXPECT_TRUE(printer_.requests().empty());
}

TEST_F(LazyLibraryTest, ARequestWithoutLibcurlFailsBeforeSendingAnything) {
  const RunResult result = run_vandrel(
      {"-p", dir_.write_config("key", printer_.address()), "print", kFileId},
      without(kCurlLibrary));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The full request URL is in the message, so it is put together before the library is loaded.
  // The tail, from the path to "file too short", is the dynamic loader's own wording.
  EXPECT_EQ(result.err, "Error: HttpError(error building request for " +
                            printer_.url(std::string("/api/v1/files/usb/") +
                                         kFileId + ".bgcode") +
                            ": libcurl could not be loaded: " + broken_.path() +
                            "/" + kCurlLibrary + ": file too short)\n");
  EXPECT_TRUE(printer_.requests().empty());
}

TEST_F(LazyLibraryTest, AsciiHostsAndUtf8RepliesNeedNoIcu) {
  printer_.on("POST", std::string("/api/v1/files/usb/") + kFileId + ".bgcode",
              Reply::text(200, "Printing \xc3\xa9t\xc3\xa9\n",
                          "text/plain; charset=utf-8"));
  const RunResult result = run_vandrel(
      {"-p", dir_.write_config("key", printer_.address()), "print", kFileId},
      without(kIcuLibrary));
  EXPECT_EQ(result.status, 0);
  // The body already ends in a newline and the program adds one of its own, hence two.
  EXPECT_EQ(result.out, "Printing \xc3\xa9t\xc3\xa9\n\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(LazyLibraryTest, AHostThatNeedsIcuIsNoAddressWithoutIt) {
  // The host is split into two literals because a hex escape takes in as many hex digits as
  // follow: `\xbc` directly before `cher` would be read as `\xbcc`.
  const RunResult result = run_vandrel({"-p",
                                        dir_.write_config("key",
                                                          "b\xc3\xbc"
                                                          "cher.example"),
                                        "print", kFileId},
                                       without(kIcuLibrary));
  EXPECT_EQ(result.status, 1);
  // Unlike the libcurl report, this one names neither the library nor its path; the failure shows
  // as a host that cannot be converted.
  EXPECT_EQ(result.err,
            "Error: HttpError(error building request: the printer's address "
            "does not form a URL (domain-to-ASCII))\n");
}

}  // namespace
}  // namespace vandrel::testing
