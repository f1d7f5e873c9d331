#pragma once
// The export dialog: the recipe list on the left, nine folding sections of
// the export form on the right, and a live proof of the selected recipe
// rendered on a thread of its own. The main window builds it for a batch,
// gives it the proof photo and the selection, runs it modally and reads
// settings(). Its texts are translated in the context "QDialog". Interface
// thread only; the proof threads share nothing with it but their cancel
// token and a queued call back.

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "export/export_settings.h"
#include "export/recipes_export.h"
#include "ui/tasks/taches.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace vantorel {

class BarreChargement;
class CollapsibleSection;
class ModelInstaller;

// The Pictures folder joined with "Ardelune Exports" (not created).
QString dossierExportParDefaut();

class ExportDialog : public QDialog {
    Q_OBJECT

public:
    // The file, folder and colour choosers; an empty member opens Qt's own.
    // An empty answer (or an invalid colour) means cancelled.
    struct Invites {
        std::function<QString(QWidget* parent, const QString& titre, const QString& depart, const QString& filtre)>
            fichier;
        std::function<QString(QWidget* parent, const QString& titre, const QString& depart)> dossier;
        std::function<QColor(const QColor& initiale, QWidget* parent, const QString& titre)> couleur;
    };

    ExportDialog(int nombrePhotos, QWidget* parent);
    ~ExportDialog() override;

    void definirInvites(Invites invites);

    // The form as export settings, and the same reduced to what shapes the
    // image (no destination, overwrite, resume, recipes nor identity).
    exporter::ExportSettings settings() const;
    exporter::ExportSettings imageSettingsFromForm() const;
    // Fills the image controls from a recipe's settings.
    void setFormFromSettings(const exporter::ExportSettings& s);
    // The form's memory under the settings group "export".
    void loadFromSettings();
    void saveToSettings() const;

    // Recipes: "export/recipes", the list widget and the commands of "Gérer…".
    void loadRecipes();
    void saveRecipes() const;
    void refreshRecipeList();
    void selectionnerRecette(int index);
    int selectedRecipeIndex() const;
    static QString nomAffiche(const exporter::ExportRecipe& r);
    bool recetteIdentiqueAuFormulaire(int index) const;
    int recetteDuFormulaire() const;
    void loadRecipeIntoForm(int index);
    void markCustom();
    void onRecipeItemChanged(QListWidgetItem* item);
    bool surCaseDeRecette(const QPoint& pos) const;
    void newRecipeFromSettings();
    void updateSelectedRecipeFromSettings();
    void renameSelectedRecipe();
    void duplicateSelectedRecipe();
    void deleteSelectedRecipe();
    // The small name and subfolder dialog; true with both trimmed when
    // accepted with a name and an acceptable subfolder.
    bool editRecipeMeta(QString* name, QString* subfolder);
    const QList<exporter::ExportRecipe>& recipes() const { return recettes; }

    // Rules, notes and the upscale model.
    void updateQualityVisibility();
    void updateDepthEnabled();
    void updateGainMapEnabled();
    void updateUpscaleEnabled();
    void updateUpscaleAvertissement();
    void installerModeleAgrandissement();
    bool appliquerProfilIcc(const QString& chemin, QString* erreur);
    void afficherFichierIcc();
    bool choisirFichierIcc();
    void updateProfilIccVisibility();
    void updateDngNote();
    void updateProvenanceNote();
    static QString texteProvenance(int avecRetouche, int total);

    // Summaries, export button and proof.
    void updateExportButtonLabel();
    void majResumes();
    void setProofPhoto(const PhotoRecord& photo);
    void setSelectionPhotos(const std::vector<PhotoRecord>& photos);
    void requestProof();
    // Shows a finished proof (only the latest request's reaches it).
    void onProofReady(const exporter::RecipeProof& proof);
    // A proof is being computed (a superseded one stopping counts).
    bool epreuveEnCours() const { return tacheEpreuve.enCours(); }

    void majCaseIdentite();

    // Opens the size section on its AI upscale control.
    void ouvrirAgrandissement();
    // "Après l'export :" asks to show the destination folder.
    bool afficherDossierApresExport() const;
    // The tallest the dialogs made from now on grow: a positive height in
    // place of the screen's available height (a capture's fixed frame); 0 or
    // less restores the screen's.
    static void poserHauteurMaximale(int hauteur);
    int hauteurDisponible() const;

    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void buildUi(int nombrePhotos);
    QWidget* nouvelleSection(const char* nomObjet, const QString& titre, const QString& id, QVBoxLayout* colonne,
                             CollapsibleSection** section, QFormLayout** formulaire);
    void construireEmplacement(QWidget* contenu, QFormLayout* f);
    void construireFichier(QWidget* contenu, QFormLayout* f);
    void construireDimension(QWidget* contenu, QFormLayout* f);
    void construireFiligrane(QWidget* contenu, QFormLayout* f);
    void construireEpreuve(QWidget* contenu, QVBoxLayout* colonne);
    void construireMenuGerer(QPushButton* gerer);
    void brancher();
    void brancherResumes();
    void surProgressionInstallation(const QString& phase, qint64 fait, qint64 total);
    void surFinInstallation(bool reussi, const QString& message);
    void restaurerRecetteChoisie();

