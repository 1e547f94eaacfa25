// hints_for: the hints in a fixed order (the key, the shape of the address,
// the connection, the printer's answers, the files, the configuration's
// permissions), each from the values that say it.
#include "hints/hints.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/ascii.h"
#include "base/escape.h"
#include "base/utf8.h"
#include "http/deadlines.h"

namespace vandrel {
namespace {

using Fault = HttpFailure::Fault;

// A reason phrase longer than this is cut: it is the printer's text.
constexpr std::size_t kLongestReason = 40;

// `text` as a person may read it on one line of a terminal.
std::string shown(std::string_view text) {
  return escape_controls(std::string(text));
}

// `path` as a shell word, quoted when it holds more than the characters that
// a shell takes as they are.
std::string shell_word(std::string_view path) {
  const bool plain =
      !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return is_ascii_alphanumeric(c) ||
               std::string_view("_-./,:+=@%").find(c) != std::string_view::npos;
      });
  if (plain) return std::string(path);
  std::string quoted = "'";
  for (const char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return shown(quoted + "'");
}

// "404 Not Found", or "404" when the reply gave no reason.
std::string status_text(const PrinterExchange& exchange) {
  std::string text = std::to_string(exchange.status.value_or(0));
  if (!exchange.reason.empty())
    text += " " + shown(utf8_prefix_within(exchange.reason, kLongestReason));
  return text;
}

bool refused_key(const PrinterExchange& exchange) {
  return exchange.status == 401 || exchange.status == 403;
}

bool failed_status(const PrinterExchange& exchange) {
  return exchange.status && *exchange.status >= 400;
}

bool unusual_status(const PrinterExchange& exchange) {
  return exchange.status && (*exchange.status < 200 || *exchange.status >= 300);
}

// What the address looks like once its user information (which may hold a
// password) is left out: a host and an optional port.
std::string without_user_information(std::string_view authority) {
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(authority);
  return "...@" + std::string(authority.substr(at + 1));
}

bool is_scheme(std::string_view text) {
  return !text.empty() && is_ascii_alpha(text[0]) &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
         });
}

bool looks_like_ipv6(std::string_view host) {
  return std::count(host.begin(), host.end(), ':') >= 2 &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return is_hex_digit(c) || c == ':' || c == '.';
         });
}

// The hint for an `ip_addr` that is not a host and an optional port: one
// that begins with a scheme, holds a path, or is an IPv6 address without
// brackets.
std::optional<std::string> address_hint(std::string_view ip_addr) {
  std::string_view rest = ip_addr;
  const std::size_t scheme_end = ip_addr.find("://");
  const bool has_scheme = scheme_end != std::string_view::npos &&
                          is_scheme(ip_addr.substr(0, scheme_end));
  if (has_scheme) rest = ip_addr.substr(scheme_end + 3);
  const std::size_t path = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, path);
  const std::string example = authority.empty()
                                  ? "192.168.1.20"
                                  : shown(without_user_information(authority));
  if (has_scheme) {
    return "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
           "\"" +
           example + "\"";
  }
  if (path != std::string_view::npos) {
    return "ip_addr holds a path (\"" + shown(rest.substr(path)) +
           "\"): it takes a host and an optional port only, such as \"" +
           example + "\"";
  }
  const std::size_t at = authority.rfind('@');
  const std::string_view host =
      at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (!host.starts_with('[') && looks_like_ipv6(host)) {
    return "an IPv6 address in ip_addr goes in brackets: \"[" + shown(host) +
           "]\", or \"[" + shown(host) + "]:8080\" with a port";
  }
  return std::nullopt;
}

std::string fault_hint(const HttpFailure& failure, const RunFacts& facts) {
  const std::string config = shown(facts.config_path);
  const std::string host = shown(failure.host);
  const std::string address = host + ":" + std::to_string(failure.port);
  const std::string bound = describe_duration(failure.time_limit);
  const bool upload = !facts.exchanges.empty() &&
                      facts.exchanges.back().method == HttpMethod::kPut;
  switch (failure.fault) {
    case Fault::kConnectionRefused:
      return "nothing listens at " + address + ": check ip_addr in " + config +
             ", and that the printer is on";
    case Fault::kNameNotResolved:
      return "the name " + host + " does not resolve: check ip_addr in " +
             config + ", or give the printer's IP address";
    case Fault::kNoRoute:
      return "no route to " + host +
             ": this machine has no network path to it; check ip_addr in " +
             config;
    case Fault::kConnectTimeout:
      return "no answer from " + address + " within " + bound +
             " while connecting: check that the printer is on and on this "
             "network";
    case Fault::kHeadTimeout:
      if (upload) {
        return "connected to " + address + ", but the upload was not taken " +
               "and answered within " + bound +
               ": the link is too slow for a file this large, or the printer "
               "is busy";
      }
      return "connected to " + address + ", but no reply came within " + bound +
             ": the printer may be busy; try again";
    case Fault::kBodyTimeout:
      return "the printer's reply began, but did not end within " + bound;
    case Fault::kOther:
      break;
  }
  return "";
}

