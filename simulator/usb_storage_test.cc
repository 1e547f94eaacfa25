// The storage folder: made when missing, temporary ones removed, files
// stored whole under their names.
#include "usb_storage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace vandrel::sim {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a comparison with non-empty text also
// fails when the file is missing.
std::string read_file(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(UsbStorage, MakesTheFolderItIsGiven) {
  testing::TempDir dir;
  const fs::path folder = fs::path(dir.path()) / "usb" / "files";
  auto storage = UsbStorage::open(folder);
  ASSERT_TRUE(storage) << storage.error();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(storage->contains("a.gcode"));
  // The folder exists but is still empty here; the four bytes of "G28\n" are the size expected
  // below.
  const auto stored = storage->store("a.gcode", "G28\n");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->name, "a.gcode");
  EXPECT_EQ(stored->size, 4u);
  EXPECT_GT(stored->modified, 1'600'000'000);
  EXPECT_TRUE(storage->contains("a.gcode"));
  // Storing under a name already taken succeeds and replaces the whole content: the six new bytes
  // stand alone, not after the four old ones.
  ASSERT_TRUE(storage->store("a.gcode", "G1 X1\n"));
  EXPECT_EQ(read_file(folder / "a.gcode"), "G1 X1\n");
  // A folder the user gives stays, with its files.
  storage = tl::unexpected(std::string("gone"));
  EXPECT_EQ(read_file(folder / "a.gcode"), "G1 X1\n");
}

TEST(UsbStorage, RefusesAPathThatIsNoFolder) {
  testing::TempDir dir;
  const std::string file = dir.write_file("plain", "x");
  const auto storage = UsbStorage::open(file);
  ASSERT_FALSE(storage);
  EXPECT_EQ(storage.error(), "cannot make " + file + ": Not a directory");
  // A folder cannot be made beneath a regular file either.
  EXPECT_FALSE(UsbStorage::open(file + "/below"));
}

TEST(UsbStorage, RemovesATemporaryFolderWithItsFiles) {
  // Declared outside the block, so that the path is still known after the storage that owns the
  // folder is destroyed.
  fs::path folder;
  {
    auto storage = UsbStorage::temporary();
    ASSERT_TRUE(storage) << storage.error();
    folder = storage->folder();
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(storage->store("a.bgcode", "GCDE"));
    // Moving the storage moves the duty to remove the folder.
    UsbStorage moved(std::move(*storage));
    EXPECT_TRUE(moved.contains("a.bgcode"));
  }
  // Both storages are destroyed by now, `moved` first, and the folder has gone although it still
  // held a file.
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace vandrel::sim
