// The printer configuration file: reading it and decoding it into Config.
#ifndef VANDREL_CONFIG_CONFIG_H_
#define VANDREL_CONFIG_CONFIG_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vandrel {

struct Printer {
  std::string model;
  std::string api_key;
  std::string ip_addr;
};

struct Config {
  Printer printer;
};

// Decodes the bytes of a configuration file. Content that is not valid UTF-8 is
// a FileError (invalid data); text that is not TOML, or not the shape of
// Config, or nests deeper than kMaxTomlDepth levels, a TomlError that never
// quotes the text.
Result<Config> decode_config(std::string_view bytes);

// The longest configuration file that is read: far more than any printer's
// three keys need, and little enough that a huge file, or a pipe or device
// that never ends (`-p /dev/zero`), fails at once instead of filling memory.
inline constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;

// Reads the whole file at `path` and decodes it. A file that cannot be opened
// or read is a FileError carrying the operating system's error; so is one of
// more than kMaxConfigBytes (EFBIG, "File too large").
Result<Config> read_config(const std::string& path);

}  // namespace vandrel

#endif  // VANDREL_CONFIG_CONFIG_H_
