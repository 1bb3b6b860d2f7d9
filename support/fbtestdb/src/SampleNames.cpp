/*
 * Turns a row number into a readable business name made of activity, person, legal form and town.
 * The number is split into one digit per word list, and each digit indexes its list. Nothing is
 * random and no state is kept, so a number gives the same name on every run as long as the lists
 * and the order of the picks stay as they are.
 */
#include "fbtestdb/SampleNames.h"

#include <iterator>

namespace kontrola::fbtestdb {
namespace {

const char* const kActivities[] = {
    "Mizarstvo", "Gradbeništvo", "Avtoprevozništvo", "Računovodske storitve", "Elektroinštalacije",
    "Gostinstvo", "Trgovina", "Slikopleskarstvo", "Vodovodne inštalacije", "Kovinarstvo",
    "Frizerski salon", "Čistilni servis", "Kmetijska zadruga", "Svetovanje", "Krovstvo",
    "Avtomehanika", "Pekarna", "Zidarstvo", "Ključavničarstvo", "Oblikovanje"};
const char* const kFirstNames[] = {
    "Janez", "Marko", "Ana", "Maja", "Luka", "Nina", "Matej", "Špela", "Žiga", "Urša",
    "Tomaž", "Mojca", "Gašper", "Katja", "Blaž", "Petra", "Rok", "Tjaša", "Jože", "Barbara"};
const char* const kSurnames[] = {
    "Novak", "Horvat", "Kovačič", "Krajnc", "Zupančič", "Potočnik", "Kovač", "Mlakar", "Kos", "Vidmar",
    "Golob", "Turk", "Božič", "Kralj", "Korošec", "Zupan", "Bizjak", "Hribar", "Kotnik", "Rozman",
    "Kavčič", "Petek", "Žagar", "Kolar", "Košir", "Koren", "Mrak", "Oblak", "Šinkovec", "Žnidaršič"};
const char* const kForms[] = {"s.p.", "d.o.o.", "d.d.", "k.d."};
const char* const kPlaces[] = {
    "Ljubljana", "Maribor", "Celje", "Kranj", "Koper", "Novo mesto", "Velenje", "Ptuj", "Murska Sobota",
    "Škofja Loka", "Žalec", "Črnomelj", "Nova Gorica", "Jesenice", "Domžale", "Šentjur", "Kočevje",
    "Slovenj Gradec", "Trbovlje", "Brežice", "Sežana", "Ajdovščina", "Grosuplje", "Vrhnika", "Postojna"};

// Uses the lowest digit of `rest` in base n as the index and leaves the higher digits in `rest`
// for the next call. With 20 items and rest 47 it returns item 7 and leaves 2.
template <typename Array>
const char* pick(const Array& items, std::size_t& rest)
{
    const std::size_t n = std::size(items);
    const char* item = items[rest % n];
    rest /= n;
    return item;
}

} // namespace

std::string sampleSubjectName(std::size_t i)
{
    // Mixed-radix digits of i choose each part, so distinct i below the
    // product of the list sizes (20*20*30*4*25 = 1,200,000) give distinct
    // names; beyond that a running number tells them apart.
    std::size_t rest = i;
    const char* activity = pick(kActivities, rest);
    const char* first = pick(kFirstNames, rest);
    const char* surname = pick(kSurnames, rest);
    const char* form = pick(kForms, rest);
    const char* place = pick(kPlaces, rest);
    std::string name = std::string(activity) + " " + first + " " + surname + " " + form + ", " + place;
    // i = 21 gives "Gradbeništvo Marko Novak s.p., Ljubljana" with rest 0; i = 1,200,000 repeats
    // the name of i = 0 with rest 1 and so ends in " 2".
    if (rest > 0)
        name += " " + std::to_string(rest + 1);
    return name;
}

} // namespace kontrola::fbtestdb
