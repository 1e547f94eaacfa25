// The one error type of a run. An Error is one of four kinds, each carrying the
// failing component's own description of what went wrong; callers hand it back
// unchanged and only the entry point reports it.
#ifndef VANDREL_BASE_ERROR_H_
#define VANDREL_BASE_ERROR_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <utility>
#include <variant>
#include <vector>

namespace vandrel {

// The operating system's error for a file read, or invalid data in the file's
// content.
struct FileFailure {
  // What was being read: a file, or the system's random source (for the
  // upload's name), which has no path to show.
  enum class Source { kFile, kRandomSource };

  int os_error = 0;     // errno; 0 when the failure is about the content
  std::string kind;     // "not found", "permission denied", "invalid data", ...
  std::string message;  // the system's message, or ours for invalid content
  Source source = Source::kFile;
  // The printer's name for the file ("UUID.bgcode") when the failure came
  // while it was being uploaded, so that the printer may hold part of it;
  // empty otherwise.
  std::string stored_as{};
  // What stopped a read of kind "out of memory", and the largest input that
  // it lets through, in bytes (0 when not known).
  enum class Bound {
    kNone,
    kMemory,  // the memory that the system can give, less what the run keeps
    kStream,  // the most that is read from a pipe or device
  };
  Bound bound = Bound::kNone;
  std::uint64_t bound_bytes = 0;

  // Returns e.g. "not found: No such file or directory (os error 2)".
  std::string to_string() const;
};

// The TOML reader's error: a syntax error, or text that is not the shape of
// Config.
struct TomlFailure {
  // A key of the table where a member is missing, and its line.
  struct Key {
    std::string name;
    std::size_t line = 0;
    bool operator==(const Key&) const = default;
  };

  std::string message;
  std::vector<std::string>
      key_path;           // keys leading to the failing value; may be empty
  std::size_t begin = 0;  // byte range in the text where decoding failed
  std::size_t end = 0;
  // Where `begin` is, for a person: the line and the column (in characters),
  // both counted from 1; 0 when the failure has no place in the text.
  std::size_t line = 0;
  std::size_t column = 0;
  // For a missing member: its key, and the keys of the table that lacks it
  // in the order of the file (the first few). Names only, never values.
  std::string missing{};
  std::vector<Key> keys_there{};

  // Returns e.g. "missing field `model` for key `printer` at bytes 0..42".
  std::string to_string() const;
};

// Why the ICU module, which a host that is not ASCII and a reply in a legacy
// encoding need, could not be had.
struct IcuModuleFailure {
  enum class Kind {
    kMissing,   // no file at any of `paths`
    kUnusable,  // the file at paths.back() is there but could not be loaded
  };
  Kind kind = Kind::kMissing;
  std::vector<std::string> paths;  // the files looked at, in order
  std::string detail;              // for kUnusable, the loader's words

  // Returns e.g. "the ICU module is missing: no file at
  // /usr/lib/x86_64-linux-gnu/vandrel/libvandrel-icu.so", or "the ICU module
  // could not be loaded: DETAIL".
  std::string to_string() const;
};

// The HTTP client's error. `url` never holds the user information of the
// address.
struct HttpFailure {
  enum class Stage { kBuild, kSend, kRedirect, kBody };
  // The causes that a person acts on differently; kOther for the rest.
  enum class Fault {
    kOther,
    kConnectionRefused,  // nothing listens at host:port
    kNameNotResolved,    // the host name does not resolve
    kNameServerSilent,   // no name server answered for the host name
    kNameServerFailed,   // a name server answered the lookup with a failure
    kNoRoute,            // no network path to the host
    kConnectTimeout,     // `time_limit` ran out while connecting
    kHeadTimeout,        // connected, but no reply head within `time_limit`
    kBodyTimeout,        // the body not complete within `time_limit`
  };

  Stage stage = Stage::kSend;
  std::string url;  // empty when the address did not form a URL
  std::string cause;
  Fault fault = Fault::kOther;
  // Where the request went: the URL's host (a name, dotted IPv4 or [IPv6])
  // and port; empty and 0 when the address did not form a URL.
  std::string host{};
  std::uint16_t port = 0;
  // The bound that ran out, for the three time-outs.
  std::chrono::milliseconds time_limit{0};
  // The proxy that the request went through, its password masked, and the
  // environment variable that named it; empty for a direct request.
  std::string proxy{};
  std::string proxy_variable{};
  // Set when the request needed the ICU module and could not have it.
  std::optional<IcuModuleFailure> icu_module{};

  // Returns e.g. "error sending request for http://127.0.0.1:9/api/printer:
  // Couldn't connect to server".
  std::string to_string() const;
};

// The JSON reader's error and where in the reply text it was found (both
// counted from 1).
struct JsonFailure {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
  // For a missing member: its key, where the object that lacks it sits in
  // the reply ("telemetry", "storage_list[0]"; empty for the whole reply),
  // and the keys that the object has, in their order (the first few).
  std::string missing{};
  std::string missing_in{};
  std::vector<std::string> keys_there{};

  // Returns e.g. "missing field `telemetry` at line 1 column 2".
  std::string to_string() const;
};

class Error {
 public:
  enum class Kind { kFile, kToml, kHttp, kJson };

  static Error file_error(FileFailure failure) {
    return Error(std::move(failure));
  }
  static Error toml_error(TomlFailure failure) {
    return Error(std::move(failure));
  }
  static Error http_error(HttpFailure failure) {
    return Error(std::move(failure));
  }
  static Error json_error(JsonFailure failure) {
    return Error(std::move(failure));
  }

  // An Error moves from where it arises to the entry point; it is never copied.
  Error(Error&&) noexcept = default;
  Error& operator=(Error&&) noexcept = default;
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  Kind kind() const { return static_cast<Kind>(failure_.index()); }

  // The carried failure; nullptr when the Error is of another kind.
  const FileFailure* file_failure() const {
    return std::get_if<FileFailure>(&failure_);
  }
  const TomlFailure* toml_failure() const {
    return std::get_if<TomlFailure>(&failure_);
  }
  const HttpFailure* http_failure() const {
    return std::get_if<HttpFailure>(&failure_);
  }
  const JsonFailure* json_failure() const {
    return std::get_if<JsonFailure>(&failure_);
  }

  // The diagnostic description: the kind's name, "(", the carried description,
  // ")".
  std::string to_string() const;

 private:
  using Failure =
      std::variant<FileFailure, TomlFailure, HttpFailure, JsonFailure>;
  explicit Error(Failure failure) : failure_(std::move(failure)) {}

  Failure failure_;
};

// The result of a fallible step: a value, or the one Error that ended it.
template <typename T>
using Result = tl::expected<T, Error>;
using Status = Result<void>;

inline tl::unexpected<Error> fail(Error error) {
  return tl::unexpected<Error>(std::move(error));
}

}  // namespace vandrel

#endif  // VANDREL_BASE_ERROR_H_
