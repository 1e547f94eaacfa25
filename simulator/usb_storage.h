// The simulated printer's USB storage: a folder on this machine that holds the
// uploaded files under their own names, either one the user gives or a
// temporary one that goes away with the storage.
#ifndef VANDREL_SIMULATOR_USB_STORAGE_H_
#define VANDREL_SIMULATOR_USB_STORAGE_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel::sim {

// A file on the storage.
struct StoredFile {
  std::string name;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the Unix epoch
};

class UsbStorage {
 public:
  // Uses `folder`, made when it does not exist; returns an error message when
  // it cannot be made or is no folder.
  static tl::expected<UsbStorage, std::string> open(
      const std::filesystem::path& folder);
  // Makes a new folder under the system's temporary folder, removed with its
  // files when the storage is destroyed; an error message when it cannot.
  static tl::expected<UsbStorage, std::string> temporary();

  UsbStorage(UsbStorage&& other) noexcept;
  UsbStorage& operator=(UsbStorage&&) = delete;
  UsbStorage(const UsbStorage&) = delete;
  ~UsbStorage();

  const std::filesystem::path& folder() const { return folder_; }
  // True when a file `name` is stored (a name from decode_file_name).
  bool contains(std::string_view name) const;
  // Stores `bytes` as the file `name`, replacing a file of that name, and
  // returns its record; an error message when it cannot be written. A
  // reader never sees the file half written.
  tl::expected<StoredFile, std::string> store(std::string_view name,
                                              std::string_view bytes);

 private:
  UsbStorage(std::filesystem::path folder, bool remove_at_end)
      : folder_(std::move(folder)), remove_at_end_(remove_at_end) {}

  std::filesystem::path folder_;
  bool remove_at_end_;
};

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_USB_STORAGE_H_