// The hints on what the printer answered to info, load and print.
void add_reply_hints(const RunFacts& facts, bool address_explained,
                     std::vector<std::string>& hints) {
  const std::vector<PrinterExchange>& exchanges = facts.exchanges;
  if (facts.error != nullptr && facts.error->json_failure() &&
      !exchanges.empty()) {
    const PrinterExchange& status_request = exchanges.back();
    if (unusual_status(status_request) && !refused_key(status_request)) {
      hints.push_back("the printer answered " + status_text(status_request) +
                      " to " + shown(status_request.path) +
                      ", not a status report");
      if (status_request.status == 404 && !address_explained) {
        hints.push_back(
            "a 404 means that what answers at ip_addr does not serve the "
            "printer's API there: check that ip_addr is the printer's "
            "address, with no path");
      }
    }
  }
  const auto upload =
      std::find_if(exchanges.begin(), exchanges.end(),
                   [](const auto& e) { return e.method == HttpMethod::kPut; });
  const auto print =
      std::find_if(exchanges.begin(), exchanges.end(),
                   [](const auto& e) { return e.method == HttpMethod::kPost; });
  if (upload != exchanges.end() && failed_status(*upload)) {
    hints.push_back("the printer did not store the file (" +
                    status_text(*upload) +
                    "): the name printed above is not on the printer");
  } else if (print != exchanges.end() && failed_status(*print)) {
    hints.push_back(upload != exchanges.end()
                        ? "the file is stored, but the printer did not start "
                          "printing it (" +
                              status_text(*print) + ")"
                        : "the printer did not start the print (" +
                              status_text(*print) + ")");
  }
}

void add_file_hint(const FileFailure& failure, const RunFacts& facts,
                   std::vector<std::string>& hints) {
  if (failure.source == FileFailure::Source::kRandomSource) return;
  if (!facts.printer) {
    const std::string path = shown(facts.config_path);
    if (failure.os_error == ENOENT) {
      hints.push_back("there is no configuration file at " + path +
                      " (the path given to -p)");
    } else if (failure.os_error == 0) {
      hints.push_back("the configuration file " + path +
                      " is not UTF-8 text: -p takes the configuration, and "
                      "load the file to upload");
    } else {
      hints.push_back(
          "the file that could not be read is the configuration "
          "file " +
          path + " (given to -p)");
    }
  } else if (facts.upload_path) {
    const std::string path = shown(*facts.upload_path);
    hints.push_back(failure.os_error == ENOENT
                        ? "there is no file to upload at " + path
                        : "the file that failed is the file to upload, " +
                              path);
  }
}

}  // namespace

std::vector<std::string> hints_for(const RunFacts& facts) {
  std::vector<std::string> hints;
  const std::vector<PrinterExchange>& exchanges = facts.exchanges;
  if (const auto refused =
          std::find_if(exchanges.begin(), exchanges.end(), refused_key);
      refused != exchanges.end()) {
    hints.push_back("the printer refused the API key (" +
                    status_text(*refused) + "): check api_key in " +
                    shown(facts.config_path));
  }

  const HttpFailure* http =
      facts.error != nullptr ? facts.error->http_failure() : nullptr;
  const bool troubled =
      http != nullptr ||
      (facts.error != nullptr && facts.error->json_failure()) ||
      std::any_of(exchanges.begin(), exchanges.end(), unusual_status);
  std::optional<std::string> address;
  if (facts.printer && troubled) address = address_hint(facts.printer->ip_addr);
  if (address) {
    hints.push_back(*address);
  } else if (http != nullptr) {
    if (std::string hint = fault_hint(*http, facts); !hint.empty())
      hints.push_back(std::move(hint));
  }
  add_reply_hints(facts, address.has_value(), hints);

  if (facts.error != nullptr) {
    if (const FileFailure* file = facts.error->file_failure())
      add_file_hint(*file, facts, hints);
  }

  if (facts.printer && !facts.printer->api_key.empty() && facts.config_mode &&
      (*facts.config_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", *facts.config_mode & 0777u);
    hints.push_back(shown(facts.config_path) +
                    " holds the API key, and other users can read it (mode " +
                    mode + "): chmod 600 " + shell_word(facts.config_path));
  }

  for (std::string& hint : hints) hint.insert(0, "hint: ");
  return hints;
}

}  // namespace vandrel
