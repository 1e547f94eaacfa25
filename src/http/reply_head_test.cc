// The reply head line by line: which head is the reply's, its Location,
// Content-Length agreement, and the trailer bound.
#include "http/reply_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

using Verdict = ReplyHeadReader::Verdict;

// Feeds `lines` and returns the first verdict that is not kGoOn, or kGoOn.
Verdict feed(ReplyHeadReader& reader, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (const Verdict verdict = reader.on_line(line); verdict != Verdict::kGoOn)
      return verdict;
  }
  return Verdict::kGoOn;
}

TEST(ReplyHeadTest, OnlyTheFinalHeadIsTheReplys) {
  const struct {
    std::vector<std::string> lines;
    bool complete;
  } cases[] = {
      {{"HTTP/1.1 200 OK\r\n", "content-type: text/plain\r\n", "\r\n"}, true},
      {{"HTTP/1.1 404 Not Found\n", "\n"}, true},
      {{"HTTP/1.1 200 OK\r\n"}, false},
      // An interim head, then the reply's.
      {{"HTTP/1.1 100 Continue\r\n", "\r\n"}, false},
      {{"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 201 Created\r\n",
        "\r\n"},
       true},
      // A redirect's head is not the reply's; one without Location is.
      {{"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "\r\n"}, false},
      {{"HTTP/1.1 302 Found\r\n", "\r\n"}, true},
      {{"HTTP/1.1 304 Not Modified\r\n", "location: /b\r\n", "\r\n"}, true},
  };
  for (const auto& c : cases) {
    ReplyHeadReader reader;
    EXPECT_EQ(feed(reader, c.lines), Verdict::kGoOn) << c.lines[0];
    EXPECT_EQ(reader.complete(), c.complete) << c.lines[0];
  }
}

// The Location that curl follows: the first of the latest head, trimmed.
TEST(ReplyHeadTest, LocationOfTheLatestHead) {
  const struct {
    std::vector<std::string> lines;
    std::optional<std::string> location;
  } cases[] = {
      {{"HTTP/1.1 302 Found\r\n", "Location: \t/moved? \r\n"}, "/moved?"},
      {{"HTTP/1.1 302 Found\r\n", "location:/a?\r\n", "Location: /b\r\n"},
       "/a?"},
      {{"HTTP/1.1 302 Found\r\n", "Location:\r\n"}, ""},
      {{"HTTP/1.1 200 OK\r\n"}, std::nullopt},
      {{"HTTP/1.1 100 Continue\r\n", "Location: /a\r\n", "\r\n",
        "HTTP/1.1 200 OK\r\n"},
       std::nullopt},
  };
  for (const auto& c : cases) {
    ReplyHeadReader reader;
    EXPECT_EQ(feed(reader, c.lines), Verdict::kGoOn) << c.lines.back();
    EXPECT_EQ(reader.location(), c.location) << c.lines.back();
  }
}

// The schemes that a refusal asks for, so that a Digest challenge, which the
// API key cannot answer, is told apart.
TEST(ReplyHeadTest, TheSchemesOfTheLatestHeadsChallenges) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> schemes;
  } cases[] = {
      {{"HTTP/1.1 401 Unauthorized\r\n",
        "WWW-Authenticate: Digest realm=\"Printer API\", nonce=\"x\"\r\n"},
       {"digest"}},
      {{"HTTP/1.1 401 Unauthorized\r\n", "www-authenticate:Basic\r\n",
        "WWW-Authenticate:  ApiKey realm=a\r\n"},
       {"basic", "apikey"}},
      {{"HTTP/1.1 401 Unauthorized\r\n", "WWW-Authenticate: \r\n"}, {}},
      // An interim head's are not the reply's.
      {{"HTTP/1.1 100 Continue\r\n", "WWW-Authenticate: Digest\r\n", "\r\n",
        "HTTP/1.1 401 Unauthorized\r\n"},
       {}},
  };
  for (const auto& c : cases) {
    ReplyHeadReader reader;
    EXPECT_EQ(feed(reader, c.lines), Verdict::kGoOn) << c.lines.back();
    EXPECT_EQ(reader.authenticate_schemes(), c.schemes) << c.lines.back();
  }
}

TEST(ReplyHeadTest, ContentLengthsMustAgree) {
  const struct {
    std::vector<std::string> lines;
    Verdict verdict;
  } cases[] = {
      {{"Content-Length: 5\r\n", "content-length:5 \r\n"}, Verdict::kGoOn},
      {{"Content-Length: 5, 5,5\r\n"}, Verdict::kGoOn},
      {{"Content-Length: 5\r\n", "Content-Length: 6\r\n"},
       Verdict::kConflictingLengths},
      {{"Content-Length: 5, 6\r\n"}, Verdict::kConflictingLengths},
      {{"Content-Length: 05\r\n", "Content-Length: 5\r\n"},
       Verdict::kConflictingLengths},
  };
  for (const auto& c : cases) {
    ReplyHeadReader reader;
    std::vector<std::string> lines = {"HTTP/1.1 200 OK\r\n"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(feed(reader, lines), c.verdict) << c.lines[0];
  }
  // A redirect's lengths are its own.
  ReplyHeadReader reader;
  EXPECT_EQ(feed(reader, {"HTTP/1.1 307 X\r\n", "Content-Length: 3\r\n",
                          "Location: /b\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                          "Content-Length: 4\r\n", "\r\n"}),
            Verdict::kGoOn);
  EXPECT_TRUE(reader.complete());
}

TEST(ReplyHeadTest, ReasonIsTheReplysOwn) {
  const struct {
    std::vector<std::string> lines;
    std::string reason;
  } cases[] = {
      {{"HTTP/1.1 404 Not Found\r\n", "\r\n"}, "Not Found"},
      {{"HTTP/1.1 200 OK\n", "\n"}, "OK"},
      // A reason may be empty, or absent with its space.
      {{"HTTP/1.1 401 \r\n", "\r\n"}, ""},
      {{"HTTP/1.1 204\r\n", "\r\n"}, ""},
      {{"HTTP/1.0 500 Internal  Server Error \r\n", "\r\n"},
       "Internal  Server Error"},
      // The interim and the redirect's reasons give way to the reply's.
      {{"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 409 Conflict\r\n",
        "\r\n"},
       "Conflict"},
      {{"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "\r\n",
        "HTTP/1.1 403 Forbidden\r\n", "\r\n"},
       "Forbidden"},
  };
  for (const auto& c : cases) {
    ReplyHeadReader reader;
    ASSERT_EQ(feed(reader, c.lines), Verdict::kGoOn) << c.lines[0];
    EXPECT_TRUE(reader.complete()) << c.lines[0];
    EXPECT_EQ(reader.reason(), c.reason) << c.lines[0];
  }
}

TEST(ReplyHeadTest, TrailersAreBounded) {
  ReplyHeadReader reader;
  ASSERT_EQ(feed(reader, {"HTTP/1.1 200 OK\r\n", "\r\n"}), Verdict::kGoOn);
  const std::string line = std::string(1022, 'a') + "\r\n";
  for (std::size_t sent = 0; sent + line.size() <= kMaxTrailerBytes;
       sent += line.size()) {
    ASSERT_EQ(reader.on_line(line), Verdict::kGoOn) << sent;
  }
  EXPECT_EQ(reader.on_line(line), Verdict::kTrailersTooLarge);
}

}  // namespace
}  // namespace vandrel
