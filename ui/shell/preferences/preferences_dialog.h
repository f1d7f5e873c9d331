#pragma once
// The preferences window: twelve sections in a list beside a page stack, one
// transaction over the settings keys it edits (the values found at opening
// come back on cancel), a signal per change for the rest of the program, the
// shortcuts page over the window's actions and the soft-proofing section
// (also shown alone, reduced). Interface thread only.

#include "ui/develop/tools/epreuvage/epreuvage.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QKeySequenceEdit;
class QLabel;
class QSettings;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

namespace vantorel {

class AttenteRonde;
class CollapsibleSection;
class ModelInstaller;
namespace taches {
class DerniereTache;
class GroupeTaches;
}  // namespace taches
class SauvegardeCatalogue;

// Reads "bibliotheque/vignettesLumineuses" into the brightened-thumbnail
// switch and empties both brightened caches.
void relireVignettesLumineuses();

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    // A row number (0..11, else 0) or a section id ("xmp" and "identite" name
    // "metadonnees"; trimmed, any case; an unknown one is row 0).
    void selectSection(const QString& s);
    QString currentSection() const;
    // The theme combo's choice: switches the theme at once.
    void choisirMode(const QString& mode);

    void captureOpeningState();
    void memoriserCleOuverture(const QString& cle);
    void loadFromSettings();
    void restoreOpeningState();

    // Binds the backup block to the open catalogue's service (null: none).
    void setSauvegardeCatalogue(SauvegardeCatalogue* service, const QString& cheminCatalogue);
    // The status lines, the run-now button and the waiting ring.
    void rafraichirEtatSauvegarde();
    // Folder choosers of the folder fields; nothing is stored before apply.
    void chooseFilmSimDir();
    void chooseImportDestination();
    void choosePrintDir();
    // The preview cache folder: the thumbnail loader's own.
    QString previewsCacheDir() const;
    // The usage line; off the interface thread past 1,000 files.
    void refreshCacheInfo();
    // Asks, then empties the cache's files on a worker.
    void clearPreviewCache();
    // "fichiers" above 1, else "fichier".
    static QString accordFichiers(int n);
    // True while a usage count or a clearing runs on a worker.
    bool travailCacheEnCours() const;

    // The cut-out models' page: the active model line and the fine model's state.
    void majModelesIA();
    void telechargerDetourageFin();
    void retirerDetourageFin();
    // The store the page checks, downloads into and removes from.
    QString racineMagasinDetourage() const;

    // The copyright field's placeholder from the name field.
    void majIndicationCopyright();

    // The shortcuts page's rows, one per action with a text.
    void setRaccourcisActions(const QList<QAction*>& actions);
    // The action's key under "raccourcis/": its object name, else its text
    // without "&"; empty for none.
    static QString cleRaccourci(const QAction* action);

    // The soft-proofing section.
    void chargerEpreuvage();
    void remplirProfilsEpreuvage();
    bool afficherEpreuvageCible(int cible, QString* erreur = nullptr);
    bool choisirFichierEpreuvage(const QString& chemin, QString* erreur = nullptr);
    void noterReglageEpreuvage();
    void poserNoteEpreuvage(const QString& texte);
    // Turns the dialog into the reduced soft-proofing form; returns its
    // on/off box (the same one on a second call).
    QCheckBox* afficherEpreuvageSeulement(bool enabled);
    int cibleEpreuvageAffichee() const { return cibleEpreuvage; }
    QString fichierEpreuvageChoisi() const { return fichierEpreuvage; }

    // Accessors over the controls; none touches the settings store.
    bool reopenLastCatalog() const;
    void setReopenLastCatalog(bool v);
    bool stackRawJpeg() const;
    void setStackRawJpeg(bool v);
    int previewMemoryBudgetMo() const;
    void setPreviewMemoryBudgetMo(int v);
    int previewDiskBudgetMo() const;
    void setPreviewDiskBudgetMo(int v);
    bool xmpAutoWrite() const;
    void setXmpAutoWrite(bool v);
    QString importDestination() const;
    void setImportDestination(const QString& v);
    QString importRenamePattern() const;
    void setImportRenamePattern(const QString& v);
    QString importCopyright() const;
    void setImportCopyright(const QString& v);
    QString importCreator() const;
    void setImportCreator(const QString& v);
    QString printDir() const;
    void setPrintDir(const QString& v);
    bool gpuEnabled() const;
    void setGpuEnabled(bool v);
    double exposureForImports() const;
    void setExposureForImports(double v);
    bool updatesAutoCheckEnabled() const;
    void setUpdatesAutoCheckEnabled(bool v);
    QString demosaicForNewPhotos() const;
    void setDemosaicForNewPhotos(const QString& v);
    bool correctionsObjectifAuto() const;
    QString filmSimDir() const;
    int sauvegardeSessionHeures() const;

