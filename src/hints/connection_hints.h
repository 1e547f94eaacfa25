// The hints about the connection to the printer: the shape of the address,
// a proxy on the way, and why the connection or the request failed.
#ifndef VANDREL_HINTS_CONNECTION_HINTS_H_
#define VANDREL_HINTS_CONNECTION_HINTS_H_

#include "hints/evidence.h"

namespace vandrel {

// What is wrong with the shape of ip_addr, when that may explain the run.
Hint address_shape(const Evidence& evidence);

// A request through a proxy that failed, or got an answer that is not the
// printer's good one, may have gone wrong at the proxy, and the printer is
// not to blame: the variable that chose the proxy is what to look at.
Hint through_proxy(const Evidence& evidence);

// Why the connection to the printer failed, in the words of ip_addr.
Hint connection_fault(const Evidence& evidence);

// A failure where a redirect led: the address there is not the
// configuration's, so the hint names the redirect and what happened there.
Hint redirect_fault(const Evidence& evidence);

}  // namespace vandrel

#endif  // VANDREL_HINTS_CONNECTION_HINTS_H_
