// The simulated printer's USB storage: a folder on this machine that holds the
// uploaded files under their own names, either one the user gives or a
// temporary one that goes away with the storage.
#ifndef VANDREL_SIMULATOR_USB_STORAGE_H_
#define VANDREL_SIMULATOR_USB_STORAGE_H_

#include <cstdint>
#include <filesystem>
#include <optional>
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

// A file being written to the storage as its bytes arrive: under a hidden
// name of its own (".upload-" and random digits) until commit() puts it in
// place, so that no reader sees it half written, and removed if it never is.
// Any number may be written at once, also by several simulators that share
// the folder.
class PartFile {
 public:
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&&) = delete;
  PartFile(const PartFile&) = delete;
  // Removes the hidden file unless it was committed.
  ~PartFile();

  // Appends `bytes`. After a failure the rest is dropped, and commit()
  // reports it.
  void write(std::string_view bytes);
  // Closes the file and gives it its name, replacing a file of that name;
  // returns its record, or an error message when it could not be written or
  // renamed.
  tl::expected<StoredFile, std::string> commit();

 private:
  friend class UsbStorage;
  // Creates a part file of a name that nobody else has in `folder`.
  PartFile(const std::filesystem::path& folder, std::filesystem::path target,
           std::string name);

  std::filesystem::path part_;
  std::filesystem::path target_;
  std::string name_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string error_;  // the first failure, empty while there is none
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
  // The record of the stored file `name`, or nullopt when there is none.
  std::optional<StoredFile> find(std::string_view name) const;
  // Removes the stored file `name`; an error message when it cannot.
  tl::expected<void, std::string> remove(std::string_view name);
  // Begins the file `name` (a name from decode_file_name); failures show
  // when it is committed.
  PartFile begin_file(std::string_view name);
  // Stores `bytes` as the file `name` at once, as begin_file() and commit()
  // do.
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
