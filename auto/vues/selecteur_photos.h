#pragma once
// The modal dialog in which the user checks the photos the automatic mode
// learns from (mode Nourrir, where rendered files from disk may be added)
// or retouches (mode Retoucher): a wrapping grid of tiles with a name
// search, filters, bulk and Shift-range checking and a live count.
// Thumbnails are read only for the tiles in view; every tile shares one
// placeholder until its thumbnail arrives. Interface thread only.

#include <QDate>
#include <QDialog>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "catalog/develop_text.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace vantorel {

class Catalog;
namespace resources {
class CatalogResources;
}
namespace taches {
class DerniereTache;
}

class AutoSelecteurPhotos : public QDialog {
    Q_OBJECT

public:
    enum Mode { Nourrir = 0, Retoucher = 1 };

    // modeleValider holds one "%1" for the count with its noun.
    AutoSelecteurPhotos(Catalog* catalogue, Mode mode, const std::vector<long long>& preselection,
                        const QString& modeleValider, QWidget* parent);
    ~AutoSelecteurPhotos() override;

    // Checked catalogue photos, shown or hidden, in list order.
    std::vector<long long> photosCochees() const;
    // Checked files added from disk, in list order.
    QStringList fichiersCoches() const;
    int compteCoches() const;
    // Rendered JPEG, TIFF or PNG files as checked rows (Nourrir only);
    // returns how many were added.
    int ajouterFichiers(const QStringList& chemins);
    // A parentless sample dialog owned by the caller.
    static AutoSelecteurPhotos* demo();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    struct LigneSelecteur {
        QListWidgetItem* item = nullptr;
        qint64 id = -1;
        QString chemin;
        DevelopText reglages;
        bool vignetteDemandee = false;
        int note = 0;
        int drapeau = 0;
        // -1 until asked for: the edit state is read on demand.
        int retouchee = -1;
        QDate datePrise;
        std::shared_ptr<const resources::CatalogResources> ressources;
    };

    void construire();
    void remplirDepuisCatalogue(const std::vector<long long>& preselection);
    void mettreAJourCompte();
    void filtrer(const QString& texte);
    void toutCocher();
    void toutDecocher();
    // Every shown row; hidden rows keep their state.
    void cocherMontrees(bool coche);
    void ajouterFichiersParDialogue();
    QListWidgetItem* ajouterLigne(const QString& texte, const QString& chemin, bool coche);
    void demanderVignettesVisibles();
    void cocherPlage(int ligne, bool etendre);
    void choisirAlbum();
    // The edit state of every catalogue row, read now or, on a large
    // catalogue, off the interface thread (then filtered again).
    bool etatsRetoucheConnus();
    void poserEtatRetouche(LigneSelecteur& l, bool retouchee);
    QString nomDe(const LigneSelecteur& l) const;

    Catalog* catalogue = nullptr;
    Mode mode = Nourrir;
    QString modeleValider;
    std::vector<LigneSelecteur> lignes;
    QLabel* etiquetteNote = nullptr;
    QLineEdit* recherche = nullptr;
    QListWidget* liste = nullptr;
    QLabel* etiquetteCompte = nullptr;
    QLabel* etiquetteAucune = nullptr;
    QPushButton* boutonValider = nullptr;
    QTimer* minuterieVignettes = nullptr;
    QComboBox* filtreAlbum = nullptr;
    QComboBox* filtreNote = nullptr;
    QComboBox* filtreRetouche = nullptr;
    QComboBox* filtreDrapeau = nullptr;
    QCheckBox* filtreDates = nullptr;
    QDateEdit* filtreDepuis = nullptr;
    QDateEdit* filtreJusqua = nullptr;
    QSet<qint64> membresAlbum;
    int ancre = -1;
    QIcon iconeAttente;  // one placeholder, shared by every tile
    std::unique_ptr<taches::DerniereTache> lectureRetouches;
};

// The edit state of a develop text: neither empty nor "{}", readable, and
// with global edits.
bool reglagesRetouches(const std::string& json);
// A path or message for a tooltip, shown as it stands.
QString infobulleTexte(const QString& texte);

}  // namespace vantorel
