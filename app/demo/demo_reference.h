#pragma once
// The reference tables of the demo site (species, articles, breeds, holdings, staff,
// inspection codes, column descriptions...) and what the weighing generator needs to
// know about them.
#include "app/demo/demo_random.h"
#include "app/demo/demo_writer.h"

#include <QDate>
#include <QString>
#include <vector>

namespace varen::demo {

// Families: B bovins, O ovins, C caprins, P porcins.
struct DemoArticle {
    QString code, label, espece, categorie;
    QChar famille;
    QChar sexe;  // 'M', 'F', or null when either
    QChar classLetter;  // the bovine category letter of the grading, null otherwise
    double minWeight, maxWeight;
    int frequency;  // relative frequency within its family
};

struct DemoBreed {
    QString code;
    QChar famille;
    QString typeRacial;
};

struct DemoLesionPair {
    QString organ, lesion, label;  // label: organ label, one blank, lesion label
    bool consigns;
};

struct DemoIncident {
    QString code, label, especes;
    bool consigns;
};

struct DemoCode {
    QString code, label;
};

struct DemoBreeder {
    QString code, department;
};

struct DemoReference {
    QString siteCee;
    std::vector<DemoArticle> articles;
    std::vector<DemoBreed> breeds;
    std::vector<DemoBreeder> breeders;
    std::vector<int> customers, suppliers;
    std::vector<QString> countries;  // birth countries other than FR
    std::vector<QString> trucks, drivers, hauliers, weighers, graders, inspectors, users;
    std::vector<DemoLesionPair> lesionPairs;
    std::vector<DemoIncident> incidents;
    std::vector<DemoCode> nonConformities, motifs;  // active codes only
    std::vector<QString> specialProcesses;

    std::vector<const DemoArticle*> articlesOf(QChar famille) const;
    std::vector<const DemoBreed*> breedsOf(QChar famille) const;
};

// Writes every reference table and returns what the weighing generator draws from.
DemoReference writeReferenceData(db::Database& db, DemoBatch& batch, DemoRandom& random, QDate today);

}  // namespace varen::demo
