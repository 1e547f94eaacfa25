// The connection's rules, each from the HttpError's values.
#include "hints/connection_hints.h"

#include "base/ascii.h"
#include "base/shown_units.h"
#include "hints/shown_text.h"

namespace vandrel {
namespace {

using Fault = HttpFailure::Fault;

// Names ending in ".local" are answered by multicast DNS, not by the name
// servers.
bool is_multicast_dns_name(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  return host.size() > 6 &&
         equals_ignoring_ascii_case(host.substr(host.size() - 6), ".local");
}

}  // namespace

Hint address_shape(const Evidence& evidence) { return evidence.address; }

// A request through a proxy that failed, or got an answer that is not the
// printer's good one, may have gone wrong at the proxy, and the printer is
// not to blame: the variable that chose the proxy is what to look at.
Hint through_proxy(const Evidence& evidence) {
  const PrinterExchange* last = evidence.last;
  if (last == nullptr || last->proxy.empty() ||
      (evidence.http == nullptr && evidence.json == nullptr &&
       !unusual_status(*last)))
    return std::nullopt;
  const std::string& variable = last->proxy_variable;
  const std::string host =
      last->host.empty() ? "the printer's host" : shown(last->host);
  return "the request went through the proxy " + shown_address(last->proxy) +
         " that " + variable +
         " names, so the proxy may have failed it: to reach the printer "
         "directly, add " +
         host + " to no_proxy, or unset " + variable;
}

Hint connection_fault(const Evidence& evidence) {
  if (evidence.http == nullptr || evidence.address ||
      evidence.last == nullptr || redirected(*evidence.last) ||
      !evidence.http->proxy.empty())
    return std::nullopt;
  const HttpFailure& failure = *evidence.http;
  const std::string host = shown(failure.host);
  const std::string address = host + ":" + std::to_string(failure.port);
  const std::string bound = duration_text(failure.time_limit);
  switch (failure.fault) {
    case Fault::kConnectionRefused:
      return "nothing listens at " + address + ": check ip_addr in " +
             evidence.config + ", and that the printer is on";
    case Fault::kNameNotResolved:
      if (is_multicast_dns_name(failure.host)) {
        return "the name " + host +
               " does not resolve: names ending in .local are answered by "
               "multicast DNS, which this machine's name service may lack "
               "(no mdns entry on the hosts line of /etc/nsswitch.conf, say); "
               "or give the printer's IP address in " +
               evidence.config;
      }
      return "the name " + host + " does not resolve: check ip_addr in " +
             evidence.config + ", or give the printer's IP address";
    case Fault::kNameServerSilent:
      return "no name server answered for " + host +
             ": check this machine's network and name servers, or give the "
             "printer's IP address in " +
             evidence.config;
    case Fault::kNameServerFailed:
      return "the name server failed to look up " + host +
             " (it answered with a failure, or refused): try again later, "
             "check this machine's name servers, or give the printer's IP "
             "address in " +
             evidence.config;
    case Fault::kNoRoute:
      return "no route to " + host +
             ": this machine has no network path to it; check ip_addr in " +
             evidence.config;
    case Fault::kConnectTimeout:
      return "no answer from " + address + " within " + bound +
             " while connecting: check that the printer is on and on this "
             "network";
    case Fault::kHeadTimeout:
      if (evidence.last == evidence.upload) {
        const std::string not_taken = "connected to " + address +
                                      ", but the upload was not taken and "
                                      "answered within " +
                                      bound;
        // The printer took part of the file at a rate that was measured: the
        // link was the bound.
        const UploadMeasure& measured = evidence.facts.upload;
        if (measured.rate && *measured.rate > 0 &&
            measured.taken < measured.size) {
          const double fits =
              *measured.rate *
              std::chrono::duration<double>(failure.time_limit).count();
          return not_taken + ": the printer took it at " +
                 rate_text(*measured.rate) + ", at which a file of at most " +
                 size_text(fits) + " fits within " + bound;
        }
        return not_taken +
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
  return std::nullopt;
}

// A failure where a redirect led: the address there is not the
// configuration's, so the hint names the redirect and what happened there.
Hint redirect_fault(const Evidence& evidence) {
  if (evidence.http == nullptr || evidence.last == nullptr ||
      !redirected(*evidence.last))
    return std::nullopt;
  const HttpFailure& failure = *evidence.http;
  const std::string host = shown(failure.host);
  const std::string address = host + ":" + std::to_string(failure.port);
  const std::string bound = duration_text(failure.time_limit);
  std::string what;
  switch (failure.fault) {
    case Fault::kConnectionRefused:
      what = "nothing listens at " + address;
      break;
    case Fault::kNameNotResolved:
      what = "the name " + host + " does not resolve";
      break;
    case Fault::kNameServerSilent:
      what = "no name server answered for " + host;
      break;
    case Fault::kNameServerFailed:
      what = "the name server failed to look up " + host;
      break;
    case Fault::kNoRoute:
      what = "this machine has no route to " + host;
      break;
    case Fault::kConnectTimeout:
      what = "no answer came from " + address + " within " + bound +
             " while connecting";
      break;
    case Fault::kHeadTimeout:
      what = "no reply came from " + address + " within " + bound;
      break;
    case Fault::kBodyTimeout:
      what = "the reply from there did not end within " + bound;
      break;
    case Fault::kOther:
      return std::nullopt;
  }
  return "the printer redirected " + shown(evidence.last->path) + " to " +
         shown_address(evidence.last->redirected_to) + ", and " + what;
}

}  // namespace vandrel
