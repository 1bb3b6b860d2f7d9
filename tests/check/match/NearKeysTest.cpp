#include "check/match/EditDistance.h"
#include "check/match/NearKeys.h"
#include "check/match/WordEdits.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace kontrola::check::match {
namespace {

std::size_t characters(const std::string& utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::u32string icuDecoded(const std::string& utf8)
{
    std::u32string out;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        out += static_cast<char32_t>(text.char32At(i));
    return out;
}

std::string utf8(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text)
        icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
    return out;
}

// Keys joined pair by pair into groups.
struct Groups {
    explicit Groups(std::size_t keys) : parent(keys) { std::iota(parent.begin(), parent.end(), 0u); }
    std::uint32_t root(std::uint32_t n)
    {
        while (parent[n] != n)
            n = parent[n] = parent[parent[n]]; // halving the path keeps long runs of pairs linear
        return n;
    }
    void join(std::uint32_t a, std::uint32_t b) { parent[root(a)] = root(b); }
    std::vector<std::uint32_t> parent;
};

TEST(EditDistanceTest, Cases)
{
    struct Case {
        std::u32string a, b;
        int limit, expected;
    };
    const Case cases[] = {
        {U"mlinarstvo", U"mlinarstvo", 1, 0},
        {U"mlinarstvo", U"mlinartvo", 1, 1},   // a deletion
        {U"mlinarstvo", U"mlinarsstvo", 1, 1}, // an insertion
        {U"mlinarstvo", U"mlinarxtvo", 1, 1},  // a replacement
        {U"mlinarstvo", U"mlinartsvo", 1, 2},  // two letters swapped: two edits, over the limit
        {U"mlinarstvo", U"mlinartsvo", 2, 2},
        {U"kos", U"kosovel", 2, 3},            // lengths too far apart
        {U"", U"ab", 2, 2},
        {U"\u010debela", U"cebela", 1, 1},     // characters, not bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundedEditDistance(c.a, c.b, c.limit), c.expected)
            << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
}

// Only a band of the table is computed: random texts of a few letters, of
// equal and unequal lengths, measure as the whole table does.
TEST(EditDistanceTest, TheBandMeasuresAsTheWholeTable)
{
    const auto whole = [](const std::u32string& a, const std::u32string& b) {
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i)
            for (std::size_t j = 0; j <= b.size(); ++j)
                d[i][j] = i == 0 ? static_cast<int>(j)
                    : j == 0     ? static_cast<int>(i)
                                 : std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                       d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        return d[a.size()][b.size()];
    };
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        std::u32string a, b;
        for (std::size_t size = random() % 14; a.size() < size;)
            a += U"abc"[random() % 3];
        for (std::size_t size = random() % 14; b.size() < size;)
            b += U"abc"[random() % 3];
        for (const int limit : {0, 1, 2, 3}) {
            const int expected = std::min(whole(a, b), limit + 1);
            ASSERT_EQ(boundedEditDistance(a, b, limit), expected)
                << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end()) << ", limit " << limit;
        }
    }
}

struct KeySet {
    std::vector<std::u32string> wide; // as characters, for measuring every pair
    std::vector<std::string> keys;    // as UTF-8
};

// Up to `edits` edits anywhere, blanks included, some of two UTF-8 bytes.
void edit(std::u32string& key, unsigned edits, std::mt19937& random)
{
    const std::u32string letters = U"abc\u010D";
    for (; edits > 0 && !key.empty(); --edits) {
        const std::size_t at = random() % key.size();
        switch (random() % 3) {
        case 0: key.erase(at, 1); break;
        case 1: key.insert(at, 1, letters[random() % letters.size()]); break;
        default: key[at] = letters[random() % letters.size()]; break;
        }
    }
}

// Dense: two words of a few, edited, so most keys have many near ones.
KeySet denseKeys()
{
    std::mt19937 random(7);
    const std::vector<std::string> words = {"mlin", "kos", "pekarna", "kruh", "gradnje", "horvat", "novak", "zupan",
        "\xC5\xBEupan", "\xC4\x8D" "ebelar"}; // župan, čebelar: characters of two bytes
    KeySet set;
    for (int i = 0; i < 400; ++i) {
        std::u32string key = icuDecoded(words[random() % words.size()] + " " + words[random() % words.size()]);
        edit(key, random() % 3, random);
        set.wide.push_back(key);
        set.keys.push_back(utf8(key));
    }
    return set;
}

