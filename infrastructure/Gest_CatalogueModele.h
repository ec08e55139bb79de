#pragma once
// The parameter model as data: the numbered update steps that TMajModele applies to each
// workstation/user pair, read from infrastructure/data/model_catalogue.tsv (compiled in).
#include <QString>
#include <vector>

namespace varen {

struct OperationModele {
    enum class Genre { Definition, ModifChamp, Suppression, Conversion, Migration, Vide };

    Genre genre = Genre::Vide;
    int ligne = 0;  // line of the catalogue, for messages

    // The key concerned (all kinds but Vide).
    QString fichier, section, champ;

    // Definition: a mode-1 write.
    QString sectionLib;
    int sectionNiveau = 2;  // 2, 3, or -1: the level the section already has
    QString sectionRubrique;
    QString valeur;  // Definition: initial value; ModifChamp, Conversion: the new value
    int champNiveau = 2;
    QString valeurPossible;
    QString valeurDef;  // Definition: default; Migration: value when the source key is missing
    QString aide;

    // ModifChamp: the column changed, and whether its errors stay silent.
    QString colonne;
    bool silence = false;

    // Conversion: the value replaced.
    QString ancienneValeur;

    // Migration: the key whose value the new key takes.
    QString fichierSource, sectionSource, champSource;
};

struct EtapeModele {
    int numero = 0;
    std::vector<OperationModele> operations;  // in catalogue order
};

// Reads a catalogue text; the steps come out in ascending order. A malformed line raises
// EConvertError naming its line.
std::vector<EtapeModele> lireCatalogueModele(const QString& texte);

// The catalogue compiled into the library, read on first use.
const std::vector<EtapeModele>& catalogueModele();

// The text of the compiled-in catalogue (generated at build time).
const char* texteCatalogueModele();

}  // namespace varen
