// The storage folder: made when missing, temporary ones removed, files
// stored whole under their names.
#include "usb_storage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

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

// Files written at once, of one name or of several, from one storage or from
// two on the same folder, each keep their own bytes until they are stored.
TEST(UsbStorage, KeepsFilesWrittenAtOnceApart) {
  testing::TempDir dir;
  auto first = UsbStorage::open(dir.path());
  auto second = UsbStorage::open(dir.path());
  ASSERT_TRUE(first && second);
  PartFile a = first->begin_file("a.gcode");
  PartFile b = second->begin_file("b.gcode");
  PartFile a_again = second->begin_file("a.gcode");
  for (int piece = 0; piece < 3; ++piece) {
    a.write("A");
    b.write("B");
    a_again.write("a");
  }
  const std::vector<std::string> parts = testing::files_in(dir.path());
  EXPECT_EQ(parts.size(), 3u);
  for (const auto& part : parts)
    EXPECT_TRUE(part.starts_with(".upload-") && part.ends_with(".part"))
        << part;
  ASSERT_TRUE(b.commit());
  ASSERT_TRUE(a.commit());
  EXPECT_EQ(read_file(fs::path(dir.path()) / "a.gcode"), "AAA");
  ASSERT_TRUE(a_again.commit());
  EXPECT_EQ(read_file(fs::path(dir.path()) / "a.gcode"), "aaa");
  EXPECT_EQ(read_file(fs::path(dir.path()) / "b.gcode"), "BBB");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()),
                          fs::directory_iterator()),
            2);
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
