#include "check/RepeatFinder.h"

#include "check/ExactFinder.h"
#include "check/SeenNameMap.h"
#include "engine/Error.h"

namespace kontrola::check {

void RepeatFinder::addMany(std::span<const std::string_view> names, std::uint64_t firstPosition, Report& report)
{
    RecordIdentity record;
    record.position = firstPosition;
    for (const std::string_view name : names) {
        add(name, record, report);
        ++record.position;
    }
}

std::unique_ptr<RepeatFinder> makeRepeatFinder(const CheckOptions& options, KeyCollator& collator,
    std::string_view company)
{
    switch (options.match) {
    case MatchMode::Exact:
        return std::make_unique<ExactFinder>(std::make_unique<SeenNameMap>(collator), company,
            options.recordIdentity);
    case MatchMode::Fingerprint:
    case MatchMode::Similar:
        break;
    }
    throw engine::Error("This match mode is not available");
}

} // namespace kontrola::check
