#include "base/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vandrel {
namespace {

TEST(SharedLibrary, FindsFunctionsOfALoadedLibrary) {
  auto library = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(library) << library.error();
  const auto length = library->function<std::size_t (*)(const char*)>("strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("vandrel"), 7u);
  EXPECT_EQ(library->function<void (*)()>("vandrel_no_such_function"), nullptr);
}

TEST(SharedLibrary, ALibraryThatIsNotThereGivesTheLoadersReason) {
  const auto library = SharedLibrary::open("libvandrel-no-such-library.so.0");
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error(),
            "libvandrel-no-such-library.so.0: cannot open shared object "
            "file: No such file or directory");
}

TEST(SharedLibrary, MovingHandsTheLibraryOn) {
  auto library = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(library);
  SharedLibrary moved = std::move(*library);
  EXPECT_NE(moved.function<void (*)()>("abort"), nullptr);
}

}  // namespace
}  // namespace vandrel
