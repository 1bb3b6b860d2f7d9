#include "DemoNames.h"

#include "fbtestdb/SampleNames.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

namespace kontrola::demo {

namespace {

// A small deterministic generator, so every run writes the same data.
class Lcg {
public:
    explicit Lcg(unsigned seed) : state_(seed * 2654435761u + 1) {}
    std::size_t below(std::size_t n)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>((state_ >> 33) % n);
    }

private:
    std::uint64_t state_;
};

std::string toUpper(const std::string& text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale("sl")).toUTF8String(out);
    return out;
}

std::string toLower(const std::string& text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale("sl")).toUTF8String(out);
    return out;
}

// Only the first letter of every word capital: "Žaga Kovač D.O.O., Kranj".
std::string toTitle(const std::string& text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(text).toTitle(nullptr, icu::Locale("sl")).toUTF8String(out);
    return out;
}

// The same name with one letter's diacritic dropped (č -> c, Š -> S, ...),
// or with one added where there is none; empty when neither applies.
std::string diacriticNearMiss(const std::string& name)
{
    static const std::array<std::pair<std::string, std::string>, 6> swaps = {{
        {"č", "c"}, {"š", "s"}, {"ž", "z"}, {"Č", "C"}, {"Š", "S"}, {"Ž", "Z"},
    }};
    for (const auto& [with, without] : swaps)
        if (const auto at = name.find(with); at != std::string::npos)
            return name.substr(0, at) + without + name.substr(at + with.size());
    if (const auto at = name.find('c'); at != std::string::npos)
        return name.substr(0, at) + "č" + name.substr(at + 1);
    return {};
}

} // namespace

std::vector<std::optional<std::string>> demoSubjectNames(unsigned seed, std::size_t distinct)
{
    Lcg random(seed);
    std::vector<std::string> base;
    base.reserve(distinct);
    for (std::size_t i = 0; i < distinct; ++i)
        base.push_back(fbtestdb::sampleSubjectName(seed * 100003u + i * 7919u));

    std::vector<std::optional<std::string>> names(base.begin(), base.end());
    // Puts a name somewhere after position `after`, so it comes later than
    // the name it repeats or nearly repeats.
    auto insertAfter = [&](std::size_t after, std::optional<std::string> name) {
        const std::size_t at = after + 1 + random.below(names.size() - after);
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), std::move(name));
    };
    auto indexOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        return std::size_t{0};
    };

    // The classic cases every company shows.
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(random.below(names.size())), "Mlin d.o.o.");
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(random.below(names.size())), "Žaga Kovač");
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(random.below(names.size())), "Cena d.o.o.");
    insertAfter(indexOf("Mlin d.o.o."), "MLIN D.O.O.");
    insertAfter(indexOf("Mlin d.o.o."), "Mlin d.o.o. ");
    insertAfter(indexOf("Žaga Kovač"), "ŽAGA KOVAČ");
    insertAfter(indexOf("Žaga Kovač"), "žaga kovač");
    insertAfter(indexOf("Cena d.o.o."), "Čena d.o.o.");

    // Repeats in other case: about one name in eight comes again.
    const std::size_t repeats = distinct / 8;
    for (std::size_t r = 0; r < repeats; ++r) {
        const std::string& original = base[random.below(base.size())];
        std::string repeat;
        switch (random.below(4)) {
        case 0: repeat = toUpper(original); break;
        case 1: repeat = toLower(original); break;
        case 2: repeat = toTitle(original); break;
        default: repeat = original; break;
        }
        insertAfter(indexOf(original), repeat);
    }
    // Near misses: one letter's diacritic, a trailing blank, a doubled blank.
    const std::size_t nearMisses = distinct / 20;
    for (std::size_t m = 0; m < nearMisses; ++m) {
        const std::string& original = base[random.below(base.size())];
        std::string miss;
        switch (random.below(3)) {
        case 0: miss = diacriticNearMiss(original); break;
        case 1: miss = original + " "; break;
        default:
            miss = original;
            if (const auto blank = miss.find(' '); blank != std::string::npos)
                miss.insert(blank, " ");
            break;
        }
        if (!miss.empty() && miss != original)
            insertAfter(indexOf(original), miss);
    }
    // Records without a name: empty texts and nulls, never reported.
    for (std::size_t e = 0; e < 4 + distinct / 60; ++e)
        insertAfter(random.below(names.size()), e % 2 ? std::optional<std::string>() : std::optional<std::string>(""));
    return names;
}

} // namespace kontrola::demo
