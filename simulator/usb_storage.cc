// UsbStorage: std::filesystem with error codes only, so that nothing throws;
// a file is written under a hidden name of its own and renamed into place.
#include "usb_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

namespace vandrel::sim {
namespace {

namespace fs = std::filesystem;

// A part file's name: the prefix, 16 random hex digits, the suffix. Names
// that begin with "." are no file names of the printer's, so no upload can
// take one.
constexpr std::string_view kPartPrefix = ".upload-";
constexpr std::string_view kPartSuffix = ".part";
// How many random names a part file tries before it gives up; only a folder
// that is full of part files, or that refuses every name, uses them up.
constexpr int kPartNameTries = 100;

std::string failure(std::string_view step, const fs::path& path,
                    const std::error_code& error) {
  return std::string(step) + " " + path.string() + ": " + error.message();
}

// errno must still be that of the failed call, so nothing that may change it can run between the
// two.
std::string os_failure(std::string_view step, const fs::path& path) {
  return failure(step, path, {errno, std::generic_category()});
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
  // mkdtemp overwrites the six X in place, so `pattern` holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    return tl::unexpected("cannot make a folder in " + base.string() + ": " +
                          std::strerror(errno));
  }
  return UsbStorage(pattern, true);
}

UsbStorage::UsbStorage(UsbStorage&& other) noexcept
    : folder_(std::move(other.folder_)), remove_at_end_(other.remove_at_end_) {
  // Without this, destroying the moved-from storage would delete the folder that the new one uses.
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

std::optional<StoredFile> UsbStorage::find(std::string_view name) const {
  struct stat status = {};
  const fs::path path = folder_ / name;
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return StoredFile{std::string(name),
                    static_cast<std::uint64_t>(status.st_size),
                    static_cast<std::int64_t>(status.st_mtime)};
}

tl::expected<void, std::string> UsbStorage::remove(std::string_view name) {
  std::error_code error;
  const fs::path path = folder_ / name;
  if (!fs::remove(path, error) && !error)
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  if (error) return tl::unexpected(failure("cannot remove", path, error));
  return {};
}

PartFile UsbStorage::begin_file(std::string_view name) {
  return PartFile(folder_, folder_ / name, std::string(name));
}

tl::expected<StoredFile, std::string> UsbStorage::store(
    std::string_view name, std::string_view bytes) {
  PartFile file = begin_file(name);
  file.write(bytes);
  return file.commit();
}

PartFile::PartFile(const fs::path& folder, fs::path target, std::string name)
    : target_(std::move(target)), name_(std::move(name)) {
  // O_EXCL makes the name this upload's alone, whoever else writes to the
  // folder: other uploads, other simulators on the same folder.
  thread_local std::mt19937_64 random_names(std::random_device{}());
  for (int tries = 0; fd_ < 0 && tries < kPartNameTries; ++tries) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(random_names()));
    part_ =
        folder / (std::string(kPartPrefix) + digits + std::string(kPartSuffix));
    fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) error_ = os_failure("cannot write", part_);
}

PartFile::PartFile(PartFile&& other) noexcept
    : part_(std::move(other.part_)),
      target_(std::move(other.target_)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      error_(std::move(other.error_)) {}

PartFile::~PartFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  std::error_code ignored;
  fs::remove(part_, ignored);
}

void PartFile::write(std::string_view bytes) {
  // One call may take fewer bytes than offered: if 6 of 10 are written, the next turn offers the
  // last 4. EINTR means that nothing was written, so the same bytes go again.
  while (fd_ >= 0 && error_.empty() && !bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error_ = os_failure("cannot write", part_);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::size_t>(written);
  }
}

tl::expected<StoredFile, std::string> PartFile::commit() {
  // close can report a write error that came late, so it is checked before the rename. It runs
  // even after an earlier failure, whose message is kept.
  if (fd_ >= 0 && ::close(fd_) != 0 && error_.empty())
    error_ = os_failure("cannot write", part_);
  fd_ = -1;
  std::error_code error;
  if (error_.empty()) {
    // Both paths lie in the same folder, so the rename copies no data and replaces an existing
    // file in one step.
    fs::rename(part_, target_, error);
    if (error) error_ = failure("cannot store", target_, error);
  }
  if (!error_.empty()) {
    fs::remove(part_, error);
    return tl::unexpected(error_);
  }
  // The time of the commit is recorded; the file's own timestamp is not read.
  const auto now = std::chrono::system_clock::now();
  return StoredFile{
      name_, size_,
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch())
          .count()};
}

}  // namespace vandrel::sim
