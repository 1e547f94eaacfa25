// The files' rules, and shell words for the commands they give.
#include "hints/file_hints.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/ascii.h"
#include "base/escape.h"
#include "base/shown_units.h"
#include "base/utf8.h"
#include "hints/shown_text.h"

namespace vandrel {
namespace {

// `path` in $'...', which bash, zsh and ksh read back as the same bytes: each
// byte of a character that a terminal would act on, or that is not UTF-8, as
// \xHH; a quote and a backslash escaped; everything else as it is.
std::string ansi_c_quoted(std::string_view path) {
  std::string quoted = "$'";
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t length =
        std::max<std::size_t>(1, utf8_sequence_length(path, at));
    const std::string_view character = path.substr(at, length);
    at += length;
    if (character == "'" || character == "\\") {
      quoted += "\\" + std::string(character);
    } else if (escape_controls(character) == character) {
      quoted += character;
    } else {
      for (const char byte : character) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x",
                      static_cast<unsigned char>(byte));
        quoted += escape;
      }
    }
  }
  return quoted + "'";
}

// `path` as a shell word, quoted when it holds more than the characters that
// a shell takes as they are: in single quotes, or in $'...' when it holds
// what a terminal would act on, which single quotes would show as it is.
std::string shell_word(std::string_view path) {
  const bool plain =
      !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return is_ascii_alphanumeric(c) ||
               std::string_view("_-./,:+=@%").find(c) != std::string_view::npos;
      });
  if (plain) return std::string(path);
  if (escape_controls(path) != path) return ansi_c_quoted(path);
  std::string quoted = "'";
  for (const char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

Hint file_failed(const Evidence& evidence) {
  if (evidence.file == nullptr ||
      evidence.file->source == FileFailure::Source::kRandomSource)
    return std::nullopt;
  const int os_error = evidence.file->os_error;
  if (!evidence.facts.printer) {
    if (os_error == ENOENT) {
      return "there is no configuration file at " + evidence.config +
             " (the path given to -p)";
    }
    if (os_error == 0) {
      return "the configuration file " + evidence.config +
             " is not UTF-8 text: -p takes the configuration, and load the "
             "file to upload";
    }
    return "the file that could not be read is the configuration file " +
           evidence.config + " (given to -p)";
  }
  if (!evidence.facts.upload_path) return std::nullopt;
  const std::string path = shown(*evidence.facts.upload_path);
  if (os_error == ENOENT && *evidence.facts.upload_path == "-") {
    return "there is no file named - here: load takes a path, and standard "
           "input is the file /dev/stdin (load /dev/stdin < part.bgcode)";
  }
  if (os_error == ENOENT) return "there is no file to upload at " + path;
  const FileFailure& file = *evidence.file;
  if (!file.stored_as.empty()) {
    return "the file to upload, " + path + ", " +
           (os_error == 0 ? "changed" : "could not be read") +
           " while it was being sent: the printer got it cut short, and may "
           "keep what it got as " +
           shown(file.stored_as);
  }
  if (file.bound == FileFailure::Bound::kStream) {
    return "the file to upload, " + path +
           ", is a pipe or a device, from which vandrel reads at most " +
           size_text(static_cast<double>(file.bound_bytes)) +
           " into memory: write it to a file first, which has no such limit";
  }
  if (file.bound == FileFailure::Bound::kMemory) {
    return "the file to upload, " + path +
           ", is a pipe or a device, read into memory, and more than this "
           "machine's memory can take now" +
           (file.bound_bytes > 0
                ? " (at most " +
                      size_text(static_cast<double>(file.bound_bytes)) + ")"
                : "") +
           ": write it to a file first, which is read as it is sent";
  }
  return "the file that failed is the file to upload, " + path;
}

// load of a configuration: its key went to the printer in the file's bytes,
// and is kept there when the printer stored the file.
Hint config_uploaded(const Evidence& evidence) {
  if (!evidence.facts.upload_holds_key || evidence.upload == nullptr ||
      !evidence.upload->status || !evidence.facts.upload_path)
    return std::nullopt;
  const std::string path = shown(*evidence.facts.upload_path);
  if (failed_status(*evidence.upload)) {
    return "the file uploaded, " + path +
           ", is a configuration, and its API key went to the printer in it, "
           "though the printer did not store it: load takes the file to print";
  }
  return "the file uploaded, " + path +
         ", is a configuration, and the printer now stores it with its API "
         "key under " +
         the_name(evidence) +
         ": delete it there, and give load the file to print";
}

// A stored upload that is not binary G-code: the printer keeps it under the
// ".bgcode" name that every upload gets, and may not print it.
Hint not_binary_gcode(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  const PrinterExchange* upload = evidence.upload;
  if (!facts.upload_not_binary_gcode || facts.upload_holds_key ||
      !facts.upload_path || !facts.upload_name || upload == nullptr ||
      !taken(*upload))
    return std::nullopt;
  return shown(*facts.upload_path) +
         " is not binary G-code (it does not begin with GCDE), and the printer "
         "stores it as " +
         *facts.upload_name +
         ".bgcode all the same: it may not print it; give load the binary "
         "G-code (.bgcode) that the slicer exports";
}

// Standard output could not take the name of a stored upload: it is told
// here, where a person still sees it.
Hint name_not_written(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  const PrinterExchange* upload = evidence.upload;
  if (!facts.output_failed || !facts.upload_name || upload == nullptr ||
      !taken(*upload))
    return std::nullopt;
  return "standard output could not take the name that the file is stored "
         "under: it is " +
         *facts.upload_name + " (the file " + *facts.upload_name +
         ".bgcode on the printer)";
}

Hint icu_module_missing(const Evidence& evidence) {
  if (evidence.http == nullptr || !evidence.http->icu_module)
    return std::nullopt;
  const IcuModuleFailure& module = *evidence.http->icu_module;
  const bool host = evidence.http->stage == HttpFailure::Stage::kBuild;
  const std::string needs = host ? "needed for a host that is not ASCII"
                                 : "needed for a reply in a legacy charset";
  const std::string instead =
      host ? ": reinstall vandrel, or give the host in its ASCII form (xn--...)"
           : ": reinstall vandrel";
  if (module.kind == IcuModuleFailure::Kind::kUnusable &&
      !module.paths.empty()) {
    return "vandrel's ICU module at " + shown(module.paths.back()) + ", " +
           needs + ", could not be loaded (" + shown(module.detail) + ")" +
           instead;
  }
  const std::string looked = shown_list(module.paths);
  return "vandrel's ICU module, " + needs + ", is missing" +
         (looked.empty() ? "" : " (looked for at " + looked + ")") + instead;
}

Hint key_readable_by_others(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  if (!facts.printer || !facts.printer->has_api_key || !facts.config_mode ||
      (*facts.config_mode & (S_IRGRP | S_IROTH)) == 0)
    return std::nullopt;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", *facts.config_mode & 0777u);
  return evidence.config +
         " holds the API key, and other users can read it (mode " + mode +
         "): chmod 600 " + shell_word(facts.config_path);
}

}  // namespace vandrel
