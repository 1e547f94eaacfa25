// An ip_addr that gives no host of its own once it stands between "http://"
// and a request's path. The URL Standard skips every slash after "http:", so
// that the path's first word, or a word of the address that the user meant
// as a scheme, would become the host, and the API key would go there.
#ifndef VANDREL_PRINTER_HOSTLESS_ADDRESS_H_
#define VANDREL_PRINTER_HOSTLESS_ADDRESS_H_

#include <optional>
#include <string>
#include <string_view>

namespace vandrel {

struct HostlessAddress {
  enum class Shape {
    kEmpty,               // nothing at all
    kBlank,               // spaces and tabs, or line breaks, alone
    kSlash,               // begins with "/" or "\"
    kScheme,              // begins with a scheme: "ftp://", "http:/", "HTTP:\\"
    kSchemeWithoutColon,  // "http//" or "https\": a host named http(s)
  };
  Shape shape = Shape::kEmpty;
  // What stands before the address that was meant, as the URL parser reads
  // ip_addr (tabs and line breaks taken out): the slashes, or the scheme
  // (in lower case) with its colon and slashes. Empty for kEmpty and kBlank.
  std::string prefix;
  // The rest of ip_addr after `prefix`, as the URL parser reads it: what the
  // user meant as the address, with whatever path follows it.
  std::string rest;
};

// Returns the shape of `ip_addr` when it gives no host of its own; nothing
// for an address that begins with its host (valid or not).
std::optional<HostlessAddress> hostless_address(std::string_view ip_addr);

// Returns why nothing is sent to `address`, for an HttpError of stage build.
// It never quotes the rest, which may hold a password.
std::string hostless_address_cause(const HostlessAddress& address);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_HOSTLESS_ADDRESS_H_
