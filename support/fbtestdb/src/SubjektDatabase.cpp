/*
 * Creates a test database file with one table of generated company rows. createSubjektDatabase
 * makes the file and hands over to addSubjektTable, which builds the CREATE and INSERT statements,
 * supplies the rows through a callback and adds the primary key last. Apart from the name, which
 * the caller provides per index, the values are computed from the row's ID, so repeated runs agree
 * on them. The overloads taking a vector wrap it in a function and join the same path.
 */
#include "fbtestdb/SubjektDatabase.h"

#include <cstdio>
#include <stdexcept>

namespace kontrola::fbtestdb {
namespace {

const char* const kPlaces[] = {"Ljubljana", "Maribor", "Celje", "Kranj", "Koper", "Novo mesto",
                               "Velenje", "Ptuj", "Murska Sobota", "Škofja Loka", "Žalec", "Črnomelj"};

std::string quoted(const std::string& identifier, int dialect)
{
    if (dialect < 3)
        return identifier; // dialect 1 has no quoted names
    std::string out = "\"";
    // A quote inside the name is doubled, so that it cannot end the identifier early: a"b becomes
    // "a""b".
    for (char c : identifier) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// The date `days` after 2001-01-01, as YYYY-MM-DD.
std::string dateAfter2001(std::size_t days)
{
    // Civil-from-days (Howard Hinnant), from 1970-01-01; 2001-01-01 is day 11323.
    long z = 11323 + static_cast<long>(days % 9000) + 719468;
    // Adding 719468 moved day 0 to 0000-03-01, so a leap day falls at the end of its year. For
    // days = 1, z is 730792: era 5, doe 307, yoe 0, mp 10, d 2, m 1, and y is 2000 + 1 because
    // January still belongs to the year that began in March. The modulo by 9000 makes 2025-08-22
    // the latest date.
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2);
    char text[32];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
    return text;
}

} // namespace

void addSubjektTable(EmbeddedDatabase& database, std::size_t count,
                     const std::function<std::string(std::size_t)>& nameAt, const SubjektOptions& options)
{
    // The dialect comes from the database, not from the options, so the quoting fits the database
    // actually passed in.
    const std::string table = quoted(options.tableName, database.sqlDialect());
    std::string ddl = "CREATE TABLE " + table
                      + " (ID INTEGER NOT NULL, SIFRA CHAR(8), "
                      + (options.nazivColumn ? "NAZIV VARCHAR(120), " : "")
                      + "NASLOV VARCHAR(80), KRAJ VARCHAR(40), DAVCNA CHAR(10), DATUM DATE, PROMET NUMERIC(15,2))";
    database.execute(ddl);
    std::string insert = "INSERT INTO " + table + " (ID, SIFRA, "
                         + (options.nazivColumn ? "NAZIV, " : "")
                         + "NASLOV, KRAJ, DAVCNA, DATUM, PROMET) VALUES (?, ?, "
                         + (options.nazivColumn ? "?, " : "") + "?, ?, ?, ?, ?)";
    // The values must follow the column order of the INSERT, and NAZIV has to be present or absent
    // in the CREATE, both INSERT lists and the row alike. Row 0 has ID 1 and gets S0000001, "Cesta
    // 2. maja 2", Maribor, 0010007919, 2001-01-02 and 1.25.
    database.insertRows(insert, count, [&](std::size_t i) {
        const std::size_t id = i + 1;
        char sifra[32], davcna[32], promet[48];
        // The modulo keeps the code within CHAR(8); codes repeat after ten million rows.
        std::snprintf(sifra, sizeof sifra, "S%07zu", id % 10000000);
        std::snprintf(davcna, sizeof davcna, "%010llu",
                      static_cast<unsigned long long>((id * 7919 + 10000000) % 10000000000ULL));
        std::snprintf(promet, sizeof promet, "%zu.%02zu", id + id / 4, (id % 4) * 25);
        Row row;
        row.reserve(8);
        row.emplace_back(std::to_string(id));
        row.emplace_back(sifra);
        if (options.nazivColumn)
            row.emplace_back(nameAt(i));
        row.emplace_back("Cesta " + std::to_string(id % 97 + 1) + ". maja " + std::to_string(id % 150 + 1));
        row.emplace_back(kPlaces[id % (sizeof kPlaces / sizeof kPlaces[0])]);
        row.emplace_back(davcna);
        row.emplace_back(dateAfter2001(id));
        row.emplace_back(promet);
        return row;
    });
    // The key is built after the rows: maintaining it per insert costs four
    // times the load.
    database.execute("ALTER TABLE " + table + " ADD PRIMARY KEY (ID)");
}

void addSubjektTable(EmbeddedDatabase& database, const std::vector<std::string>& names,
                     const SubjektOptions& options)
{
    // With the NAZIV column switched off, the list still decides the number of rows.
    addSubjektTable(database, names.size(), [&](std::size_t i) { return names[i]; }, options);
}

void createSubjektDatabase(const std::filesystem::path& file, std::size_t count,
                           const std::function<std::string(std::size_t)>& nameAt, const SubjektOptions& options)
{
    EmbeddedDatabase database = EmbeddedDatabase::create(file, options.characterSet, 16384, options.sqlDialect);
    addSubjektTable(database, count, nameAt, options);
    database.close();
}

void createSubjektDatabase(const std::filesystem::path& file, const std::vector<std::string>& names,
                           const SubjektOptions& options)
{
    createSubjektDatabase(file, names.size(), [&](std::size_t i) { return names[i]; }, options);
}

} // namespace kontrola::fbtestdb
