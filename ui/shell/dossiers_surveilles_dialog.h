#pragma once
// The "Dossiers surveillés" dialog: adds, removes, suspends and configures
// the watched folders of the open catalogue through its service, and shows
// their live state (refreshed every 500 ms and on the service's signals).
// Every edit is stored at once.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <vector>

#include "engine/model/develop_params.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vantorel {

class DossiersSurveilles;

class DossiersSurveillesDialog : public QDialog {
    Q_OBJECT

public:
    DossiersSurveillesDialog(DossiersSurveilles* service, QWidget* parent = nullptr);

    void ajouterDossier(const QString& chemin);
    QString selection() const;
    void definirDestination(const QString& chemin);
    void lireOptionsDuReglage();

public slots:
    void choisirDossier();
    void retirerDossier();
    void basculerSuspension();
    void selectionChangee();
    void appliquerOptions();
    void rafraichirLignes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choisirDestination();

    QPointer<DossiersSurveilles> service_;
    QCheckBox* caseSurveillanceActive_ = nullptr;
    QListWidget* listeDossiers_ = nullptr;
    QPushButton* boutonAjouter_ = nullptr;
    QPushButton* boutonRetirer_ = nullptr;
    QPushButton* boutonSuspendre_ = nullptr;
    QGroupBox* groupeOptions_ = nullptr;
    QCheckBox* caseRecursif_ = nullptr;
    QRadioButton* radioReferencer_ = nullptr;
    QRadioButton* radioCopier_ = nullptr;
    QLineEdit* ligneDestination_ = nullptr;
    QPushButton* boutonDestination_ = nullptr;
    QLineEdit* champMotsCles_ = nullptr;
    QLineEdit* champAuteur_ = nullptr;
    QLineEdit* champDroits_ = nullptr;
    QComboBox* comboPreset_ = nullptr;
    std::vector<engine::DevelopParams> presetsDisponibles_;
    QStringList identifiantsPresets_;
    QTimer* minuterieRafraichissement_ = nullptr;
};

}  // namespace vantorel
