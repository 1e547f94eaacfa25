// UsbStorage: std::filesystem with error codes only, so that nothing throws;
// a file is written under a hidden name and renamed into place.
#include "usb_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vandrel::sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartName = ".upload.part";

std::string failure(std::string_view step, const fs::path& path,
                    const std::error_code& error) {
  return std::string(step) + " " + path.string() + ": " + error.message();
}

// Writes all of `bytes` to a new file at `path`.
std::error_code write_file(const fs::path& path, std::string_view bytes) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code result;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      result = {errno, std::generic_category()};
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0 && !result) result = {errno, std::generic_category()};
  return result;
}

}  // namespace

tl::expected<UsbStorage, std::string> UsbStorage::open(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return tl::unexpected(failure("cannot make", folder, error));
  if (!fs::is_directory(folder, error))
    return tl::unexpected(folder.string() + " is not a folder");
  return UsbStorage(folder, false);
}

tl::expected<UsbStorage, std::string> UsbStorage::temporary() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return tl::unexpected("no temporary folder: " + error.message());
  std::string pattern = (base / "vandrel-printer-sim.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    return tl::unexpected("cannot make a folder in " + base.string() + ": " +
                          std::strerror(errno));
  }
  return UsbStorage(pattern, true);
}

UsbStorage::UsbStorage(UsbStorage&& other) noexcept
    : folder_(std::move(other.folder_)), remove_at_end_(other.remove_at_end_) {
  other.remove_at_end_ = false;
}

UsbStorage::~UsbStorage() {
  if (!remove_at_end_) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

bool UsbStorage::contains(std::string_view name) const {
  std::error_code ignored;
  return fs::is_regular_file(folder_ / name, ignored);
}

tl::expected<StoredFile, std::string> UsbStorage::store(
    std::string_view name, std::string_view bytes) {
  const fs::path part = folder_ / kPartName;
  const fs::path target = folder_ / name;
  if (const auto error = write_file(part, bytes))
    return tl::unexpected(failure("cannot write", part, error));
  std::error_code error;
  fs::rename(part, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return tl::unexpected(failure("cannot store", target, error));
  }
  const auto now = std::chrono::system_clock::now();
  return StoredFile{
      std::string(name), bytes.size(),
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch())
          .count()};
}

}  // namespace vandrel::sim
