// Descriptions of the four error kinds.
#include "base/error.h"

#include "base/password_mask.h"

namespace vandrel {

// Each failure struct renders itself as one line of text, and Error::to_string wraps the text of
// the failure it holds in the name of its kind. An IcuModuleFailure is not one of those kinds, and
// HttpFailure's text leaves it out, so its description has to be asked for directly.
std::string FileFailure::to_string() const {
  std::string text = kind + ": " + message;
  if (os_error != 0) text += " (os error " + std::to_string(os_error) + ")";
  return text;
}

std::string TomlFailure::to_string() const {
  std::string text = message;
  if (!key_path.empty()) {
    // The keys are joined with dots inside one pair of backquotes: {"printer", "model"} gives "
    // for key `printer.model`".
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

std::string IcuModuleFailure::to_string() const {
  if (kind == Kind::kUnusable)
    return "the ICU module could not be loaded: " + detail;
  std::string text = "the ICU module is missing";
  // Two paths A and B give ": no file at A, nor at B"; an empty list adds nothing.
  for (std::size_t i = 0; i < paths.size(); ++i)
    text += (i == 0 ? ": no file at " : ", nor at ") + paths[i];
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
  // The client's URL has no user information, but an address that it misread
  // may hold a password in its path ("http://us/er:pass@host/").
  if (!url.empty()) text += " for " + mask_password(url);
  // The failure may be the proxy's rather than the printer's.
  if (!proxy.empty()) {
    text += " through the proxy " + mask_password(proxy) + " (" +
            proxy_variable + ")";
  }
  return text + ": " + cause;
}

std::string JsonFailure::to_string() const {
  return message + " at line " + std::to_string(line) + " column " +
         std::to_string(column);
}

std::string Error::to_string() const {
  // Indexed by the variant's index(), so the names must stay in the order of Failure's
  // alternatives: index 0, a FileFailure, gives "FileError(...)".
  static constexpr const char* kNames[] = {"FileError", "TomlError",
                                           "HttpError", "JsonError"};
  // The generic lambda compiles only while every alternative has a const to_string().
  std::string carried = std::visit(
      [](const auto& failure) { return failure.to_string(); }, failure_);
  return std::string(kNames[failure_.index()]) + "(" + carried + ")";
}

}  // namespace vandrel
