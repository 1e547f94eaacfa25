// The hints about what the printer answered: a key refused, a reply that is
// not the report asked for, an upload or a print refused, a storage that
// cannot take a file.
#ifndef VANDREL_HINTS_REPLY_HINTS_H_
#define VANDREL_HINTS_REPLY_HINTS_H_

#include "hints/evidence.h"

namespace vandrel {

// The printer refused the API key, or asks for Digest.
Hint key_refused(const Evidence& evidence);

// A refusal from where a redirect led is not about the key: it went to the
// printer's own origin only.
Hint refused_after_redirect(const Evidence& evidence);

// A status request answered with something else than a report.
Hint status_reply(const Evidence& evidence);

// A report of the right kind whose shape differs from what vandrel reads:
// the member that is missing, a near miss of its name, or what is there.
Hint report_shape(const Evidence& evidence);

// The status answered at the printer's address, the storage API not: a
// firmware without it, which load needs too.
Hint storage_api_missing(const Evidence& evidence);

// A 404 to a status request: what answers may not be the printer.
Hint not_found_advice(const Evidence& evidence);

// The upload was refused: the name printed is on no printer.
Hint file_not_stored(const Evidence& evidence);

// Each upload goes under a new random name, which no file on the printer has:
// its conflict is with something else, most often an upload that the printer
// is still taking in after it was cut short.
Hint upload_conflict(const Evidence& evidence);

// A 404 to the upload, whose path the printer's API always has: no USB
// storage to put it on.
Hint no_usb_storage(const Evidence& evidence);

// The print was refused, after a stored upload or on its own.
Hint print_not_started(const Evidence& evidence);

// Storages that the printer lists as unable to take a file now.
Hint storages_unavailable(const Evidence& evidence);

}  // namespace vandrel

#endif  // VANDREL_HINTS_REPLY_HINTS_H_