    // The opening state (key -> value; invalid for an absent key).
    const QHash<QString, QVariant>& etatOuvertureCles() const { return etatOuverture; }
    static QString nomThemeCourant();

public slots:
    void apply();
    void reject() override;

signals:
    void apparenceChanged();
    void reopenLastCatalogChanged(bool);
    void stackRawJpegChanged(bool);
    void previewMemoryBudgetChanged(int);
    void previewDiskBudgetChanged(int);
    void xmpAutoWriteChanged(bool);
    void importDefaultsChanged();
    void printDirChanged(const QString&);
    void filmSimDirChanged(const QString&);
    void previewCacheCleared();
    void blurBadgePrefsChanged();
    void analyseCullingRequested();
    void vignettesLumineusesChanged(bool);
    void fondFlouRetoucheChanged(bool);
    void epreuvageChanged();
    void pilotageLocalChanged(bool);
    void langueChangee(const QString&);

private:
    void buildUi();
    QWidget* buildGeneralPage();
    QWidget* detacherGroupes(QWidget* general, const QStringList& titres);
    QWidget* buildXmpPage();
    QWidget* buildIdentitePage();
    QWidget* buildPrintPage();
    void lancerSauvegardeManuelle();
    QWidget* buildLibraryPage();
    QWidget* buildPreviewsPage();
    QWidget* buildImportPage();
    QWidget* buildPrivacyPage();
    QWidget* buildShortcutsPage();
    QWidget* buildPilotagePage();
    QWidget* buildModelesIAPage();
    CollapsibleSection* buildEpreuvageSection(QWidget* parent);
    void appliquerRaccourcis(QSettings& r);
    void filtrerRaccourcis(const QString& texte);
    void retablirRaccourcisParDefaut();
    void changerCibleEpreuvage(int index);
    void activerElementCible(int index);
    // The targets whose pending settings differ from the stored ones, their
    // keys remembered; read before the apply's first write.
    QStringList ciblesEpreuvageChangees();
    // `cibleAvant`: the target stored before the first write of the apply.
    bool appliquerEpreuvage(QSettings& r, int cibleAvant, const QStringList& ciblesChangees);

    QListWidget* listeSections = nullptr;
    QStackedWidget* pilePages = nullptr;
    QStringList idsSections;
    QString themeOuverture;
    QHash<QString, QVariant> etatOuverture;

    // General.
    QComboBox* langueCombo = nullptr;
    QCheckBox* reopenCheck = nullptr;
    QLabel* dernierCatalogueLabel = nullptr;
    QComboBox* backupCombo = nullptr;
    QComboBox* backupSessionCombo = nullptr;
    QCheckBox* updatesCheck = nullptr;
    QLabel* backupReussiteLabel = nullptr;
    QLabel* backupEchecLabel = nullptr;
    QPushButton* backupMaintenantBtn = nullptr;
    AttenteRonde* backupAttente = nullptr;
    SauvegardeCatalogue* sauvegarde = nullptr;  // not owned
    QString cheminCatalogue;
    // Appearance.
    QComboBox* themeCombo = nullptr;
    QCheckBox* fondFlouRetoucheCheck = nullptr;
    // Library.
    QCheckBox* stackRawJpegCheck = nullptr;
    QCheckBox* avanceApresNotationCheck = nullptr;
    QCheckBox* badgeFlouCheck = nullptr;
    QDoubleSpinBox* sensibiliteSpin = nullptr;
    QCheckBox* vignettesLumineusesCheck = nullptr;
    // Previews.
    QSpinBox* memBudgetSpin = nullptr;
    QSpinBox* diskBudgetSpin = nullptr;
    QLabel* usageCacheLabel = nullptr;
    QPushButton* viderCacheBtn = nullptr;
    std::unique_ptr<taches::DerniereTache> comptageCache;
    std::unique_ptr<taches::GroupeTaches> vidageCache;
    // Metadata.
    QCheckBox* xmpCheck = nullptr;
    QLineEdit* identiteNom = nullptr;
    QLineEdit* identiteCopyright = nullptr;
    // Rendering.
    QCheckBox* gpuCheck = nullptr;
    QDoubleSpinBox* exposureImportsSpin = nullptr;
    QComboBox* demosaicCombo = nullptr;
    QLineEdit* filmSimEdit = nullptr;
    // Import.
    QComboBox* importModeCombo = nullptr;
    QLineEdit* importDestEdit = nullptr;
    QLineEdit* importMotifEdit = nullptr;
    QCheckBox* correctionsObjectifCheck = nullptr;
    // Export and printing.
    QSpinBox* parallelismeSpin = nullptr;
    QLineEdit* printDirEdit = nullptr;
    // Local control.
    QCheckBox* pilotageLocal = nullptr;
    QCheckBox* pilotageLectureSeule = nullptr;
    QComboBox* pilotageMode = nullptr;
    // AI models.
    QCheckBox* utiliserFinCheck = nullptr;
    QLabel* detoureurActifLabel = nullptr;
    QLabel* finEtatLabel = nullptr;
    QPushButton* finBouton = nullptr;
    QProgressBar* finAvancement = nullptr;
    ModelInstaller* installateur = nullptr;

    // Shortcuts page.
    QList<QPair<QAction*, QKeySequenceEdit*>> editeursRaccourcis;
    QLabel* noteConflitsRaccourcis = nullptr;
    QWidget* formeRaccourcis = nullptr;
    QFormLayout* formeRaccourcisLayout = nullptr;

    // Soft-proofing section.
    CollapsibleSection* sectionEpreuvage = nullptr;
    QWidget* contenuEpreuvage = nullptr;
    QComboBox* epreuvageProfil = nullptr;
    QComboBox* epreuvageIntention = nullptr;
    QCheckBox* epreuvageAlerte = nullptr;
    QCheckBox* epreuvagePapier = nullptr;
    QLabel* epreuvageNote = nullptr;
    int cibleEpreuvage = 0;
    QString fichierEpreuvage;
    QString cleCibleEpreuvage;
    QHash<QString, epreuvage::ReglagesCible> reglagesEnAttente;
};

}  // namespace vantorel
