// TempDir: mkdtemp under TMPDIR, removed recursively at the end.
#include "temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vandrel::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/vandrel-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and only after the call
  // does pattern hold the folder's real name.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Removing entries needs write and search permission on the folder, which a test may have taken
  // away. Errors go to `ignored` because an exception leaving a destructor would end the process.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write_file(std::string_view name,
                                std::string_view bytes) const {
  const std::string file = path_ + "/" + std::string(name);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed and makes write do nothing, so this check also reports
  // a folder in `name` that does not exist.
  if (!stream) throw std::runtime_error("cannot write " + file);
  return file;
}

std::string TempDir::write_old_file(std::string_view name,
                                    std::string_view bytes) const {
  const std::string file = write_file(name, bytes);
  // Counted back from the file's own stamp: one written at 12:00 reads 11:00.
  std::filesystem::last_write_time(
      file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
  return file;
}

// The file name is fixed, so a second call on the same TempDir replaces the first configuration.
// Neither value may hold a single quote, which would end its literal string.
std::string TempDir::write_config(std::string_view api_key,
                                  std::string_view ip_addr) const {
  // TOML literal strings take the text unchanged, which is what the tests pass.
  std::string text = "[printer]\nmodel = \"prusa-mk4\"\napi_key = '" +
                     std::string(api_key) + "'\nip_addr = '" +
                     std::string(ip_addr) + "'\n";
  const std::string path = write_file("printer.toml", text);
  // As a user keeps a file that holds a key: others cannot read it.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  return path;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order; sorting by bytes, "B" before "a", lets callers compare
  // whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vandrel::testing
