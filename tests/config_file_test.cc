// The configuration file as the user meets it: `vandrel -p FILE info` with a
// file that cannot be read, is not a configuration, or names another printer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

TEST(ConfigFileTest, AFileThatCannotBeReadIsAFileError) {
  TempDir dir;
  const std::string file = dir.write_file("file.toml", "");
  ASSERT_EQ(mkdir((dir.path() + "/folder.toml").c_str(), 0755), 0);
  const struct {
    std::string path;
    std::string err;
  } cases[] = {
      {dir.path() + "/missing.toml",
       "Error: FileError(not found: No such file or directory (os error 2))\n"},
      {dir.path() + "/folder.toml",
       "Error: FileError(is a directory: Is a directory (os error 21))\n"},
      {file + "/printer.toml",
       "Error: FileError(not a directory: Not a directory (os error 20))\n"},
      // Reading the process's own memory from address 0 fails after a
      // successful open: a read error, whoever runs the test.
      {"/proc/self/mem",
       "Error: FileError(input/output error: Input/output error (os error "
       "5))\n"},
      {dir.write_file("latin1.toml",
                      "# caf\xE9\n[printer]\nmodel = \"prusa-mk4\"\n"),
       "Error: FileError(invalid data: stream did not contain valid UTF-8)\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = run_vandrel({"-p", c.path, "info"});
    EXPECT_EQ(result.status, 1) << c.path;
    EXPECT_EQ(result.out, "") << c.path;
    EXPECT_EQ(result.err, c.err) << c.path;
  }
}

// Permission bits do not stop root, so a suite run as root runs vandrel as
// the unprivileged user nobody here, through util-linux's setpriv.
TEST(ConfigFileTest, AFileWithoutReadPermissionIsAFileError) {
  TempDir dir;
  const std::string path = dir.write_config("k", "127.0.0.1:9");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const std::vector<std::string> args = {"-p", path, "info"};
  Command command = vandrel_command(args);
  const std::string copy = dir.path() + "/vandrel";
  if (geteuid() == 0) {
    // The user nobody may pass through the folder, so that only the file's
    // own mode stops the read, and runs a copy of vandrel there: the build
    // tree may lie in a folder that only root may enter, such as /root.
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    std::filesystem::copy_file(vandrel_binary(), copy);
    command = launched_by({"setpriv", "--reuid=nobody", "--regid=nogroup",
                           "--clear-groups", "--"},
                          vandrel_at(copy, args));
  }
  const RunResult result = run_command(command);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Error: FileError(permission denied: Permission denied (os error "
            "13))\n");
}

TEST(ConfigFileTest, TextThatIsNotAConfigurationIsATomlError) {
  const struct {
    std::string text;
    std::string err;
  } cases[] = {
      {"", "Error: TomlError(missing field `printer` at bytes 0..0)\n"},
      {"[printers]\nmodel = \"prusa-mk4\"\n",
       "Error: TomlError(missing field `printer` at bytes 0..31)\n"},
      {"[printer]\nModel = \"prusa-mk4\"\napi_key = \"sk-SECRET-7f3a9\"\n"
       "ip_addr = \"127.0.0.1\"\n",
       "Error: TomlError(missing field `model` for key `printer` at bytes "
       "0..9)\n"},
      {"[printer]\nmodel = \"prusa-mk4\"\napi_key = \"sk-SECRET-7f3a9\"\n",
       "Error: TomlError(missing field `ip_addr` for key `printer` at bytes "
       "0..9)\n"},
      {"[printer]\nmodel = \"prusa-mk4\"\napi_key = 1234\n",
       "Error: TomlError(invalid type: integer, expected a string for key "
       "`printer.api_key` at bytes 40..44)\n"},
      {"printer = \"prusa-mk4\"\n",
       "Error: TomlError(invalid type: string, expected struct Printer for key "
       "`printer` at bytes 10..21)\n"},
      {"printer = [\"prusa-mk4\", \"sk-SECRET-7f3a9\"]\n",
       "Error: TomlError(invalid length 2, expected struct Printer with 3 "
       "elements for key `printer` at bytes 10..42)\n"},
      {"printer = [\"prusa-mk4\", \"sk-SECRET-7f3a9\", 7]\n",
       "Error: TomlError(invalid type: integer, expected a string for key "
       "`printer.2` at bytes 43..44)\n"},
      {"[printer]\nmodel = \"prusa-mk4\"\napi_key = \"sk-SECRET-7f3a9\" x\n",
       "Error: TomlError(Error while parsing key-value pair: expected a "
       "comment or whitespace, saw a letter at bytes 58..59)\n"},
      {"[printer]\napi_key = \"sk-SECRET-7f3a9\"\napi_key = "
       "\"sk-SECRET-7f3a9\"\n",
       "Error: TomlError(Error while parsing key-value pair: cannot redefine "
       "existing string at bytes 48..49)\n"},
      {"[printer]\nmodel = \"prusa-mk4\"\napi_key = \"sk-SECRET-7f3a9\n",
       "Error: TomlError(Error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited at bytes "
       "56..57)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult result =
        run_vandrel({"-p", dir.write_file("printer.toml", c.text), "info"});
    EXPECT_EQ(result.status, 1) << c.text;
    EXPECT_EQ(result.out, "") << c.text;
    EXPECT_EQ(result.err, c.err) << c.text;
  }
}

TEST(ConfigFileTest, AnotherPrinterModelIsRefusedWithStatusZero) {
  const std::string texts[] = {
      "[printer]\nmodel = \"Prusa-MK4\"\napi_key = \"k\"\nip_addr = "
      "\"127.0.0.1:9\"\n",
      "printer = { model = \"prusa-mk4 \", api_key = \"k\", ip_addr = "
      "\"127.0.0.1:9\" }\n",
      "printer = [\"\", \"k\", \"127.0.0.1:9\"]\n",
  };
  for (const auto& text : texts) {
    TempDir dir;
    const RunResult result =
        run_vandrel({"-p", dir.write_file("printer.toml", text), "info"});
    EXPECT_EQ(result.status, 0) << text;
    EXPECT_EQ(result.out, "Unrecognized printer type\n") << text;
    EXPECT_EQ(result.err, "") << text;
  }
}

TEST(ConfigFileTest, TheAcceptedModelGoesOnWithoutAReport) {
  TempDir dir;
  const RunResult result =
      run_vandrel({"-p", dir.write_config("k", "127.0.0.1:9"), "info"});
  EXPECT_EQ(result.out.find("Unrecognized printer type"), std::string::npos);
  EXPECT_EQ(result.err.find("Error: FileError"), std::string::npos);
  EXPECT_EQ(result.err.find("Error: TomlError"), std::string::npos);
}

}  // namespace
}  // namespace vandrel::testing
