#pragma once
#include "engine/EngineConfig.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace kontrola::app {

// The drives the file-system controls offer: the engine's mapped drive
// letters, then the file-system root.
class DriveTable {
public:
    struct Drive {
        QString name;                 // "C:" or "/"
        std::filesystem::path root;   // the directory that stands for it
    };

    explicit DriveTable(const engine::DriveMap& drives);
    // The drives of the engine's configuration; the root alone when the
    // engine cannot be started (alias discovery reports that failure).
    static DriveTable configured();

    const std::vector<Drive>& drives() const { return drives_; }
    const engine::DriveMap& map() const { return map_; }
    // The drive a directory lies on: the mapped drive whose directory holds
    // it most closely, else the root.
    std::size_t driveOf(const std::filesystem::path& directory) const;

private:
    engine::DriveMap map_;
    std::vector<Drive> drives_;
};

} // namespace kontrola::app
