#include "commands/upload_progress.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

using std::chrono::duration;
using std::chrono::seconds;

TEST(UploadProgressTest, TextShowsSizesRateTimeLeftAndTheWarning) {
  constexpr std::uint64_t kMiB = 1 << 20;
  const struct {
    std::uint64_t sent;
    std::uint64_t total;
    double elapsed_seconds;
    std::string text;
  } cases[] = {
      {0, 100, 0, "Uploading 0 B of 100 B (0%)"},
      {0, 8 * kMiB, 1.5, "Uploading 0 B of 8.0 MiB (0%)"},
      {512 * 1024, 8 * kMiB, 2,
       "Uploading 512.0 KiB of 8.0 MiB (6%), 256.0 KiB/s, 0:30 left"},
      // Too slow, but judged only once a few seconds have passed.
      {200 * 1024, 8 * kMiB, 2,
       "Uploading 200.0 KiB of 8.0 MiB (2%), 100.0 KiB/s, 1:20 left"},
      {400 * 1024, 8 * kMiB, 4,
       "Uploading 400.0 KiB of 8.0 MiB (4%), 100.0 KiB/s, 1:18 left; too slow "
       "to "
       "finish within the 60 s limit"},
      {3 * kMiB, 3 * kMiB, 10,
       "Uploading 3.0 MiB of 3.0 MiB (100%), 307.2 KiB/s, 0:00 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_text(c.sent, c.total,
                            duration<double>(c.elapsed_seconds), seconds(60)),
              c.text)
        << c.sent << " of " << c.total;
  }
}

}  // namespace
}  // namespace vandrel