// Sparse: random keys, each with a copy one or two edits away, so a pair
// is mostly joined by one shared text alone, and a filing lost loses it.
KeySet sparseKeys()
{
    std::mt19937 random(11);
    const std::u32string letters = U"abcdefgh \u017E";
    // Key i and its copy, 200 + i, of the same legal form (by parity).
    KeySet set;
    std::vector<std::u32string> copies;
    for (int i = 0; i < 200; ++i) {
        std::u32string key;
        for (std::size_t size = 10 + random() % 7; key.size() < size;)
            key += letters[random() % letters.size()];
        copies.push_back(key);
        edit(copies.back(), 1 + random() % 2, random);
        set.wide.push_back(key);
    }
    set.wide.insert(set.wide.end(), copies.begin(), copies.end());
    for (const auto& key : set.wide)
        set.keys.push_back(utf8(key));
    return set;
}

// The longest key filed by deletions in the long keys' test: shorter than
// the program's, so the keys around it stay few characters long and the
// test quick; the length where segments take over is a parameter alike.
constexpr std::size_t testDeletionsUpTo = 50;

// Long: keys about as long as the longest filed by deletions and longer,
// each with a copy one or two edits away (deleted, inserted or replaced
// characters) at its start, in its middle or at its end, so pairs lie on
// both sides of that length and across it.
KeySet longKeys()
{
    std::mt19937 random(13);
    const std::u32string letters = U"abcdefgh \u017E";
    const std::size_t sizes[] = {testDeletionsUpTo - 3, testDeletionsUpTo - 2, testDeletionsUpTo - 1,
        testDeletionsUpTo, testDeletionsUpTo + 1, testDeletionsUpTo + 2, testDeletionsUpTo + 3, 120, 333};
    KeySet set;
    std::vector<std::u32string> copies;
    for (int i = 0; i < 180; ++i) {
        std::u32string key;
        for (const std::size_t size = sizes[random() % std::size(sizes)]; key.size() < size;)
            key += letters[random() % letters.size()];
        std::u32string copy = key;
        for (unsigned edits = 1 + random() % 2; edits > 0; --edits) {
            // Within three characters of the start or the end, or anywhere.
            const std::size_t where = random() % 3;
            const std::size_t at = where == 0 ? random() % 3
                : where == 1                  ? copy.size() - 1 - random() % 3
                                              : random() % copy.size();
            switch (random() % 3) {
            case 0: copy.erase(at, 1); break;
            case 1: copy.insert(at, 1, letters[random() % letters.size()]); break;
            default: copy[at] = letters[random() % letters.size()]; break;
            }
        }
        copies.push_back(copy);
        set.wide.push_back(key);
    }
    set.wide.insert(set.wide.end(), copies.begin(), copies.end());
    for (const auto& key : set.wide)
        set.keys.push_back(utf8(key));
    return set;
}

// The groups of keys as each one's smallest member.
std::vector<std::uint32_t> groupsOf(Groups& found, std::size_t count)
{
    std::vector<std::uint32_t> least(count, UINT32_MAX);
    for (std::uint32_t n = 0; n < count; ++n)
        least[found.root(n)] = std::min(least[found.root(n)], n);
    std::vector<std::uint32_t> smallest(count);
    for (std::uint32_t n = 0; n < count; ++n)
        smallest[n] = least[found.root(n)];
    return smallest;
}

