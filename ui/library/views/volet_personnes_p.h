#pragma once
// The people page's state, shared by its own files only.

#include <QHash>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "people/index_personnes.h"
#include "people/indexation.h"
#include "people/regroupement.h"
#include "ui/library/views/personnes_liste.h"
#include "ui/library/views/volet_personnes.h"
#include "ui/tasks/taches.h"

class QAbstractItemDelegate;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace vantorel {

class AttenteRonde;
class BarreChargement;
class ModelInstaller;

struct VoletPersonnes::EtatAnalyse {
    std::atomic<bool> annule{false};
    std::mutex verrou;                            // guards indexeurCourant
    people::Indexeur* indexeurCourant = nullptr;  // set and cleared by the analysis
};

// What the analysis hands over: a progress report, then its result.
struct VoletPersonnes::MessageAnalyse {
    bool fin = false;
    int faites = 0;
    int total = 0;
    int indexees = 0;
    int visages = 0;
    int echecs = 0;            // photos the run could not analyse or record
    bool annulee = false;
    QString erreur;
    QString regroupement;      // why the grouping stopped short, when it did
    std::vector<people::SuggestionVisage> suggestions;
    std::shared_ptr<EtatAnalyse> etat;  // the run it comes from
};

struct VoletPersonnes::Prive {
    std::shared_ptr<Catalog> catalogue;
    QString cheminIndex;
    QString racineModeles;
    QString identiteImposee;
    Analyseur analyseurImpose;
    people::IndexPersonnes indexPersonnes;  // the page's own connection
    personnes::ListePersonnes liste;        // read by the last reload
    std::vector<people::SuggestionVisage> suggestions;
    QHash<qint64, QImage> vignettes;        // face id to its crop
    qint64 generationVignettes = 0;
    bool montrerIncertains = false;
    bool analyseEnCours = false;
    std::shared_ptr<EtatAnalyse> controleAnalyse;
    bool vignettesEnCours = false;
    ModelInstaller* installateur = nullptr;
    std::shared_ptr<InvitesVolet> invites;

    QLabel* etatModele = nullptr;
    QPushButton* boutonInstaller = nullptr;
    QPushButton* boutonAnalyser = nullptr;
    QPushButton* boutonArreter = nullptr;
    QWidget* rangeeProgression = nullptr;
    BarreChargement* barreProgression = nullptr;
    AttenteRonde* attente = nullptr;
    QLabel* libelleAnalyse = nullptr;
    QListWidget* liste_ = nullptr;
    QLabel* vide = nullptr;
    QLabel* titreSuggestions = nullptr;
    QListWidget* listeSuggestions = nullptr;
    QWidget* rangeeSuggestions = nullptr;
    QPushButton* boutonMemePersonne = nullptr;
    QPushButton* boutonEcarter = nullptr;
    QCheckBox* caseIncertains = nullptr;
    QPushButton* boutonSupprimer = nullptr;

    // Last members: destroyed first, each cancelling and waiting for its work.
    std::unique_ptr<taches::DerniereTache> tacheAnalyse;
    std::unique_ptr<taches::DerniereTache> tacheVignettes;
};

// Item roles of the page's lists.
namespace rolespersonnes {
inline constexpr int Personne = Qt::UserRole + 40;   // qint64, person rows
inline constexpr int NbPhotos = Qt::UserRole + 41;   // int, person rows
inline constexpr int EnTete = Qt::UserRole + 42;     // bool, the "À nommer" header
inline constexpr int Visage = Qt::UserRole + 43;     // qint64, a face id
}  // namespace rolespersonnes

// The people list's row painter, owned by `liste`.
QAbstractItemDelegate* creerDelegatePersonne(QListWidget* liste);

// A word-wrapped label at the theme's label size, in its primary or
// secondary text colour, following appearance changes.
QLabel* etiquettePersonnes(const QString& texte, QWidget* parent, bool secondaire);

}  // namespace vantorel
