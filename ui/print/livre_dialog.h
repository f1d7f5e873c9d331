#pragma once
// The photo book editor: the cover and pages listed with their thumbnails
// (reordered, added by sheets, deleted), the current page in the book
// preview above a strip of the photos to place (faithful previews loaded on
// a latest-wins task), the book's settings, page templates and text blocks
// on the right, the status line of measures and checks, projects saved
// beside the catalogue, and the PDF export on a background task behind a
// cancellable progress dialog. Interface thread only.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "catalog/photo_record.h"
#include "print/livre_pdf.h"
#include "print/livre_projet.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vantorel {

namespace print {
struct LivreControle;
}
namespace taches {
class DerniereTache;
class GroupeTaches;
}

class LivreApercu;

class LivreDialog : public QDialog {
    Q_OBJECT

public:
    // State shared with one background export.
    struct TravailExport {
        CancelToken annule;
        print::RessourcesImpression ressources;  // prepared by the worker, before any report
        print::LivreResultatPdf resultat;
    };

    // Constructible by type (no parent, no context): the untitled book without photos.
    Q_INVOKABLE explicit LivreDialog(QWidget* parent = nullptr);
    ~LivreDialog() override;

    // Starts a new untitled book on these photos (demonstration photos
    // without any, or with the ARL_LIVRE_DEMO switch).
    void setContexte(const QString& cheminCatalogue, const QList<PhotoRecord>& photos);
    int pageCourante() const { return indexPage; }
    void choisirPage(int index);

    // Page list and preview.
    void rechargerTout();
    void rechargerDos();
    void rechargerGabarits();
    void reconstruireListePages();
    void rechargerApercu();
    QImage vignettePage(int index) const;
    void monterPage();
    void descendrePage();
    void ajouterFeuille();
    void supprimerPageCourante();
    void retirerTexteCourant();
    static QString libelleTraduit(const QString& texte);

    // Photo strip.
    void rechargerBande();
    static QImage imageDemo(int i, bool paysage);
    // Context photo `indexContexte` as an index of the book's photos (its
    // photo found by id, else appended); -1 for an index outside the context.
    int indexLivrePourContexte(int indexContexte);
    // The preview's images by book photo, from the strip's by context photo.
    void fournirVignettesApercu();

    // Texts, templates and format.
    void rechargerPanneauTextes();
    void rechargerControles();
    void relirePageDepuisApercu();
    print::LivreControle controle() const;
    void decalerPremiere(double xPremiere, double decalage);
    void changerFormat(const QString& format);
    void changerEpaisseur(double v);
    void appliquerGabaritNomme(const QString& nom);
    void ajouterTexte(print::LivreRoleTexte role);
    print::LivreTexte texteCourant() const;
    void changerTexteCourant(const print::LivreTexte& t);

    // Projects and export.
    void enregistrer();
    void ouvrir();
    void exporter();
    QString dossierProjets() const;
    bool enregistrerVers(const QString& chemin);
    bool ouvrirDepuis(const QString& chemin);
    // The images both exports place, instead of the full-resolution
    // development (empty: the development); called on the export's thread.
    void setSourceImages(const print::SourceImageImpression& source);
    bool exporterPdfVers(const QString& chemin);
    void lancerExportPdf(const QString& chemin);
    void conclureExportPdf(const QString& chemin, bool annule);
    const print::LivreResultatPdf& dernierExport() const { return dernierExport_; }
    bool exportEnCours() const { return exportEnCours_; }

    // Seams for tests: a file chooser (save: true for a destination), a
    // yes/no question and the message boxes; empty: Qt's own dialogs.
    std::function<QString(bool enregistrer, const QString& titre, const QString& chemin, const QString& filtre)>
        choisirFichier;
    std::function<bool(const QString& texte)> poserQuestion;
    std::function<void(const QString& texte, bool critique)> montrerMessage;

    print::LivreProjet projet;
    QList<PhotoRecord> photosContexte;
    print::LivrePhotosResolues photosResolues;
    QString cheminCatalogue;
    QString cheminProjet;
    int indexPage = 0;
    int indexTexte = -1;
    bool rechargement = false;
    bool rechargementTextes = false;
    int photosDemo = 0;
    int generationBande = 0;
    int generationApercu = 0;
    QList<QImage> imagesBande;  // by context photo, once loaded

    LivreApercu* apercu = nullptr;
    QListWidget* listePages = nullptr;
    QListWidget* bandePhotos = nullptr;
    QLineEdit* editNom = nullptr;
    QComboBox* comboFormat = nullptr;
    QDoubleSpinBox* spinFondPerdu = nullptr;
    QDoubleSpinBox* spinMarge = nullptr;
    QDoubleSpinBox* spinEpaisseur = nullptr;
    QCheckBox* caseCouverturePlate = nullptr;
    QCheckBox* caseFondPerduCompris = nullptr;
    QCheckBox* caseTraitsCoupe = nullptr;
    QComboBox* comboResolution = nullptr;
    QComboBox* comboGabarit = nullptr;
    QComboBox* comboTextes = nullptr;
    QPlainTextEdit* editTexte = nullptr;
    QComboBox* comboPolice = nullptr;
    QDoubleSpinBox* spinTaille = nullptr;
    QComboBox* comboAlignH = nullptr;
    QComboBox* comboAlignV = nullptr;
    QPushButton* boutonCouleur = nullptr;
    QDoubleSpinBox* spinX = nullptr;
    QDoubleSpinBox* spinY = nullptr;
    QDoubleSpinBox* spinLargeur = nullptr;
    QDoubleSpinBox* spinHauteur = nullptr;
    QLabel* labelStatut = nullptr;
    QLabel* labelDos = nullptr;

public slots:
    void reject() override;

private:
    void construireInterface();
    print::LivrePage& pageCouranteRef();
    void rafraichirVignettePage();
    void relireControlesTexte();
    void choisirCouleur();
    void resoudrePhotos();
    void message(const QString& texte, bool critique);
    QString fichier(bool enregistrer, const QString& titre, const QString& chemin, const QString& filtre);
    bool question(const QString& texte);
    QList<QWidget*> controlesTexte() const;

    print::SourceImageImpression sourceImages;
    print::LivreResultatPdf dernierExport_;
    bool exportEnCours_ = false;
    std::shared_ptr<TravailExport> travailExport;
    std::unique_ptr<taches::DerniereTache> tacheBande;
    std::unique_ptr<taches::GroupeTaches> tacheExport;
};

}  // namespace vantorel