// The groups the pairs found make are the groups every pair measured makes.
TEST(NearKeysTest, FindsEveryPairWithinTheDistance)
{
    const std::vector<std::string> forms = {"d.o.o.", "s.p."};
    const struct {
        const char* name;
        KeySet set;
        // Keys joined to an earlier one at distances 0, 1, 2 and 3, at least.
        std::size_t joined[4];
        // Distance 3 files every deletion, too many for long keys.
        int largestDistance;
    } sets[] = {{"dense", denseKeys(), {10, 100, 100, 100}, 3}, {"sparse", sparseKeys(), {0, 90, 190, 190}, 3},
        {"long", longKeys(), {0, 80, 170, 0}, 2}};
    for (const auto& [name, set, leastJoined, largestDistance] : sets)
        for (int distance = 0; distance <= largestDistance; ++distance)
            // At distance 2, keys filed by deletions up to the usual length,
            // up to the long keys' test length, or up to 12 characters only,
            // the longer by segments.
            for (const std::size_t deletionsUpTo : distance == 2
                     ? std::vector<std::size_t>{nearKeysDeletionsUpTo, testDeletionsUpTo, 12}
                     : std::vector<std::size_t>{nearKeysDeletionsUpTo})
            // Every filing at once on one or more threads; in a few slices
            // (three or four at distance 1) or in many.
            for (const auto& [slice, threads] : {std::pair{std::size_t{4} << 20, 1u},
                     std::pair{std::size_t{4} << 20, 2u}, std::pair{std::size_t{4} << 20, 3u},
                     std::pair{std::size_t{2500}, 1u}, std::pair{std::size_t{500}, 1u}}) {
                const std::size_t count = set.keys.size();
                Groups byPairs(count);
                for (std::uint32_t a = 0; a < count; ++a)
                    for (std::uint32_t b = 0; b < a; ++b)
                        if (a % 2 == b % 2 && boundedEditDistance(set.wide[a], set.wide[b], distance) <= distance)
                            byPairs.join(a, b);
                Groups found(count);
                NearKeys near(distance, slice, slice > 500 ? slice : 0, threads, deletionsUpTo);
                for (std::uint32_t n = 0; n < count; ++n)
                    near.add(n, characters(set.keys[n]));
                near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{set.keys[n], forms[n % 2]}; },
                    [&](std::uint32_t a, std::uint32_t b) { return found.root(a) == found.root(b); },
                    [&](std::uint32_t a, std::uint32_t b) { found.join(a, b); });
                const auto expected = groupsOf(byPairs, count);
                EXPECT_EQ(groupsOf(found, count), expected)
                    << name << " keys, distance " << distance << ", slices of " << slice << ", threads " << threads
                    << ", deletions up to " << deletionsUpTo;
                std::size_t joined = 0;
                for (std::uint32_t n = 0; n < count; ++n)
                    joined += expected[n] != n;
                EXPECT_GE(joined, leastJoined[distance]) << name << " keys must give near pairs to find";
            }
}

// The pairs of keys within the distance word by word, as the rule counts
// edits: a misspelt word may sort elsewhere among the others ("ačbbbb
// baaaaaa", "baaaaaa bbbbbbb").
std::set<std::pair<std::uint32_t, std::uint32_t>> pairsTheRuleAllows(
    const std::vector<std::string>& keys, int distance, const WordRule& rule)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> allowed;
    ChangedWord changed[2];
    const auto count = static_cast<std::uint32_t>(keys.size());
    for (std::uint32_t a = 0; a < count; ++a)
        for (std::uint32_t b = a + 1; b < count; ++b)
            if (keys[a] != keys[b] && wordEdits(keys[a], keys[b], distance, rule, changed) <= distance)
                allowed.emplace(a, b);
    return allowed;
}

// The pairs `near` finds among keys of one legal form under the word rule,
// every pair reported.
std::set<std::pair<std::uint32_t, std::uint32_t>> pairsFoundByWords(
    NearKeys& near, const std::vector<std::string>& keys, const WordRule& rule)
{
    const std::string forms = "|doo";
    near.reportEveryPair();
    near.deleteOnlyAsWordsAllow(rule);
    for (std::uint32_t n = 0; n < keys.size(); ++n)
        near.add(n, characters(keys[n]), keys[n]);
    std::set<std::pair<std::uint32_t, std::uint32_t>> found;
    near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{keys[n], forms}; },
        [](std::uint32_t, std::uint32_t) { return false; },
        [&](std::uint32_t a, std::uint32_t b) { found.emplace(std::min(a, b), std::max(a, b)); });
    return found;
}

