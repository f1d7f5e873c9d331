#pragma once
// The "Mode auto" page: teach the automatic mode a style, lay a preset under
// the measured correction, tune the targets and style values, preview the
// first photos and launch the batch. Works on an in-memory style profile that
// the caller hands over as JSON and reads back with profileJson(); the dialog
// writes no file and no photo. Learning and preview measuring run on
// AutoEditWorker objects, each on a thread the dialog owns
// (taches::FilOuvrier). Interface thread.
//
// Members by file: auto_edit_dialog.cpp (construction, layout, selection,
// step states, status texts, worker stop), auto_edit_dialog_cibles.cpp
// (targets, style values, presets, profile binding),
// auto_edit_dialog_apprentissage.cpp (learning and reference thumbnails),
// auto_edit_dialog_apercu.cpp (before/after preview),
// auto_edit_dialog_rapport.cpp (the batch report).

#include "auto/style_profile.h"
#include "catalog/photo_record.h"
#include "presets/preset_store.h"
#include "ui/shell/service_auto_edition.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class AttenteRonde;
class AutoEditWorker;
class Catalog;
class CollapsibleSection;
class SliderRow;
namespace taches {
class FilOuvrier;
}

class AutoEditDialog : public PageModeAuto {
    Q_OBJECT

public:
    // catalogue may be null (demos, snapshots); profilJson may be empty or
    // unreadable (the factory profile then, keeping its base group);
    // selection stands for the photos when there is no catalogue.
    AutoEditDialog(std::shared_ptr<Catalog> catalogue, const QString& profilJson, int selection,
                   QWidget* parent = nullptr);
    // Stops the learning run, then the preview run.
    ~AutoEditDialog() override;

    // PageModeAuto.
    void setLotIds(const std::vector<int64_t>& ids) override;
    // The photos the batch edits: the ids last handed over while the page
    // follows the selection, else those picked in the page.
    std::vector<int64_t> lotIds() const override { return photosAAppliquer; }
    bool lotDepuisSelection() const override { return suitLaSelection; }
    // Empty with palier 0; otherwise the profile with baseSeule as baseOnly().
    QString profileJson() const override;
    // "Remplacer aussi les réglages des photos déjà retouchées".
    bool includeEdited() const override;
    // "", "red", "yellow", "green", "blue" or "purple".
    QString flagLabel() const override;
    bool profilModifie() const override { return profilModifie_; }
    int palier() const override { return profil.palier; }

    // The photos the batch edits, chosen in the page (not the selection).
    void choisirPhotosAAppliquer(const std::vector<int64_t>& ids);
    // True for the factory profile, else the base-only check.
    bool baseOnly() const;
    void setPresetStoreDir(const QString& dir);
    // Accepts when there is something to edit, else opens the picker.
    void appliquer();

    // Edited photos usable for learning, counted up to 100; the flag says
    // the count stopped at 100.
    static std::pair<int, bool> countEditedPhotos(Catalog* catalog);

    // The report of a finished batch, ready and not shown.
    static QDialog* buildReportDialog(int regles, int dejaRetouchees, int illisibles, const QStringList& aVerifier,
                                      const QStringList& raisons, bool annule, const QString& libelle,
                                      QWidget* parent, const QStringList& fichiers, const QStringList& reglages,
                                      std::function<void()> retour, const std::vector<PhotoRecord>& photos,
                                      const QString& etiquetteHistorique = QString());
    // Filled variants without data, owned by the caller.
    static AutoEditDialog* demo();
    static AutoEditDialog* demoBase();
    static QDialog* demoReport();
    static QDialog* demoSelecteur();

    // Read by the callers after the dialog closes.
    std::vector<int64_t> photosAAppliquer;
    bool profilModifie_ = false;

signals:
    void previewReady();
    // A learning run ended; true when it brought a new profile.
    void apprentissageTermine(bool pris);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct AutoEditDialogAcces;

    // Construction and layout (auto_edit_dialog.cpp).
    void construireInterface();
    void construireAvancees(QVBoxLayout* carte);
    QFrame* ajouterEtape(QVBoxLayout* carte, int numero, const QString& titre, QLabel* etat, QPushButton* bouton);
    QPushButton* creerBoutonEtape(const QString& texte, const QString& nom);
    QLabel* creerLibelleEtat(const QString& nom);
    CollapsibleSection* creerSection(const QString& cle, const QString& titre);
    QString feuilleCarte() const;
    void ajusterCarte();

    // Selection, step states and status texts (auto_edit_dialog.cpp).
    void compterProtegees();
    void majEtats();
    void updateStatusLabel();
    void refreshProfileState();
    void refreshScan();
    void selectionner();
    void choisirAutresPhotos();
    void prendrePhotosChoisies(const std::vector<int64_t>& ids);
    // Lets the worker go of the catalogue and stops its thread within 250 ms,
    // else leaves it to end alone; both pointers are null afterwards.
    void arreterFil(taches::FilOuvrier*& fil, AutoEditWorker*& travailleur);

