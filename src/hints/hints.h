// What a person at a terminal is told after a run's output and its error
// line: a few short lines beginning "hint: ", each naming a cause in the
// user's words and what to do. They come from the values of the run (its
// Error, the configuration and its path, the printer's replies), never from
// the texts of messages.
#ifndef VANDREL_HINTS_HINTS_H_
#define VANDREL_HINTS_HINTS_H_

#include <string>
#include <vector>

#include "hints/run_facts.h"

namespace vandrel {

// Returns the hint lines for `facts`, each beginning "hint: " and without a
// line feed; none for a run that went as it should.
std::vector<std::string> hints_for(const RunFacts& facts);

}  // namespace vandrel

#endif  // VANDREL_HINTS_HINTS_H_