// With the word rule, keys are filed only under deletions inside words long
// enough to misspell; every pair the rule allows within the distance is
// still found. Keys are fingerprint words as similar mode files them
// (sorted, each once, each long enough to be editable) of few letters, so
// that many pairs meet, one or two edits apart within a word or across two.
TEST(NearKeysTest, WithTheWordRuleFindsEveryPairTheRuleAllows)
{
    const WordRule rule{7, 2};
    std::mt19937 random(17);
    const std::u32string letters = U"ab\u010D";
    const auto word = [&] {
        std::u32string w;
        for (std::size_t size = 6 + random() % 5; w.size() < size;)
            w += letters[random() % letters.size()];
        return w;
    };
    // A key's words sorted and each once, as a fingerprint has them; empty
    // when a word is too short to be filed at all.
    const auto keyOf = [&](std::vector<std::u32string> words) {
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        std::string key;
        for (const auto& w : words) {
            if (w.size() + 1 < rule.minimumLength)
                return std::string();
            key += (key.empty() ? "" : " ") + utf8(w);
        }
        return key;
    };
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::u32string> words;
        for (std::size_t n = 1 + random() % 3; words.size() < n;)
            words.push_back(word());
        keys.push_back(keyOf(words));
        // Copies with edits inside the words, one or two in all.
        for (int copy = 0; copy < 3; ++copy) {
            std::vector<std::u32string> edited = words;
            for (unsigned edits = 1 + random() % 2; edits > 0; --edits) {
                std::u32string& w = edited[random() % edited.size()];
                const std::size_t at = random() % w.size();
                switch (random() % 3) {
                case 0: w.erase(at, 1); break;
                case 1: w.insert(at, 1, letters[random() % letters.size()]); break;
                default: w[at] = letters[random() % letters.size()]; break;
                }
            }
            keys.push_back(keyOf(edited));
        }
    }
    keys.erase(std::remove(keys.begin(), keys.end(), std::string()), keys.end());
    for (int distance = 1; distance <= 2; ++distance) {
        const auto allowed = pairsTheRuleAllows(keys, distance, rule);
        EXPECT_GE(allowed.size(), distance == 1 ? 300u : 600u) << "the keys must give pairs to find";
        // All at once, on one thread or two; in passes (some 5 at distance
        // 1, 7 at distance 2) on two threads; in slices of 3,000; at
        // distance 2 keys from 11 characters on by their word groups.
        const std::size_t passing = distance == 1 ? 4000 : 20000;
        const std::size_t all = nearKeysDeletionsUpTo;
        for (const auto& [slice, atOnce, threads, deletionsUpTo] :
            {std::tuple{std::size_t{4} << 20, std::size_t{4} << 20, 1u, all},
                std::tuple{std::size_t{4} << 20, std::size_t{4} << 20, 2u, all},
                std::tuple{std::size_t{4} << 20, passing, 2u, all}, std::tuple{std::size_t{3000}, std::size_t{0}, 1u, all},
                std::tuple{std::size_t{4} << 20, std::size_t{4} << 20, 2u, std::size_t{12}}}) {
            NearKeys near(distance, slice, atOnce, threads, deletionsUpTo);
            const auto found = pairsFoundByWords(near, keys, rule);
            std::size_t missed = 0;
            for (const auto& pair : allowed)
                missed += !found.count(pair);
            EXPECT_EQ(missed, 0u) << "distance " << distance << ", slices of " << slice << ", at once " << atOnce
                                  << ", threads " << threads << ", deletions up to " << deletionsUpTo;
            // Passes hold a share of the filings (else the slices took over);
            // at distance 1 the few filings are below each bucket's margin.
            if (atOnce == passing && distance == 2) {
                EXPECT_LT(near.mostFilingsHeld(), near.filings() / 2);
            }
        }
    }
}

