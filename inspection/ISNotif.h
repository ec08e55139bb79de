#pragma once
// The notifiable lesions form: the organ-lesion pairs whose lesion belongs to a
// notification family, offered in one list without level filter; a touched pair is
// recorded as an ordinary lesion row of the carcass, never consigns, and any lesion of
// the carcass can be deleted here.
#include "inspection/ISFormulaire.h"

namespace varen::insp {

class TFISNotif : public FormulaireSaisie {
    Q_OBJECT
public:
    explicit TFISNotif(AppelInspection& appel, QWidget* parent = nullptr);
    ~TFISNotif() override;

    // The pairs offered: LIBELLE (organ label, blank, lesion label), ORGANE, LESION.
    db::Query IBQ_Notif;
    // Whether the animal already has the pair on the carcass.
    db::Query IBQ_VERIF_LESION;

    widgets::PanelGrid* grilleNotif = nullptr;

protected:
    void chargerCodes() override;
    db::DataSet& codes() override { return IBQ_Notif; }
    bool doublon() override;
    db::Query& requeteNumero() override;
    void remplir(db::DataSet& ligne, int numero) override;
    QString questionSuppression() const override;
};

}  // namespace varen::insp
