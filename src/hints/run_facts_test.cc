// gather_run_facts on real files: what it reads of a configuration that
// failed, and what it takes of one that did not.
#include "hints/run_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "temp_dir.h"

namespace vandrel {
namespace {

using testing::TempDir;

// The facts of a run whose configuration is the file at `path`, as
// read_config left it.
RunFacts facts_of(const std::string& path, Result<Config>& config) {
  RunRecord record;
  record.config_path = path;
  config = read_config(path);
  if (config) {
    record.printer = config->printer;
  } else {
    record.error = &config.error();
  }
  return gather_run_facts(record);
}

TEST(RunFactsTest, TheLineOfAValueThatIsNoString) {
  const struct {
    std::string line;
    std::optional<UnquotedValue> unquoted;
  } cases[] = {
      {"ip_addr = 127.0.0.1", UnquotedValue{"ip_addr", "127.0.0.1"}},
      {"model = prusa-mk4  # the model", UnquotedValue{"model", "prusa-mk4"}},
      {"ip_addr = \u201c127.0.0.1\u201d",
       UnquotedValue{"ip_addr", "127.0.0.1", true}},
      // Nothing of the key is taken, not even without its quotes.
      {"api_key = k2", UnquotedValue{"api_key", "", false, true}},
      {"api_key = \u2018k2\u2019", UnquotedValue{"api_key", "", true, true}},
      // A string that does not end is not a value without quotes.
      {"ip_addr = \"127.0.0.1", std::nullopt},
      {"other = value", std::nullopt},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    const std::string path =
        dir.write_file("printer.toml", "[printer]\n" + c.line + "\n");
    Result<Config> config;
    const RunFacts facts = facts_of(path, config);
    ASSERT_FALSE(config) << c.line;
    EXPECT_EQ(facts.unquoted_value.has_value(), c.unquoted.has_value())
        << c.line;
    if (!facts.unquoted_value || !c.unquoted) continue;
    EXPECT_EQ(facts.unquoted_value->key, c.unquoted->key) << c.line;
    EXPECT_EQ(facts.unquoted_value->value, c.unquoted->value) << c.line;
    EXPECT_EQ(facts.unquoted_value->typographic, c.unquoted->typographic)
        << c.line;
    EXPECT_EQ(facts.unquoted_value->secret, c.unquoted->secret) << c.line;
  }
}

TEST(RunFactsTest, TheConfiguredPrinterWithoutItsKey) {
  const TempDir dir;
  const std::string path = dir.write_file(
      "printer.toml",
      "[printer]\nmodel = \"Prusa MK4\"\napi_key = \"your-api-key\"\n"
      "ip_addr = \"192.0.2.20\"\n");
  ::chmod(path.c_str(), 0644);
  Result<Config> config;
  const RunFacts facts = facts_of(path, config);
  ASSERT_TRUE(facts.printer.has_value());
  EXPECT_EQ(facts.printer->model, "Prusa MK4");
  EXPECT_EQ(facts.printer->ip_addr, "192.0.2.20");
  EXPECT_TRUE(facts.printer->key_is_placeholder);
  EXPECT_EQ(facts.config_mode, 0644u);
}

}  // namespace
}  // namespace vandrel
