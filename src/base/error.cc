// Descriptions of the four error kinds and the control-character escape of the
// report.
#include "base/error.h"

#include <cstdio>

namespace vandrel {

std::string FileFailure::to_string() const {
  std::string text = kind + ": " + message;
  if (os_error != 0) text += " (os error " + std::to_string(os_error) + ")";
  return text;
}

std::string TomlFailure::to_string() const {
  std::string text = message;
  if (!key_path.empty()) {
    text += " for key `";
    for (std::size_t i = 0; i < key_path.size(); ++i) {
      if (i > 0) text += '.';
      text += key_path[i];
    }
    text += '`';
  }
  text += " at bytes " + std::to_string(begin) + ".." + std::to_string(end);
  return text;
}

std::string HttpFailure::to_string() const {
  const char* what = "error sending request";
  switch (stage) {
    case Stage::kBuild:
      what = "error building request";
      break;
    case Stage::kSend:
      what = "error sending request";
      break;
    case Stage::kRedirect:
      what = "error following redirect";
      break;
    case Stage::kBody:
      what = "error reading body";
      break;
  }
  std::string text = what;
  if (!url.empty()) text += " for " + url;
  return text + ": " + cause;
}

std::string JsonFailure::to_string() const {
  return message + " at line " + std::to_string(line) + " column " +
         std::to_string(column);
}

std::string Error::to_string() const {
  static constexpr const char* kNames[] = {"FileError", "TomlError",
                                           "HttpError", "JsonError"};
  std::string carried = std::visit(
      [](const auto& failure) { return failure.to_string(); }, failure_);
  return std::string(kNames[failure_.index()]) + "(" + carried + ")";
}

std::string escape_controls(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char buffer[16];
    if (byte == '\n') {
      escaped += "\\n";
    } else if (byte == '\r') {
      escaped += "\\r";
    } else if (byte == '\t') {
      escaped += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
      escaped += buffer;
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: C1 controls, which some terminals act on (NEL ends a
      // line).
      std::snprintf(buffer, sizeof buffer, "\\u{%02x}",
                    static_cast<unsigned char>(text[i + 1]));
      escaped += buffer;
      ++i;
    } else {
      escaped += text[i];
    }
  }
  return escaped;
}

}  // namespace vandrel
