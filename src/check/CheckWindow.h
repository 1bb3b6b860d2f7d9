#pragma once
#include "engine/DatabaseKind.h"

#include <string>

namespace kontrola::check {

// What the check run and the company register discovery read and write of
// the window.
class CheckWindow {
public:
    virtual ~CheckWindow() = default;
    // The alias box's current text.
    virtual std::string aliasText() const = 0;
    virtual engine::DatabaseKind kind() const = 0;
    // The directory the directory list shows (a local path).
    virtual std::string directory() const = 0;
    // Whether the user chose that directory (opened it in the list, or chose
    // a drive) since the last kind detection. Only a chosen directory steers
    // a single-database Paradox check; otherwise the alias's own PATH does.
    virtual bool directoryChosen() const = 0;
    // Whether the all-companies check box is ticked.
    virtual bool allCompanies() const = 0;
    // Shows the all-companies check box and ticks it.
    virtual void offerAllCompanies() = 0;
    // Repaints the window (before each company of an all-companies run).
    virtual void repaint() = 0;
};

} // namespace kontrola::check
