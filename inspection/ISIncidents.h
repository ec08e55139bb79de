#pragma once
// The incident form: the inspector picks, among the incident codes of the carcass's
// species that his level allows, the incidents seen on the animal and adds them to the
// carcass (touching the current code again adds it); a code that calls for it consigns
// the animal. In mode "IP" the codes of display priority 1 and 2 are not offered.
#include "inspection/ISFormulaire.h"

class QLabel;

namespace varen::insp {

class TFISIncidents : public FormulaireSaisie {
    Q_OBJECT
public:
    explicit TFISIncidents(AppelInspection& appel, QWidget* parent = nullptr);
    ~TFISIncidents() override;

    db::Query IBQ_Technic;
    db::Query IBQ_Incidents;
    db::DataSource DS_Incidents;
    db::Query IBQ_VERIF_INCIDENT;

    QLabel* bandeau;  // the current code's label
    widgets::PanelGrid* grilleIncidents;

protected:
    void chargerCodes() override;
    db::DataSet& codes() override { return IBQ_Incidents; }
    bool doublon() override;
    db::Query& requeteNumero() override;
    void remplir(db::DataSet& ligne, int numero) override;
    void apresAjout(db::DataSet& ligne) override;
    QString questionSuppression() const override;

private:
    void afficherCode();
};

}  // namespace varen::insp