    void majFiligrane();
    void poserCouleurCadre(const QColor& couleur);
    void onProfilChange();
    void chooseDestination();
    void onAccept();
    void updateExportEnabled();
    void updateResizeVisibility();
    void ligneVisible(QWidget* widget, bool visible);
    void ajusterHauteur();
    void tenirDansLEcran(CollapsibleSection* garder);

    QString demanderFichier(const QString& titre, const QString& depart, const QString& filtre);

    bool pressionSurCase = false;
    QList<CollapsibleSection*> sectionList;
    CollapsibleSection* sectionEmplacement = nullptr;
    CollapsibleSection* sectionNommage = nullptr;
    CollapsibleSection* sectionFichier = nullptr;
    CollapsibleSection* sectionDimension = nullptr;
    CollapsibleSection* sectionNettete = nullptr;
    CollapsibleSection* sectionMetadonnees = nullptr;
    CollapsibleSection* sectionFiligrane = nullptr;
    CollapsibleSection* sectionApres = nullptr;
    CollapsibleSection* sectionEpreuve = nullptr;

    QLineEdit* destinationEdit = nullptr;
    QCheckBox* overwriteCheck = nullptr;
    QLineEdit* suffixEdit = nullptr;
    QComboBox* exportFormat = nullptr;
    QLabel* exportDngNote = nullptr;
    QLabel* qualityLabel = nullptr;
    QSpinBox* qualitySpin = nullptr;
    QComboBox* depthCombo = nullptr;
    QComboBox* exportProfil = nullptr;
    QPushButton* exportProfilIccChoisir = nullptr;
    QLabel* exportProfilIccNote = nullptr;
    QComboBox* exportIntention = nullptr;
    QComboBox* ligneIntention = nullptr;  // the intent row's widget
    QCheckBox* gainMapCheck = nullptr;
    QCheckBox* exportFondTransparent = nullptr;
    QComboBox* resizeModeCombo = nullptr;
    QWidget* resizeSizeRow = nullptr;
    QSpinBox* resizeSizeSpin = nullptr;
    QLabel* resizeTimesLabel = nullptr;
    QSpinBox* resizeHeightSpin = nullptr;
    QDoubleSpinBox* maxMegaPixelsSpin = nullptr;
    QComboBox* upscaleCombo = nullptr;
    QLabel* upscaleNote = nullptr;
    QLabel* upscaleAvertissement = nullptr;
    QPushButton* upscaleInstallBtn = nullptr;
    BarreChargement* upscaleInstallBar = nullptr;
    QPushButton* upscaleInstallCancelBtn = nullptr;
    QComboBox* resolutionCombo = nullptr;
    QSpinBox* sharpenSpin = nullptr;
    QComboBox* metadataCombo = nullptr;
    QCheckBox* exportIdentite = nullptr;
    QComboBox* watermarkKind = nullptr;
    QLineEdit* watermarkText = nullptr;
    QLineEdit* watermarkImage = nullptr;
    QPushButton* watermarkImageChoisir = nullptr;
    QComboBox* watermarkAnchor = nullptr;
    QSpinBox* watermarkSizeSpin = nullptr;
    QSpinBox* watermarkOpacity = nullptr;
    QSpinBox* watermarkMargin = nullptr;
    QSpinBox* borderWidth = nullptr;
    QPushButton* borderColor = nullptr;
    QComboBox* exportApres = nullptr;
    QPushButton* proofButton = nullptr;
    QLabel* proofInfoLabel = nullptr;
    QScrollArea* exportEpreuveLoupe = nullptr;
    QLabel* proofImageLabel = nullptr;
    QListWidget* exportRecettes = nullptr;
    QCheckBox* exportMultiple = nullptr;
    QLabel* provenanceNote = nullptr;
    QPushButton* exporterPhotos = nullptr;
    QFormLayout* formulaireFichier = nullptr;

    QColor couleurCadre = QColor(255, 255, 255);
    int indexProfilPrecedent = 0;
    bool chargementEnCours = false;
    QString cheminIcc;
    int nombrePhotos = 0;

    QList<exporter::ExportRecipe> recettes;
    ModelInstaller* installateurAgrandissement = nullptr;
    PhotoRecord photoEpreuve;
    bool aPhotoEpreuve = false;
    std::vector<PhotoRecord> photosSelection;
    // The proof: the newest request wins, the older ones stop between their
    // stages; closing cancels and waits.
    taches::DerniereTache tacheEpreuve{this, taches::Pool::RendusInteractifs};
    Invites invites;

    static int hauteurMaximaleImposee;  // poserHauteurMaximale's; 0: the screen's
};

}  // namespace vantorel