// Thousands of keys one letter apart share one deleted text, far more
// filings under one hash than a bucket of the one-pass filing holds: the
// slices take over and every key still joins the one group, as they do.
TEST(NearKeysTest, KeysSharingOneTextOverflowABucket)
{
    std::vector<std::string> keys;
    for (char32_t c = 0x100; c < 0x100 + 3000; ++c) {
        std::string key = "mlinarstvo kos ";
        key += static_cast<char>(0xC0 | (c >> 6));
        key += static_cast<char>(0x80 | (c & 0x3F));
        keys.push_back(key);
    }
    for (const std::size_t atOnce : {std::size_t{24} << 20, std::size_t{0}}) {
        NearKeys near(1, 8u << 20, atOnce);
        for (std::uint32_t n = 0; n < keys.size(); ++n)
            near.add(n, characters(keys[n]));
        Groups found(keys.size());
        std::size_t pairs = 0;
        near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{keys[n], "d.o.o."}; },
            [&](std::uint32_t a, std::uint32_t b) { return found.root(a) == found.root(b); },
            [&](std::uint32_t a, std::uint32_t b) {
                ++pairs;
                found.join(a, b);
            });
        const std::uint32_t group = found.root(0);
        for (std::uint32_t n = 0; n < keys.size(); ++n)
            ASSERT_EQ(found.root(n), group) << "key " << n << ", filings at once up to " << atOnce;
        EXPECT_EQ(pairs, keys.size() - 1) << "filings at once up to " << atOnce;
    }
}

// A failure on a filing thread reaches the caller, whole, once every thread
// has ended, and no pair is reported from a run that failed.
TEST(NearKeysTest, AFailureOnAnotherThreadReachesTheCaller)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i)
        keys.push_back("pekarna kruh " + std::to_string(i));
    for (const std::uint32_t failing : {std::uint32_t{5}, std::uint32_t{1990}}) {
        NearKeys near(1, 8u << 20, 24u << 20, 2);
        for (std::uint32_t n = 0; n < keys.size(); ++n)
            near.add(n, characters(keys[n]));
        std::size_t pairs = 0;
        try {
            near.forEachNearPair(
                [&](std::uint32_t n) {
                    if (n == failing)
                        throw std::runtime_error("key " + std::to_string(n) + " unreadable");
                    return NearKeys::KeyText{keys[n], ""};
                },
                [](std::uint32_t, std::uint32_t) { return false; }, [&](std::uint32_t, std::uint32_t) { ++pairs; });
            ADD_FAILURE() << "no failure for key " << failing;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "key " + std::to_string(failing) + " unreadable");
        }
        EXPECT_EQ(pairs, 0u);
    }
}

// Two keys of equal words and different legal forms are never near, though
// their filings may share a 32-bit hash: with some 600 filings each at
// distance 2, one pair in ten thousand such keys does, as these two.
TEST(NearKeysTest, EqualWordsOfOtherLegalFormsStayApart)
{
    const std::string words = "kotnik ljubljana mojca oblikovanje";
    const std::string forms[] = {"d.o.o.", "k.d."};
    for (const unsigned threads : {1u, 2u}) {
        NearKeys near(2, 8u << 20, 24u << 20, threads);
        near.add(0, words.size());
        near.add(1, words.size());
        std::size_t pairs = 0;
        near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{words, forms[n]}; },
            [](std::uint32_t, std::uint32_t) { return false; }, [&](std::uint32_t, std::uint32_t) { ++pairs; });
        EXPECT_EQ(pairs, 0u) << "threads " << threads;
    }
}

