#pragma once
#include "engine/Error.h"

namespace kontrola::cli {

// The report cannot be written (a full disk, a closed pipe): the run ends at
// once, whatever --keep-going says, since no later line could be written.
class OutputError : public engine::Error {
public:
    using engine::Error::Error;
};

} // namespace kontrola::cli
