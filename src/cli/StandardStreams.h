#pragma once

namespace kontrola::cli {

// Makes sure descriptors 0, 1 and 2 are open before anything else opens a
// file, so no library's file lands on them and takes the report or the
// messages. A closed standard input or error is opened on /dev/null. A
// closed standard output is opened on /dev/null too, and then false: the
// report would have nowhere to go.
bool openStandardDescriptors();

} // namespace kontrola::cli
