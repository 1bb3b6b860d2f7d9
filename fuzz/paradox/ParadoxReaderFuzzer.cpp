// Opens arbitrary bytes as a Paradox table and reads every field of every
// record: the reader must give records or an Error, never crash or hang.
#include "engine/Error.h"
#include "engine/paradox/ParadoxDriver.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kontrola::engine;
    try {
        ParadoxOpenOptions options;
        // The first byte picks a forced code page now and then, so multibyte
        // decoding is fuzzed as well (no real table has a header that short).
        if (size > 0 && data[0] == 0xFE)
            options.forcedCodePage = 932;
        auto cursor = openParadoxTable(std::span<const unsigned char>(data, size), "fuzz.db", options);
        std::size_t columns = cursor->fields().size();
        for (int pass = 0; pass < 2; ++pass) {
            for (; !cursor->eof(); cursor->next())
                for (std::size_t i = 0; i < columns; ++i)
                    (void)cursor->text(i);
            cursor->first();
        }
    } catch (const Error&) {
    }
    return 0;
}
