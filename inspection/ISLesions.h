#pragma once
// The lesion entry form: the inspector picks an organ, then one of the lesions possible
// on it, and adds the pair to the carcass; a lesion that calls for it consigns the animal.
#include "inspection/ISFormulaire.h"

class QLabel;

namespace varen::insp {

class TFISLesions : public FormulaireSaisie {
    Q_OBJECT
public:
    // Outside a call that opened the database, the form opens it and makes the data module.
    explicit TFISLesions(AppelInspection& appel, QWidget* parent = nullptr);
    ~TFISLesions() override;

    db::Query IBQ_Technic;
    db::Query IBQ_Organes;
    db::DataSource DS_Organes;
    db::Query IBQ_Lesions;
    db::DataSource DS_Lesions;
    db::Query IBQ_VERIF_LESION;

    QLabel* libelleOrgane;
    QLabel* libelleLesion;
    widgets::PanelGrid* grilleOrganes;
    widgets::PanelGrid* grilleLesions;

protected:
    void chargerCodes() override;
    db::DataSet& codes() override { return IBQ_Lesions; }
    bool doublon() override;
    db::Query& requeteNumero() override;
    void remplir(db::DataSet& ligne, int numero) override;
    void apresAjout(db::DataSet& ligne) override;
    QString questionSuppression() const override;

private:
    void chargerLesions();
    void afficherLibelles();
};

}  // namespace varen::insp
