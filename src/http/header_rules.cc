// Header checks and the order of the header lines.
#include "http/header_rules.h"

#include <cstdio>

#include "base/ascii.h"
#include "base/escape.h"

namespace vandrel {
namespace {

// The offset of the first byte that a header value cannot hold, or npos.
std::size_t find_invalid_header_byte(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
  return find_invalid_header_byte(value) == std::string_view::npos;
}

bool is_valid_header_name(std::string_view name) { return is_http_token(name); }

std::optional<std::string> header_fault(
    const std::vector<HttpHeader>& headers) {
  for (const HttpHeader& header : headers) {
    if (!is_valid_header_name(header.name))
      return "invalid header name `" + escape_controls(header.name) + "`";
    if (const std::size_t bad = find_invalid_header_byte(header.value);
        bad != std::string_view::npos) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02x",
                    static_cast<unsigned char>(header.value[bad]));
      return "the value of header `" + header.name + "` holds the byte " +
             byte + ", which a header value cannot hold";
    }
  }
  return std::nullopt;
}

std::vector<std::string> header_lines(const Hop& hop) {
  std::string host = hop.url.host;
  if (hop.url.port) host += ":" + std::to_string(*hop.url.port);
  std::vector<std::string> lines = {"Host:", "host: " + host, "accept: */*"};
  if (hop.authorization)
    lines.push_back("authorization: " + *hop.authorization);
  // The length of the body is the client's to state, exactly once: a caller's
  // "content-length" keeps its place in the order but carries the true size,
  // and goes when a redirect has dropped the body.
  const std::string body_length =
      hop.body ? "content-length: " + std::to_string(hop.body->size()) : "";
  bool length_sent = false;
  for (const HttpHeader& header : hop.headers) {
    if (equals_ignoring_ascii_case(header.name, "content-length")) {
      if (hop.body && !length_sent) lines.push_back(body_length);
      length_sent = true;
      continue;
    }
    // curl drops a line whose value is blank.
    const bool blank =
        header.value.find_first_not_of(" \t") == std::string::npos;
    lines.push_back(ascii_lower(header.name) +
                    (blank ? ";" : ": " + header.value));
  }
  if (hop.body && !length_sent) lines.push_back(body_length);
  lines.push_back("Expect:");
  lines.push_back("Proxy-Connection:");
  return lines;
}

}  // namespace vandrel
