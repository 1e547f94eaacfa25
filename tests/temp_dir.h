// A temporary folder for one test, removed with everything in it when the test
// ends.
#ifndef VANDREL_TESTS_TEMP_DIR_H_
#define VANDREL_TESTS_TEMP_DIR_H_

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }

  // Writes `bytes` to the file `name` in the folder and returns the file's
  // path.
  std::string write_file(std::string_view name, std::string_view bytes) const;
  // Writes as write_file does, with the file's time of last write an hour
  // back, so that a write in the test moves it whatever the clock's grain.
  std::string write_old_file(std::string_view name,
                             std::string_view bytes) const;

  // Writes a configuration for a prusa-mk4 with the given key and address,
  // readable by its owner alone, and returns its path.
  std::string write_config(std::string_view api_key,
                           std::string_view ip_addr) const;

 private:
  std::string path_;
};

// The names in `folder`, sorted.
std::vector<std::string> files_in(const std::string& folder);

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_TEMP_DIR_H_
