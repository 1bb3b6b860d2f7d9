#pragma once
#include <string_view>

namespace kontrola::check {

// The seen-names list of one check: for each key, the first name read with it.
class SeenNames {
public:
    virtual ~SeenNames() = default;
    // Looks the name's key up. When an entry for it holds a non-empty first
    // name, returns that name (valid as long as the list); otherwise adds an
    // entry with this name as its first name and returns the empty text.
    virtual std::string_view firstNameFor(std::string_view name) = 0;
};

} // namespace kontrola::check
