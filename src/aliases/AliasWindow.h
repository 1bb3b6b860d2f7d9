#pragma once
#include "engine/DatabaseKind.h"

#include <string>

namespace kontrola::aliases {

// What alias discovery and kind detection read and write of the window:
// the alias box, the kind, the data directory and the visibility of the
// drive and directory controls.
class AliasWindow {
public:
    virtual ~AliasWindow() = default;
    // Adds a name to the alias box's list (which keeps itself sorted).
    virtual void addAlias(const std::string& name) = 0;
    virtual std::string aliasText() const = 0;
    // Sets the text; this runs no detection.
    virtual void setAliasText(const std::string& text) = 0;
    virtual engine::DatabaseKind kind() const = 0;
    virtual void setKind(engine::DatabaseKind kind) = 0;
    // Moves the directory list to a data path as an alias writes it (a
    // Windows drive path is resolved through the engine's drive mapping).
    // Error when it cannot be entered; the list then stays where it was.
    virtual void setDirectory(const std::string& dataPath) = 0;
    // Shows or hides the drive box, then the directory list.
    virtual void setDirectoryControlsVisible(bool visible) = 0;
    // Forgets that the user chose the directory the list shows: from now on
    // the alias's own PATH is the one a Paradox check reads.
    virtual void forgetDirectoryChoice() = 0;
};

} // namespace kontrola::aliases
