#pragma once

namespace kontrola::cli {

// kontrola-check ends at once on SIGINT or SIGTERM, whatever it is doing
// (reading options or input, connecting, waiting on a server, scanning):
// the report lines written so far reach the output whole, standard error
// says "interrupted", and the exit status is 128 plus the signal's number.
// Call it first thing in main (see process::takeSignals).
void stopOnSignals();

} // namespace kontrola::cli
