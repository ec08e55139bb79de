/*
 * Writes the demo database's reference tables (site, countries, customers and suppliers, breeders,
 * articles and breeds, transport and staff, inspection codes, column descriptions and
 * administration settings) and collects the codes that later data generation picks from into a
 * DemoReference. writeReferenceData is the only entry point: it calls one writer per section in a
 * fixed order, and each writer opens RowWriters on the shared database and DemoBatch and inserts
 * rows from the constant tables below. Only the breeder section draws from the DemoRandom, so
 * every other reference row is the same for every seed, and the generator state handed back to the
 * caller depends on how many breeder draws were needed. articlesOf and breedsOf then filter the
 * filled reference by family letter.
 */
#include "app/demo/demo_reference.h"

#include <QSet>

namespace varen::demo {
namespace {

using db::Value;

// Turns a null or empty C string into a default-constructed Value, so optional fields such as a
// supplier category, a lesion family or a truck label go through the same call as filled ones;
// other strings are decoded as UTF-8 because many labels carry accents.
Value text(const char* s)
{
    return s && *s ? Value(QString::fromUtf8(s)) : Value();
}
// Unlike text, this always gives a QString, empty for an empty input; it is used for comparisons,
// concatenations and the codes copied into the reference.
QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// ---- Site ----

constexpr const char* kSiteCee = "FR56123001";

// Writes the single site row; the values follow the order of the column list given to the
// RowWriter. The same CEE constant is copied into ref.siteCee by writeReferenceData, so the two
// cannot disagree.
void writeSite(db::Database& db, DemoBatch& batch)
{
    RowWriter w(db, batch, "INFABAT",
                {"CEE", "L1", "L2", "L3", "TEL", "FAX", "SIRET", "APE", "IPG", "NO_OFIVAL", "ADMAIL"});
    w.insert({text(kSiteCee), text("ABATTOIR DE KERVAREN"), text("Zone artisanale de Kerlann"), text("56500 LOCMINE"),
              text("02 97 60 12 34"), text("02 97 60 12 35"), text("41234567800017"), text("1011Z"), text("56123"),
              text("560123"), text("contact@abattoir-kervaren.fr")});
}

// ---- Countries, customers, suppliers ----

struct Country {
    const char* code;
    const char* label;
    // Written to PAYS as "O" or "N" in the UE column.
    bool ue;
};
// France is written to PAYS like the others but is the only code left out of ref.countries, so
// that list holds just the eleven foreign codes, two of them outside the UE.
const Country kCountries[] = {
    {"FR", "France", true},   {"BE", "Belgique", true}, {"DE", "Allemagne", true},    {"ES", "Espagne", true},
    {"IT", "Italie", true},   {"IE", "Irlande", true},  {"NL", "Pays-Bas", true},     {"LU", "Luxembourg", true},
    {"DK", "Danemark", true}, {"PL", "Pologne", true},  {"GB", "Royaume-Uni", false}, {"CH", "Suisse", false},
};

struct Firm {
    // Written as an integer. Customers use 1 to 9 and suppliers 101 to 112, so the two ranges do
    // not overlap.
    int code;
    const char* name;
    // Only suppliers carry a category; it is null in every customer row and writeFirms never
    // writes it to USAGERS.
    const char* categ;
    const char* address;
    const char* cp;
    const char* town;
};
const Firm kCustomers[] = {
    {1, "VIANDES DE L'OUST", nullptr, "Rue du Commerce", "56800", "PLOERMEL"},
    {2, "BRETAGNE SALAISONS", nullptr, "ZI Sud-Est", "35000", "RENNES"},
    {3, "BOUCHERIE LE GALL", nullptr, "12 place Saint-Corentin", "29000", "QUIMPER"},
    {4, "ETS MORVAN ET FILS", nullptr, "ZA des Châtelets", "22000", "SAINT-BRIEUC"},
    {5, "COOP ELEVEURS DE LA RANCE", nullptr, "La Grande Prée", "22100", "DINAN"},
    {6, "OUEST AGNEAUX", nullptr, "Route de Vannes", "44000", "NANTES"},
    {7, "BOUCHERIE DU MARCHE", nullptr, "4 rue de Dinan", "35400", "SAINT-MALO"},
    {8, "CHEVRERIE DU PAYS MELLOIS", nullptr, "Le Bourg", "79500", "MELLE"},
    {9, "SALAISONS DU BLAVET", nullptr, "ZI de la Villeneuve", "56300", "PONTIVY"},
};
const Firm kSuppliers[] = {
    {101, "BESTIAUX DU PORHOET", "NEG", "Le Pont", "56490", "MENEAC"},
    {102, "ETS JAFFRE NEGOCE", "NEG", "Kerguer", "56500", "MOREAC"},
    {103, "COOPERATIVE EVEL'UP", "COOP", "ZA du Rohan", "56300", "PONTIVY"},
    {104, "COOP DES MONTS D'ARREE", "COOP", "Route de Brest", "29270", "CARHAIX-PLOUGUER"},
    {105, "LE ROUX BESTIAUX", "NEG", "La Ville Hervé", "22600", "LOUDEAC"},
    {106, "GROUPEMENT OVIN DE BRETAGNE", "COOP", "Kerampuil", "29270", "CARHAIX-PLOUGUER"},
    {107, "MARCHE DE PLOUVARA", "MARC", "Foirail", "22170", "PLOUVARA"},
    {108, "PORCS DU MENE", "COOP", "ZI de Lanrelas", "22230", "MERDRIGNAC"},
    {109, "GAEC DE KERBRAT", "ELEV", "Kerbrat", "56150", "BAUD"},
    {110, "EARL TANGUY", "ELEV", "La Haye", "56120", "JOSSELIN"},
    {111, "CHEVRES ET CABRIS DE L'OUEST", "COOP", "Les Landes", "79500", "MELLE"},
    {112, "ETS GUILLOU ET CIE", "NEG", "Penhoët", "29400", "LANDIVISIAU"},
};

// Fills PAYS, USAGERS, CATEFOURNI and FOURNI and records the foreign country codes, customer codes
// and supplier codes in the reference, each list in table order.
void writeFirms(db::Database& db, DemoBatch& batch, DemoReference& ref)
{
    RowWriter pays(db, batch, "PAYS", {"CODE", "LIBELLE", "UE"});
    for (const Country& c : kCountries) {
        pays.insert({text(c.code), text(c.label), text(c.ue ? "O" : "N")});
        // Comparison is on the decoded QString, so only the exact code "FR" is skipped.
        if (qs(c.code) != "FR")
            ref.countries.push_back(qs(c.code));
    }
    RowWriter usagers(db, batch, "USAGERS", {"CODE", "NOM", "ADR1", "CPOST", "VILLE", "ACTIF"});
    for (const Firm& f : kCustomers) {
        // Every customer and supplier is written with ACTIF "O"; no inactive firm exists in the
        // demo.
        usagers.insert({f.code, text(f.name), text(f.address), text(f.cp), text(f.town), text("O")});
        ref.customers.push_back(f.code);
    }
    // The four categories cover every categ value used in kSuppliers, and they are written before
    // FOURNI.
    RowWriter catefourni(db, batch, "CATEFOURNI", {"CODE", "LIBELLE"});
    catefourni.insert({text("NEG"), text("Négociant")});
    catefourni.insert({text("COOP"), text("Coopérative")});
    catefourni.insert({text("ELEV"), text("Eleveur en direct")});
    catefourni.insert({text("MARC"), text("Marché aux bestiaux")});
    RowWriter fourni(db, batch, "FOURNI", {"CODE", "NOM", "CATEG", "ADR1", "CPOST", "VILLE", "ACTIF"});
    for (const Firm& f : kSuppliers) {
        fourni.insert({f.code, text(f.name), text(f.categ), text(f.address), text(f.cp), text(f.town), text("O")});
        ref.suppliers.push_back(f.code);
    }
}

// ---- Holdings ----

struct Town {
    // The first two characters of cp become the department prefix of each breeder code.
    const char* cp;
    const char* name;
};
// Sixteen towns share eight department prefixes, and pick chooses a town uniformly, so prefix 56
// (five towns) comes up five times as often as 53 (one town).
const Town kTowns[] = {
    {"56500", "LOCMINE"},
    {"56300", "PONTIVY"},
    {"22600", "LOUDEAC"},
    {"35360", "MONTAUBAN-DE-BRETAGNE"},
    {"29270", "CARHAIX-PLOUGUER"},
    {"56800", "PLOERMEL"},
    {"22230", "MERDRIGNAC"},
    {"56120", "JOSSELIN"},
    {"29400", "LANDIVISIAU"},
    {"35290", "SAINT-MEEN-LE-GRAND"},
    {"22160", "CALLAC"},
    {"56150", "BAUD"},
    {"53000", "LAVAL"},
    {"50000", "SAINT-LO"},
    {"49300", "CHOLET"},
    {"79500", "MELLE"},
};
// A place serves both as the breeder's first address line and inside GAEC and SCEA names.
const char* const kPlaces[] = {"KERBRAT",     "LA VILLENEUVE", "KERGOFF",    "LA HAYE",   "PENHOET",   "LE CLOS",
                               "KERANDRE",    "LA METAIRIE",   "LES LANDES", "KERHOAS",   "LE MOULIN", "TREVEN",
                               "LA FONTAINE", "KERLOUAN",      "LA LANDE",   "BEAUSOLEIL"};
const char* const kSurnames[] = {"LE GALL",  "LE ROUX",   "MORVAN",   "GUEGUEN", "LE BIHAN", "TANGUY",  "HERVE",
                                 "LE GOFF",  "PERON",     "JEZEQUEL", "RIOU",    "CADIOU",   "QUERE",   "MADEC",
                                 "LE FLOCH", "BERTHELOT", "CHAUVEL",  "GUILLOU", "BRIAND",   "LEBRETON"};
const char* const kFirstNames[] = {"Yann",   "Erwan",  "Marie",   "Anne",  "Loïc",      "Gwenaël", "Jean",
                                   "Sophie", "Pierre", "Nolwenn", "Hervé", "Catherine", "Ronan",   "Maël"};

// Generates exactly 120 breeders with unique codes and writes them to ELEVEURS, all with country
// FR, storing each code with its department prefix in ref.breeders.
void writeBreeders(db::Database& db, DemoBatch& batch, DemoRandom& random, DemoReference& ref)
{
    RowWriter w(db, batch, "ELEVEURS", {"CODE", "NOM", "ADR1", "CPOST", "VILLE", "PAYS"});
    QSet<QString> used;
    // The loop ends on the number of accepted breeders, not on attempts, so a rejected duplicate
    // costs extra draws and shifts every later random value.
    while (ref.breeders.size() < 120) {
        const Town& town = random.pick(kTowns);
        const QString department = qs(town.cp).left(2);
        // Two prefix digits plus six drawn digits give an eight-character code: town "56500" and a
        // draw of 345678 give "56345678". Eight prefixes times 900000 numbers leave ample room for
        // 120 codes.
        const QString code = department + QString::number(random.between(100000, 999999));
        // A duplicate is skipped before place and surname are drawn, so a rejected attempt
        // consumes only the town and number draws.
        if (used.contains(code))
            continue;
        used.insert(code);
        // Place and surname are drawn for every accepted breeder even when the chosen name form
        // uses only one of them; keeping this order of draws is what keeps the same seed giving
        // the same breeders.
        const QString place = qs(random.pick(kPlaces));
        const QString surname = qs(random.pick(kSurnames));
        QString name;
        // Four equally likely name forms; only the last draws a further value, the first name, so
        // breeders of that form take one extra draw.
        switch (random.below(4)) {
            case 0:
                name = "GAEC DE " + place;
                break;
            case 1:
                name = "EARL " + surname;
                break;
            case 2:
                name = "SCEA DE " + place;
                break;
            default:
                name = surname + ' ' + qs(random.pick(kFirstNames));
                break;
        }
        // The place doubles as the address line, matching the place in GAEC and SCEA names.
        w.insert({code, name, place, text(town.cp), text(town.name), text("FR")});
        ref.breeders.push_back({code, department});
    }
}

// ---- Species, articles, breeds ----

struct ArticleRow {
    const char* code;
    const char* label;
    const char* espece;
    char famille;
    const char* categorie;
    const char* categ;
    const char* categLabel;
    // Zero when the article does not fix a sex; writeSpecies then stores a null QChar in the
    // reference.
    char sexe;
    // Zero for every non-bovine article, which becomes a null QChar in the reference.
    char classLetter;
    // Weight bounds and frequency are not written to any table; they are copied into the reference
    // unchanged for the generator.
    double minWeight, maxWeight;
    int frequency;
};
// Each article has its own CATEGORIE code (A, B, …, VR), so the CATEGORIE rows written from this
// table are one per article. The espece codes group the bovines into GB and VB while famille
// groups them under 'B'.
const ArticleRow kArticles[] = {
    {"JB", "Jeune bovin", "GB", 'B', "A", "JB", "Jeune bovin mâle", 'M', 'A', 260, 480, 25},
    {"TAU", "Taureau", "GB", 'B', "B", "TA", "Taureau", 'M', 'B', 380, 600, 3},
    {"BOE", "Boeuf", "GB", 'B', "C", "BO", "Boeuf", 'M', 'C', 320, 480, 5},
    {"VAC", "Vache", "GB", 'B', "D", "VA", "Vache", 'F', 'D', 260, 460, 40},
    {"GEN", "Génisse", "GB", 'B', "E", "GE", "Génisse", 'F', 'E', 250, 400, 15},
    {"VBL", "Veau de boucherie", "VB", 'B', "V", "VE", "Veau de moins de 8 mois", 0, 'V', 110, 180, 10},
    {"BJ", "Bovin 8 à 12 mois", "VB", 'B', "Z", "JZ", "Jeune bovin de 8 à 12 mois", 0, 'Z', 160, 260, 2},
    {"AGN", "Agneau", "OV", 'O', "L", "AG", "Agneau", 0, 0, 15, 25, 80},
    {"BRE", "Brebis de réforme", "OV", 'O', "S", "BR", "Brebis", 'F', 0, 22, 40, 15},
    {"BEL", "Bélier", "OV", 'O', "SB", "BL", "Bélier", 'M', 0, 30, 50, 5},
    {"CHE", "Chevreau", "CP", 'C', "CH", "CV", "Chevreau", 0, 0, 4, 9, 60},
    {"CHV", "Chèvre de réforme", "CP", 'C', "CR", "CR", "Chèvre", 'F', 0, 18, 35, 35},
    {"BOU", "Bouc", "CP", 'C', "BC", "BC", "Bouc", 'M', 0, 25, 45, 5},
    {"PC", "Porc charcutier", "PC", 'P', "PC", "PC", "Porc charcutier", 0, 0, 80, 110, 85},
    {"TRU", "Truie de réforme", "PC", 'P', "TR", "TR", "Truie", 'F', 0, 150, 250, 12},
    {"VER", "Verrat", "PC", 'P', "VR", "VR", "Verrat", 'M', 0, 160, 280, 3},
};

struct BreedRow {
    // Codes are stored without the family, so the family letter is kept separately for filtering
    // by breedsOf.
    const char* code;
    char famille;
    const char* label;
    const char* typeRacial;
};
// Codes are unique across families: the passport breeds are joined on the code alone.
const BreedRow kBreeds[] = {
    {"38", 'B', "Charolaise", "1"},   {"34", 'B', "Limousine", "1"},      {"79", 'B', "Blonde d'Aquitaine", "1"},
    {"14", 'B', "Aubrac", "1"},       {"23", 'B', "Salers", "1"},         {"71", 'B', "Parthenaise", "1"},
    {"56", 'B', "Montbéliarde", "2"}, {"46", 'B', "Normande", "2"},       {"66", 'B', "Prim'Holstein", "3"},
    {"39", 'B', "Croisé", "2"},       {"OIF", 'O', "Ile-de-France", "1"}, {"OCH", 'O', "Charollais", "1"},
    {"OSU", 'O', "Suffolk", "1"},     {"OTX", 'O', "Texel", "1"},         {"OXX", 'O', "Croisé ovin", "2"},
    {"CAL", 'C', "Alpine", "3"},      {"CSA", 'C', "Saanen", "3"},        {"CXX", 'C', "Croisé caprin", "3"},
    {"PLW", 'P', "Large White", "2"}, {"PLR", 'P', "Landrace", "2"},      {"PPI", 'P', "Piétrain", "1"},
    {"PXX", 'P', "Croisé porc", "2"},
};

// Writes ARTICLES, CATEGORIE, ARTICLES_OF, RACES and PROPRETE from the constant tables, and copies
// every article and breed into the reference in table order.
void writeSpecies(db::Database& db, DemoBatch& batch, DemoReference& ref)
{
    RowWriter articles(db, batch, "ARTICLES", {"CODE", "LIBELLE", "ESPECE", "FAMILLE", "CATEGORIE", "ACTIF"});
    RowWriter categories(db, batch, "CATEGORIE", {"CODE", "ARTICLE", "CATEG", "LIBELLE"});
    RowWriter officials(db, batch, "ARTICLES_OF", {"CODE", "LIBELLE", "CODE_OF"});
    for (const ArticleRow& a : kArticles) {
        // The family char becomes a one-character string for the FAMILLE column.
        const QString famille(QChar::fromLatin1(a.famille));
        articles.insert({text(a.code), text(a.label), text(a.espece), famille, text(a.categorie), text("O")});
        categories.insert({text(a.categorie), text(a.code), text(a.categ), text(a.categLabel)});
        // Only bovine articles get an official row: for VAC the label is "Carcasse vache" and
        // CODE_OF is "OF" plus its categ, giving "OFVA".
        if (a.famille == 'B')
            officials.insert({text(a.code), "Carcasse " + qs(a.label).toLower(), "OF" + qs(a.categ)});
        // The reference entry keeps weight range and frequency alongside the codes, and zero sexe
        // or classLetter becomes a null QChar.
        ref.articles.push_back({qs(a.code), qs(a.label), qs(a.espece), qs(a.categorie), QChar::fromLatin1(a.famille),
                                a.sexe ? QChar::fromLatin1(a.sexe) : QChar(),
                                a.classLetter ? QChar::fromLatin1(a.classLetter) : QChar(), a.minWeight, a.maxWeight,
                                a.frequency});
    }
    RowWriter races(db, batch, "RACES", {"CODE", "FAMILLE", "LIBELLE", "TYPERACIAL"});
    for (const BreedRow& b : kBreeds) {
        races.insert({text(b.code), QString(QChar::fromLatin1(b.famille)), text(b.label), text(b.typeRacial)});
        ref.breeds.push_back({qs(b.code), QChar::fromLatin1(b.famille), qs(b.typeRacial)});
    }
    // Four cleanliness grades, A to D, from clean to very dirty.
    RowWriter proprete(db, batch, "PROPRETE", {"CODE", "LIBELLE"});
    proprete.insert({text("A"), text("Propre")});
    proprete.insert({text("B"), text("Légèrement sale")});
    proprete.insert({text("C"), text("Sale")});
    proprete.insert({text("D"), text("Très sale")});
}

// ---- Transport and staff ----

struct CodeName {
    const char* code;
    const char* name;
    // Entries written with two initialisers leave extra null, which text turns into a default
    // Value, and level 0.
    const char* extra = nullptr;
    int level = 0;
};
const CodeName kTrucks[] = {{"C01", "FG-214-KL", "Bétaillère 2 niveaux"}, {"C02", "GH-553-BR", "Porteur bovins"},
                            {"C03", "EZ-871-TA", "Semi 3 niveaux"},       {"C04", "DK-102-MM", "Porteur porcs"},
                            {"C05", "GA-640-ZE", "Fourgon ovins"},        {"C06", "FN-377-LP", "Porteur mixte"}};
const CodeName kDrivers[] = {{"CH01", "LE BIHAN Yann"}, {"CH02", "PERON Erwan"}, {"CH03", "MADEC Loïc"},
                             {"CH04", "RIOU Ronan"},    {"CH05", "QUERE Hervé"}, {"CH06", "CHAUVEL Maël"}};
const CodeName kHauliers[] = {{"T01", "TRANSPORTS LE ROUX", "LOUDEAC"},
                              {"T02", "TRANSPORTS GUEGUEN", "PONTIVY"},
                              {"T03", "BREIZH ANIMAUX VIVANTS", "CARHAIX-PLOUGUER"},
                              {"T04", "TRANSPORTS DU MENE", "MERDRIGNAC"}};
const CodeName kWeighers[] = {
    {"P1", "MARTIN Paul"}, {"P2", "JEZEQUEL Anne"}, {"P3", "BRIAND Marc"}, {"P4", "TANGUY Lise"}};
// The third field of a grader is the agreement number written to NO_AGREMENT.
const CodeName kGraders[] = {
    {"CL1", "GUEGUEN Anne", "C56-0012"}, {"CL2", "LE GOFF Jean", "C56-0031"}, {"CL3", "CADIOU Sophie", "C22-0007"}};
// Inspection staff: level 1 or 2 narrows the codes they are offered, 0 and 3 see all.
const CodeName kInspectors[] = {{"VET01", "Dr KERGOAT", nullptr, 0},     {"TSV02", "LE FLOCH Nolwenn", nullptr, 1},
                                {"TSV03", "BERTHELOT Gaël", nullptr, 2}, {"TSV04", "HERVE Catherine", nullptr, 3},
                                {"TSV05", "GUILLOU Pierre", nullptr, 1}, {"TSV06", "MORVAN Jean", nullptr, 2}};
// Levels are written to NIVEAU as integers. The two weighing stations get restricted menu rights
// in writeAdministration because their codes start with "PESEE".
const CodeName kUsers[] = {{"ADMIN", "Administrateur", nullptr, 9},
                           {"PESEE1", "Poste de pesée 1", nullptr, 1},
                           {"PESEE2", "Poste de pesée 2", nullptr, 1},
                           {"BUREAU", "Bureau abattoir", nullptr, 2},
                           {"QUALITE", "Service qualité", nullptr, 2}};

// Writes the seven staff and transport tables and stores each code list in the reference, in the
// same order as the constant tables.
void writeStaff(db::Database& db, DemoBatch& batch, DemoReference& ref)
{
    RowWriter camions(db, batch, "CAMIONS", {"CODECAMION", "IMMATRICULATION", "LIBELLE"});
    for (const CodeName& c : kTrucks) {
        camions.insert({text(c.code), text(c.name), text(c.extra)});
        ref.trucks.push_back(qs(c.code));
    }
    RowWriter chauffeurs(db, batch, "CHAUFFEUR", {"CODECHAUF", "NOM"});
    for (const CodeName& c : kDrivers) {
        chauffeurs.insert({text(c.code), text(c.name)});
        ref.drivers.push_back(qs(c.code));
    }
    RowWriter transport(db, batch, "TRANSPORT", {"CODE", "NOM", "VILLE"});
    for (const CodeName& c : kHauliers) {
        transport.insert({text(c.code), text(c.name), text(c.extra)});
        ref.hauliers.push_back(qs(c.code));
    }
    RowWriter peseurs(db, batch, "PESEUR", {"CODE", "NOM"});
    for (const CodeName& c : kWeighers) {
        peseurs.insert({text(c.code), text(c.name)});
        ref.weighers.push_back(qs(c.code));
    }
    RowWriter classifi(db, batch, "CLASSIFI", {"CODE", "NOM", "NO_AGREMENT"});
    for (const CodeName& c : kGraders) {
        classifi.insert({text(c.code), text(c.name), text(c.extra)});
        ref.graders.push_back(qs(c.code));
    }
    RowWriter technic(db, batch, "TECHNIC", {"CODE", "NOM", "NIVEAU"});
    for (const CodeName& c : kInspectors) {
        // The inspector level is written as an integer, not through text.
        technic.insert({text(c.code), text(c.name), c.level});
        ref.inspectors.push_back(qs(c.code));
    }
    RowWriter utiliser(db, batch, "UTILISER", {"CODE", "NOM", "NIVEAU"});
    for (const CodeName& c : kUsers) {
        utiliser.insert({text(c.code), text(c.name), c.level});
        ref.users.push_back(qs(c.code));
    }
}

// ---- Inspection codes ----

struct Organ {
    const char* code;
    const char* label;
    // Inactive organs are still written to ORGANE, with ACTIF "N".
    bool active;
};
const Organ kOrgans[] = {
    {"10001", "Carcasse", true}, {"10002", "Tête", true},       {"10003", "Langue", true},
    {"10004", "Foie", true},     {"10005", "Poumons", true},    {"10006", "Coeur", true},
    {"10007", "Reins", true},    {"10008", "Rate", true},       {"10009", "Intestins", true},
    {"10010", "Plèvre", true},   {"10011", "Péritoine", true},  {"10012", "Mamelle", true},
    {"10013", "Membres", true},  {"10014", "Oesophage", false},
};

struct Lesion {
    const char* code;
    const char* label;
    const char* family;
    // Written as an integer to LESINIVEAU; the family, when null, goes into LESI_OF as a default
    // Value.
    int level;
    bool active;
};
// The family marks the lesions to notify (flukes, warble fly and others).
const Lesion kLesions[] = {
    {"41001", "Abcès", nullptr, 1, true},
    {"41002", "Adhérences", nullptr, 2, true},
    {"41003", "Arthrite", nullptr, 2, true},
    {"41004", "Congestion", nullptr, 3, true},
    {"41005", "Cysticercose", "AUTRE", 1, true},
    {"41006", "Petite douve (dicrocoeliose)", "PDOUVE", 1, true},
    {"41007", "Grande douve (fasciolose)", "GDOUVE", 1, true},
    {"41008", "Distomatose", "DOUVE", 1, true},
    {"41009", "Hypodermose (varron)", "VARON", 2, true},
    {"41010", "Pneumonie", nullptr, 2, true},
    {"41011", "Pleurésie", nullptr, 2, true},
    {"41012", "Péricardite", nullptr, 2, true},
    {"41013", "Néphrite", nullptr, 3, true},
    {"41014", "Lésion évocatrice de tuberculose", "AUTRE", 1, true},
    {"41015", "Ictère", nullptr, 1, true},
    {"41016", "Hématome", nullptr, 3, true},
    {"41017", "Parasitisme", nullptr, 3, true},
    {"41018", "Sclérose", nullptr, 3, true},
    {"41019", "Kyste", nullptr, 3, true},
    {"41020", "Mélanose", nullptr, 3, true},
    {"41021", "Emphysème", nullptr, 2, true},
    {"41022", "Contamination fécale", nullptr, 3, true},
    {"41023", "Echinococcose", "AUTRE", 1, true},
    {"41024", "Lésion ancienne (ne plus saisir)", nullptr, 3, false},
};

struct Pair {
    const char* organ;
    const char* lesion;
    // Written to LESI_ORG as "O" or "N" and copied into the reference for active pairs.
    bool consigns;
    bool active;
};
// Each organ–lesion pair allowed at inspection. The one inactive pair uses the inactive lesion
// 41024, and is written to the table but left out of the reference.
const Pair kPairs[] = {
    {"10001", "41001", true, true},   {"10001", "41003", false, true}, {"10001", "41015", true, true},
    {"10001", "41016", false, true},  {"10001", "41022", false, true}, {"10001", "41005", true, true},
    {"10001", "41009", false, true},  {"10001", "41020", false, true}, {"10002", "41001", false, true},
    {"10002", "41005", false, true},  {"10003", "41001", false, true}, {"10003", "41005", false, true},
    {"10003", "41024", false, false}, {"10004", "41001", false, true}, {"10004", "41006", false, true},
    {"10004", "41007", false, true},  {"10004", "41008", false, true}, {"10004", "41017", false, true},
    {"10004", "41018", false, true},  {"10004", "41019", false, true}, {"10004", "41023", false, true},
    {"10004", "41004", false, true},  {"10005", "41001", false, true}, {"10005", "41010", false, true},
    {"10005", "41011", false, true},  {"10005", "41014", true, true},  {"10005", "41021", false, true},
    {"10005", "41023", false, true},  {"10005", "41002", false, true}, {"10006", "41012", false, true},
    {"10006", "41005", false, true},  {"10006", "41004", false, true}, {"10007", "41013", false, true},
    {"10007", "41019", false, true},  {"10007", "41004", false, true}, {"10008", "41004", false, true},
    {"10008", "41016", false, true},  {"10009", "41017", false, true}, {"10009", "41002", false, true},
    {"10010", "41011", false, true},  {"10010", "41002", false, true}, {"10011", "41002", false, true},
    {"10012", "41001", false, true},  {"10013", "41003", false, true}, {"10013", "41016", false, true},
    {"10013", "41009", false, true},  {"10014", "41001", false, true},
};

struct Incident {
    const char* code;
    const char* label;
    // Written as given to INCID_ESPECE; the reference keeps the same raw string, separators
    // included.
    const char* especes;
    int level;
    // Level and priority are written as integers to INCID_NIVEAU and INCID_AFFPRIO.
    int priority;
    bool consigns;
    bool active;
};
// Species lists use the currency sign as separator, "*" for every species.
const Incident kIncidents[] = {
    {"I01", "Carcasse souillée", "*", 3, 1, false, true},
    {"I02", "Chute au sol", "*", 2, 1, true, true},
    {"I03", "Défaut de saignée", "B¤O¤C", 2, 2, false, true},
    {"I04", "Défaut de fente", "B¤P", 3, 3, false, true},
    {"I05", "Ecorchage défectueux", "B¤O¤C", 3, 3, false, true},
    {"I06", "Contamination digestive", "*", 2, 2, true, true},
    {"I07", "Arrêt de chaîne", "*", 3, 4, false, true},
    {"I08", "MRS non retirés", "B¤O¤C", 1, 1, true, true},
    {"I09", "Boucle absente", "B¤O¤C", 1, 2, false, true},
    {"I10", "Tatouage illisible", "P", 1, 2, false, true},
    {"I11", "Echaudage insuffisant", "P", 3, 3, false, true},
    {"I12", "Hématome d'injection", "B¤P", 2, 3, false, true},
    {"I13", "Ancien code incident", "*", 3, 4, false, false},
};

// No inactive entry here: every non-conformity is written with ACTIF "O" and copied into the
// reference.
const CodeName kNonConformities[] = {
    {"NC01", "Animal sale"},
    {"NC02", "Boiterie"},
    {"NC03", "Animal couché"},
    {"NC04", "Information chaîne alimentaire absente"},
    {"NC05", "Blessure récente"},
    {"NC06", "Signes de maladie"},
    {"NC07", "Identification non conforme"},
    {"NC08", "Animal gestant"},
};

struct Motif {
    const char* code;
    const char* label;
    bool active;
};
const Motif kMotifs[] = {
    {"M01", "Suspicion de tuberculose", true},
    {"M02", "Abcès multiples", true},
    {"M03", "Attente résultats laboratoire", true},
    {"M04", "Ictère", true},
    {"M05", "Cysticercose", true},
    {"M06", "Contamination fécale", true},
    {"M07", "Maigreur, cachexie", true},
    {"M08", "Recherche de résidus", true},
    {"M09", "Ancien motif (ne plus utiliser)", false},
};

// Maps a flag to the "O"/"N" form used in every ACTIF and CONSIGNE column.
const char* flag(bool on)
{
    return on ? "O" : "N";
}

// Writes organs, lesions, their pairs, incidents, non-conformities and consignment reasons, and
// copies into the reference the active pairs, active incidents, all non-conformities and active
// reasons.
void writeInspectionCodes(db::Database& db, DemoBatch& batch, DemoReference& ref)
{
    RowWriter organes(db, batch, "ORGANE", {"ORGACODE", "ORGALIBE", "ACTIF"});
    for (const Organ& o : kOrgans)
        organes.insert({text(o.code), text(o.label), text(flag(o.active))});
    RowWriter lesions(db, batch, "LESION", {"LESICODE", "LESILIBE", "LESI_OF", "LESINIVEAU", "ACTIF"});
    for (const Lesion& l : kLesions)
        lesions.insert({text(l.code), text(l.label), text(l.family), l.level, text(flag(l.active))});
    RowWriter pairs(db, batch, "LESI_ORG", {"ORGANE", "LESION", "CONSIGNE", "ACTIF"});
    for (const Pair& p : kPairs) {
        pairs.insert({text(p.organ), text(p.lesion), text(flag(p.consigns)), text(flag(p.active))});
        // Only the pair's own flag is checked here; an active pair on an inactive organ such as
        // 10014 still reaches the reference.
        if (!p.active)
            continue;
        QString organLabel, lesionLabel;
        // Linear searches over the short constant tables; the matching labels are joined with a
        // space, so 10004 with 41006 gives "Foie Petite douve (dicrocoeliose)".
        for (const Organ& o : kOrgans)
            if (qstrcmp(o.code, p.organ) == 0)
                organLabel = qs(o.label);
        for (const Lesion& l : kLesions)
            if (qstrcmp(l.code, p.lesion) == 0)
                lesionLabel = qs(l.label);
        ref.lesionPairs.push_back({qs(p.organ), qs(p.lesion), organLabel + ' ' + lesionLabel, p.consigns});
    }
    RowWriter incidents(
        db, batch, "CODIF_INCIDENT",
        {"INCID_CODE", "INCID_LIBELLE", "INCID_ESPECE", "INCID_NIVEAU", "INCID_AFFPRIO", "INCID_CONSIGNE", "ACTIF"});
    for (const Incident& i : kIncidents) {
        incidents.insert({text(i.code), text(i.label), text(i.especes), i.level, i.priority, text(flag(i.consigns)),
                          text(flag(i.active))});
        // The inactive incident I13 is written to CODIF_INCIDENT but does not reach the reference.
        if (i.active)
            ref.incidents.push_back({qs(i.code), qs(i.label), qs(i.especes), i.consigns});
    }
    RowWriter nc(db, batch, "CODIF_NON_CONFORMITE", {"NC_CODE", "NC_LIBELLE", "ACTIF"});
    for (const CodeName& c : kNonConformities) {
        nc.insert({text(c.code), text(c.name), text("O")});
        ref.nonConformities.push_back({qs(c.code), qs(c.name)});
    }
    RowWriter motifs(db, batch, "MOTIFS", {"CODE", "LIBELLE", "ACTIF"});
    for (const Motif& m : kMotifs) {
        motifs.insert({text(m.code), text(m.label), text(flag(m.active))});
        // The inactive reason M09 is written to MOTIFS but does not reach the reference.
        if (m.active)
            ref.motifs.push_back({qs(m.code), qs(m.label)});
    }
}

// ---- Column descriptions ----

struct Description {
    // Type uses the letters listed above kDescriptions.
    const char* table;
    const char* column;
    const char* label;
    const char* type;
};
// Type letters: A text, D date, ? time of day, F floating, N integer (a DOUBLE column
// described N is exported as floating).
const Description kDescriptions[] = {
    {"INFABAT", "CEE", "N° agrément CE", "A"},
    {"PESEE", "NO_BON", "N° bon", "N"},
    {"PESEE", "NO_TUERIE", "N° tuerie", "N"},
    {"PESEE", "NO_PESEE", "N° pesée", "A"},
    {"PESEE", "ACHAT", "N° abattage", "A"},
    {"BONENTRE", "DATEENTREE", "Date entrée", "D"},
    {"BONENTRE", "HEURE", "Heure entrée", "?"},
    {"BONENTRE", "FOURNISSEUR", "Fournisseur", "N"},
    {"BONENTRE", "USAGER", "Usager", "N"},
    {"BONENTRE", "BON_APPORT", "N° bon d'apport", "N"},
    {"BONENTRE", "VEHICULE", "Véhicule", "A"},
    {"LOTENTRE", "ARTICLE", "Article", "A"},
    {"LOTENTRE", "CATEGORIE", "Catégorie", "A"},
    {"ARTICLES", "LIBELLE", "Libellé article", "A"},
    {"ARTICLES", "ESPECE", "Espèce", "A"},
    {"PESEE", "SEXE", "Sexe", "A"},
    {"LOTENTRE", "RACE", "Race", "A"},
    {"DAB", "RACE_PERE", "Race du père", "A"},
    {"DAB", "RACE_MERE", "Race de la mère", "A"},
    {"LOTENTRE", "TYPERACIAL", "Type racial", "A"},
    {"PESEE", "CHEPTEL", "Cheptel", "A"},
    {"LOTENTRE", "CHEPTEL_EDITION", "Cheptel d'édition", "A"},
    {"LOTENTRE", "CHEPTEL_DETENTEUR", "Cheptel détenteur", "A"},
    {"LOTENTRE", "PAYS_NAISSANCE", "Pays de naissance", "A"},
    {"LOTENTRE", "PAYS_ELEVAGE", "Pays d'élevage", "A"},
    {"LOTENTRE", "NO_LOGE", "N° loge", "A"},
    {"LOTENTRE", "BORDEREAU", "N° bordereau", "N"},
    {"LOTENTRE", "OBSERVATION", "Observation lot", "A"},
    {"DAB", "NO_TRAVAIL", "N° de travail", "A"},
    {"PESEE", "NO_IDF", "N° identification", "A"},
    {"DETENTRE", "NOBOUCLE3", "N° boucle", "A"},
    {"DAB", "DATE_NAISSANCE", "Date de naissance", "D"},
    {"DAB", "DATE_EDITION", "Date d'édition", "D"},
    {"DAB", "DATE_VALIDITE", "Date de validité", "D"},
    {"PESEE", "BASCULE", "Bascule", "A"},
    {"PESEE", "DATEPESEE", "Date pesée", "D"},
    {"PESEE", "HEURE", "Heure pesée", "?"},
    {"PESEE", "ORDRE", "Ordre", "N"},
    {"PESEE", "CLASSEMENT", "Classement", "A"},
    {"PESEE", "MAIGRE", "Taux de muscle", "F"},
    {"PESEE", "PH", "pH", "F"},
    {"PESEE", "POIDS_FROID", "Poids froid", "F"},
    {"PESEE", "POIDS_CHAUD", "Poids chaud", "F"},
    {"PESEE", "TARE", "Tare", "F"},
    {"PESEE", "RESSUAGE", "Ressuage", "F"},
    {"PESEE", "REFACTION", "Réfaction", "F"},
    {"PESEE", "NOMBRE", "Nombre", "N"},
    {"PESEE", "POIDSFISCAL", "Poids fiscal", "N"},
    {"PESEE", "TYPE_ABATTAGE", "Type d'abattage", "A"},
    {"PESEE", "CONSIGNE", "Consigne", "A"},
    {"CONSIGNE", "POIDS_SAISIE", "Poids saisi", "F"},
    {"CONSIGNE", "MOTIF", "Motif de consigne", "A"},
    {"MOTIFS", "LIBELLE", "Libellé motif", "A"},
    {"CONSIGNE", "REMARQUE1", "Remarque 1", "A"},
    {"CONSIGNE", "REMARQUE2", "Remarque 2", "A"},
    {"PESEE", "OBSPESEE", "Observation pesée", "A"},
    {"CONSIGNE", "DATE_SORTIE", "Date de sortie", "D"},
    {"PESEE", "FRAPCORRECT", "Frappe correcte", "A"},
    {"PESEE", "AJEUN", "A jeun", "A"},
    {"PESEE", "REF_DEST", "Réfaction destination", "F"},
    {"DAB", "AGEMOIS", "Age en mois", "N"},
    {"DAB", "TESTESB", "Test ESB", "A"},
    {"LOTENTRE", "NO_LOT", "N° lot", "N"},
    {"PESEE", "OBSERVP", "Observation", "A"},
    {"PESEE", "NO_SEM", "N° semaine", "A"},
    {"PESEE", "CLAS_MAC", "Classement machine", "A"},
    {"DAB", "DATE_ARRIVEE", "Date d'arrivée", "D"},
    {"PESEE", "OBS_CERTIF", "Observation certificat", "A"},
    {"BONENTRE", "OBS_BON", "Observation bon", "A"},
    {"BON_ABAT", "NOM", "Nom facturation", "A"},
    {"BON_ABAT", "ADR1", "Adresse 1", "A"},
    {"BON_ABAT", "ADR2", "Adresse 2", "A"},
    {"BON_ABAT", "CPOST", "Code postal", "A"},
    {"BON_ABAT", "VILLE", "Ville", "A"},
    {"LOTENTRE", "CERTIFEXPL", "Certificat exploitation", "A"},
    {"PESEE", "CLASSIFICATEUR", "Classificateur", "A"},
    {"PESEE", "PESEUR", "Peseur", "A"},
    {"PESEE", "GRAS1", "Epaisseur de gras 1", "F"},
    {"PESEE", "GRAS2", "Epaisseur de gras 2", "F"},
    {"PESEE", "VIANDE", "Epaisseur de muscle", "F"},
    {"DAB", "FORCAGE", "Forçage", "A"},
    {"PESEE", "INTERCOSTALE", "Intercostale", "A"},
    {"PESEE", "FRAPPE", "Frappe", "A"},
    {"LOTENTRE", "NOMBRE", "Nombre d'animaux", "N"},
    {"PESEE", "DESTIN", "Destination", "A"},
    {"PESEE", "NOBOUCLE3", "N° boucle", "A"},
    {"LOTENTRE", "PROPRETE", "Propreté", "A"},
    {"LOTENTRE", "CCCVALIDE", "CCC valide", "A"},
    {"DAB", "MRS", "MRS", "A"},
    {"CATEGORIE", "CATEG", "Code catégorie", "A"},
    {"CATEGORIE", "LIBELLE", "Libellé catégorie", "A"},
    {"PESEE", "IDF_ELEC", "Identifiant électronique", "A"},
    {"ARTICLES", "FAMILLE", "Famille", "A"},
};

// Writes one DECRIT row per entry of kDescriptions, in table order; nothing goes into the
// reference.
void writeDescriptions(db::Database& db, DemoBatch& batch)
{
    RowWriter w(db, batch, "DECRIT", {"DETABLE", "DECHAMP", "DELIBELLE", "DETYPE"});
    for (const Description& d : kDescriptions)
        w.insert({text(d.table), text(d.column), text(d.label), text(d.type)});
}

// ---- Export companions and administration ----

void writeAdministration(db::Database& db, DemoBatch& batch, DemoReference& ref, QDate today)
{
    // Value mappings keyed by process and heading: sex M and F and four of the countries get
    // target values for the DETAIL process.
    RowWriter cor(db, batch, "CORRESPONDANCE", {"COR_PROCESS", "COR_RUBRIQUE", "COR_VALEUR_VAREN", "COR_VALEUR_DEST"});
    cor.insert({text("DETAIL"), text("SEXERUB"), text("M"), text("1")});
    cor.insert({text("DETAIL"), text("SEXERUB"), text("F"), text("2")});
    cor.insert({text("DETAIL"), text("PAYS"), text("FR"), text("250")});
    cor.insert({text("DETAIL"), text("PAYS"), text("BE"), text("056")});
    cor.insert({text("DETAIL"), text("PAYS"), text("DE"), text("276")});
    cor.insert({text("DETAIL"), text("PAYS"), text("ES"), text("724")});

    // Two export interface rows, one marked standard ("O") and one not.
    RowWriter edi(db, batch, "EXPORTDETAIL_INTERFACE", {"EDI_LIB", "EDI_NOMFIC", "EDI_COMMENTAIRE", "EDI_STANDARD"});
    edi.insert({text("Interface interprofession bovine"), text("INTERBEV"),
                text("Pesées et classements des gros bovins"), text("O")});
    edi.insert({text("Interface marché du porc"), text("MPB"), text("Pesées porcines pour la cotation"), text("N")});

    RowWriter licence(db, batch, "LICENCE", {"LICECODE", "LICELIBE", "LICEENRG"});
    // The licence code is the only integer column of this row.
    licence.insert({1, text("MODE_GESTION_INI"), text("N")});

    // One rights row per user and menu: five users times six menus gives 30 rows, all dated 200
    // days before today.
    RowWriter droits(db, batch, "DROIT_PROG", {"DRPUTIL", "DRPPROG", "DRPCODE", "DRPLIBE", "DRPDROIT", "DRPDATEM"});
    struct Menu {
        const char* code;
        const char* label;
    };
    const Menu menus[] = {{"01", "Fichiers"}, {"0101", "Articles"}, {"0102", "Eleveurs"},
                          {"02", "Pesée"},    {"03", "Editions"},   {"0301", "Exportations"}};
    // Users whose code starts with "PESEE" get "N" on every menu except "02", and all other users
    // get "O" everywhere; so PESEE1 has rights on "02" only.
    for (const QString& user : ref.users)
        for (const Menu& m : menus)
            droits.insert({user, text("VAREN"), text(m.code), text(m.label),
                           text(user.startsWith("PESEE") && qstrcmp(m.code, "02") != 0 ? "N" : "O"),
                           dateValue(today.addDays(-200))});

    // A wildcard row for any customer, species and station, then a pig row with a narrower number
    // range and a different reset mode, both dated today.
    RowWriter gest(db, batch, "GEST_ABAT",
                   {"USAGER", "ESPECE", "STATION", "ACHAT", "MAXACHAT", "MINACHAT", "MODE_RAZ", "DATE_MODIF"});
    gest.insert({text("*"), text("*"), text("*"), 1, 99999, 1, text("A"), dateValue(today)});
    gest.insert({text("*"), text("PC"), text("*"), 1, 999, 1, text("J"), dateValue(today)});

    // Five conformation letters times five fat classes give 25 codes from E1 to P5, all with
    // category "*".
    RowWriter classes(db, batch, "CLASSEMENT", {"CODEC", "CATEG", "LIBELLE"});
    for (const char conf : {'E', 'U', 'R', 'O', 'P'})
        for (int fat = 1; fat <= 5; ++fat) {
            // For 'R' and 3 this builds "R3", labelled "Conformation R, gras 3".
            const QString code = QString(QChar::fromLatin1(conf)) + QString::number(fat);
            classes.insert({code, text("*"),
                            "Conformation " + QString(QChar::fromLatin1(conf)) + ", gras " + QString::number(fat)});
        }

    // Three table and column pairs: article labels, official article labels and organ labels.
    RowWriter central(db, batch, "CENTRAL_FIELDS", {"TABLE_NAME", "FIELD_NAME"});
    central.insert({text("ARTICLES"), text("LIBELLE")});
    central.insert({text("ARTICLES_OF"), text("LIBELLE")});
    central.insert({text("ORGANE"), text("ORGALIBE")});

    RowWriter mail(db, batch, "MAIL_PARAM", {"MLP_SMTP", "MLP_PORT", "MLP_USER", "MLP_PASSWD", "MLP_TLS"});
    mail.insert(
        {text("smtp.abattoir-kervaren.fr"), 587, text("exports@abattoir-kervaren.fr"), text("demo"), text("O")});

    // Three special-process rows; their codes are repeated just below in ref.specialProcesses, so
    // the two lists must be changed together.
    RowWriter si(db, batch, "SI_PARAM", {"SI_PARAM_PROCESS", "SI_PARAM_MODE", "SI_PARAM_LIBELLE"});
    si.insert({text("HALAL"), text("BE"), text("Abattage rituel")});
    si.insert({text("PAYSTIERS"), text("BE"), text("Export pays tiers")});
    si.insert({text("LABEL"), text("ET"), text("Label rouge")});
    ref.specialProcesses = {"HALAL", "PAYSTIERS", "LABEL"};
}

}  // namespace

// Filters articles by family letter in table order, so 'O' gives AGN, BRE and BEL. The pointers
// refer to this object's own elements, so they stay usable only while articles is neither changed
// nor destroyed; a letter with no articles gives an empty vector.
std::vector<const DemoArticle*> DemoReference::articlesOf(QChar famille) const
{
    std::vector<const DemoArticle*> out;
    for (const DemoArticle& a : articles)
        if (a.famille == famille)
            out.push_back(&a);
    return out;
}

// Same filter over breeds: 'P' gives PLW, PLR, PPI and PXX in that order, with the same pointer
// lifetime as articlesOf.
std::vector<const DemoBreed*> DemoReference::breedsOf(QChar famille) const
{
    std::vector<const DemoBreed*> out;
    for (const DemoBreed& b : breeds)
        if (b.famille == famille)
            out.push_back(&b);
    return out;
}

// Fills every reference table in one fixed order and returns the collected codes by value. random
// is used only by writeBreeders and today only by writeAdministration, so the same seed and the
// same day give the same reference rows.
DemoReference writeReferenceData(db::Database& db, DemoBatch& batch, DemoRandom& random, QDate today)
{
    DemoReference ref;
    ref.siteCee = qs(kSiteCee);
    writeSite(db, batch);
    writeFirms(db, batch, ref);
    // Breeders are drawn before every other section, so the generator state after this call
    // depends only on the seed and the retries inside the breeder loop.
    writeBreeders(db, batch, random, ref);
    writeSpecies(db, batch, ref);
    writeStaff(db, batch, ref);
    writeInspectionCodes(db, batch, ref);
    writeDescriptions(db, batch);
    writeAdministration(db, batch, ref, today);
    return ref;
}

}  // namespace varen::demo