// Two keys of 40,000 characters one or two edits apart, at the end, in the
// middle or at the start, are found with filings and room for filings that
// do not grow with their length: by deletions they would make 800 million
// each. At distance 1, where a key makes a filing for each character, the
// slices hold a slice's filings, not room for all of a key's.
TEST(NearKeysTest, FilingsOfAVeryLongKeyStayFew)
{
    std::mt19937 random(17);
    std::string key;
    while (key.size() < 40000)
        key += static_cast<char>('a' + random() % 20);
    const struct {
        const char* edits;
        std::string other;
    } cases[] = {
        {"one at the end", key.substr(0, key.size() - 1) + "z"},
        {"two at the end", key.substr(0, key.size() - 3) + "z" + key.substr(key.size() - 2, 1)},
        {"one at the start", "z" + key.substr(1)},
        {"two in the middle", key.substr(0, 20000) + "zz" + key.substr(20000)},
    };
    for (const auto& [edits, other] : cases) {
        for (const std::size_t atOnce : {std::size_t{24} << 20, std::size_t{0}}) {
            NearKeys near(2, 1000, atOnce);
            near.add(0, key.size());
            near.add(1, other.size());
            EXPECT_LE(near.filings(), 2 * 102u) << edits;
            std::size_t pairs = 0;
            near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{n == 0 ? key : other, "d.o.o."}; },
                [](std::uint32_t, std::uint32_t) { return false; }, [&](std::uint32_t, std::uint32_t) { ++pairs; });
            EXPECT_GE(pairs, 1u) << edits;
            EXPECT_LE(near.mostFilingsHeld(), 2048u) << edits;
        }
    }
    NearKeys near(1, 1000, 0);
    near.add(0, key.size());
    near.add(1, key.size());
    std::size_t pairs = 0;
    near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{n == 0 ? key : cases[0].other, ""}; },
        [](std::uint32_t, std::uint32_t) { return false; }, [&](std::uint32_t, std::uint32_t) { ++pairs; });
    EXPECT_GE(pairs, 1u);
    EXPECT_LE(near.mostFilingsHeld(), 4096u) << "filings by slices of 1000";
}

// Keys that share most of their text (a long phrase) and differ in a short
// part of their own, more than the distance apart, are never measured
// pairwise: a candidate method that files them by their shared text would
// measure every pair.
TEST(NearKeysTest, KeysSharingALongPhraseAreNotMeasuredPairwise)
{
    const std::string phrase = "gradbenistvo inzeniring projektiranje nadzor svetovanje storitve";
    std::mt19937 random(29);
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) {
        std::string own = "zz";
        for (int c = 0; c < 12; ++c)
            own += static_cast<char>('k' + random() % 12);
        keys.push_back(phrase + " " + own);
    }
    NearKeys near(2);
    for (std::uint32_t k = 0; k < keys.size(); ++k)
        near.add(k, keys[k].size());
    std::size_t pairs = 0;
    near.forEachNearPair([&](std::uint32_t n) { return NearKeys::KeyText{keys[n], "d.o.o."}; },
        [](std::uint32_t, std::uint32_t) { return false; }, [&](std::uint32_t, std::uint32_t) { ++pairs; });
    EXPECT_EQ(pairs, 0u);
    EXPECT_LT(near.measured(), 10 * keys.size()) << "of " << keys.size() * (keys.size() - 1) / 2 << " pairs";
}


// Keys longer than those filed by deletions, under the word rule, that
// share a long phrase of words that may be misspelt and differ in a word of
// their own: they share most of their word groups, and each pair of them
// was measured under every pair of groups both ways, some thirty times
// (2,000 such names took half a minute). Each pair is measured once, and
// every pair within the distance is still found.
TEST(NearKeysTest, LongKeysSharingAPhraseAreMeasuredOncePerPair)
{
    const WordRule rule{7, 2};
    std::mt19937 random(31);
    const auto word = [&](std::size_t size, char from, int letters) {
        std::string w;
        while (w.size() < size)
            w += static_cast<char>(from + random() % letters);
        return w;
    };
    std::vector<std::string> phraseWords;
    std::size_t phraseSize = 0;
    while (phraseSize <= nearKeysDeletionsUpTo) {
        phraseWords.push_back(word(8 + random() % 4, 'b', 24));
        phraseSize += phraseWords.back().size() + 1;
    }
    // Own words of four letters out of five after "novakovic": many
    // pairs one or two edits apart.
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> words = phraseWords;
        words.push_back("novakovic" + word(4, 'a', 5));
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        std::string key;
        for (const auto& w : words)
            key += (key.empty() ? "" : " ") + w;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const auto allowed = pairsTheRuleAllows(keys, 2, rule);
    ASSERT_GT(allowed.size(), 1000u) << "the keys must give pairs to find";
    NearKeys near(2);
    EXPECT_EQ(pairsFoundByWords(near, keys, rule), allowed);
    EXPECT_LE(near.measured(), keys.size() * (keys.size() - 1) / 2);
}

} // namespace
} // namespace kontrola::check::match