    // Targets, style values and presets (auto_edit_dialog_cibles.cpp).
    void refreshFromProfile();
    void reloadPresets();
    static int indexPreset(const std::vector<presets::LightroomPreset>& liste, const std::string& nom);
    void reconstruireMenuPresets();
    void choisirPreset();
    void commitManualTargets();
    void surCiblesManuelles(bool coche);
    void surValeurStyle();
    void surIntensite(double valeur);
    void surBaseSeule();
    void surPresetChoisi(int index);
    // Base button's help text and label (their preview halves).
    void majAideApercu();
    void updateApplyButton();

    // Learning (auto_edit_dialog_apprentissage.cpp).
    void nourrir();
    void nourrirAvec(const std::vector<int64_t>& ids, const QStringList& fichiers);
    void startLearn();
    void lancerApprentissage(bool depuisReferences, const std::vector<int64_t>& ids, const QStringList& fichiers);

    // Before/after preview (auto_edit_dialog_apercu.cpp).
    void clickBase();
    void invalidatePreview();
    void startPreview();
    void fillPreviewWithoutPhotos();
    void startPreviewImages(const QStringList& chemins, const QStringList& paramsProposesJson,
                            const QStringList& developJsonActuels, const QStringList& isos);

    // The catalogue handle the workers get; catalog is its raw pointer.
    std::shared_ptr<Catalog> catalogue_;
    Catalog* catalog = nullptr;
    autoedit::StyleProfile profil;
    std::vector<int64_t> lotIds_;
    bool suitLaSelection = true;
    int compteSansCatalogue = 0;
    bool depuisDeveloppement = false;
    int nbProtegees = 0;
    int nbRetouchees = 0;
    bool nbRetoucheesPlafonne = false;
    bool majEnCours = false;
    bool apercuAffiche = false;
    std::vector<presets::LightroomPreset> listePresets;
    QString dossierPresets;
    QString aideApercu;
    QString aideRetour;
    quint64 generationApercu = 0;
    quint64 generationVignettes = 0;
    // Each run's thread owns its worker; both pointers are null when none runs.
    taches::FilOuvrier* filApprentissage = nullptr;
    AutoEditWorker* travailleurApprentissage = nullptr;
    taches::FilOuvrier* filApercu = nullptr;
    AutoEditWorker* travailleurApercu = nullptr;
    // Context of the workers' queued connections, owned by the dialog.
    QObject* contexteTravaux = nullptr;

    // Widgets.
    QLabel* titre = nullptr;
    QScrollArea* defilement = nullptr;
    QWidget* contenuDefilement = nullptr;
    QFrame* carte = nullptr;
    QDialogButtonBox* boutonsFermer = nullptr;
    QLabel* etatNourrir = nullptr;
    QPushButton* boutonNourrir = nullptr;
    QWidget* rangeeReferences = nullptr;
    QLabel* resultatNourrir = nullptr;
    QLabel* etatPreset = nullptr;
    QPushButton* boutonPreset = nullptr;
    QMenu* menuPresets = nullptr;
    QLabel* etatAppliquer = nullptr;
    QPushButton* boutonAppliquer = nullptr;
    QPushButton* boutonChangerPhotos = nullptr;
    CollapsibleSection* sectionAvancees = nullptr;
    QLabel* libelleStatut = nullptr;
    QCheckBox* caseBaseSeule = nullptr;
    SliderRow* intensite = nullptr;
    QCheckBox* caseRemplacer = nullptr;
    QComboBox* comboLibelle = nullptr;
    QComboBox* comboPreset = nullptr;
    // Preview row and box.
    QPushButton* boutonBase = nullptr;
    AttenteRonde* attenteApercu = nullptr;
    QPushButton* boutonAnnulerApercu = nullptr;
    QGroupBox* boiteApercu = nullptr;
    QWidget* rangeeVignettesApercu = nullptr;
    QListWidget* listeApercu = nullptr;
    QLabel* noteApercu = nullptr;
    // "Cibles statistiques".
    CollapsibleSection* sectionCibles = nullptr;
    QCheckBox* caseCiblesManuelles = nullptr;
    QDoubleSpinBox* cibleMediane = nullptr;
    QDoubleSpinBox* cibleHautes = nullptr;
    QDoubleSpinBox* cibleOmbres = nullptr;
    QDoubleSpinBox* tendanceTemperature = nullptr;
    QDoubleSpinBox* correctionDominante = nullptr;
    QDoubleSpinBox* tendanceTeinte = nullptr;
    QDoubleSpinBox* contrasteMoyen = nullptr;
    QDoubleSpinBox* clarte = nullptr;
    QDoubleSpinBox* texture = nullptr;
    QDoubleSpinBox* vibrance = nullptr;
    QDoubleSpinBox* grain = nullptr;
    QLabel* simulationFilm = nullptr;
    // "Apprentissage".
    CollapsibleSection* sectionApprentissage = nullptr;
    QLabel* etatProfil = nullptr;
    QLabel* libelleScan = nullptr;
    QPushButton* boutonScan = nullptr;
};

}  // namespace vantorel
