#pragma once
// Watched folders: the active folders of one catalogue listed on a worker
// every few seconds and on every change of their directories; a new file is
// handed to the window once its size and time have stayed the same for the
// stability delay, all the stable files of one folder in one import batch
// with the folder's keywords, copyright and preset. The files an import
// confirmed are remembered in "<catalogue>.surveillance.json"; the others
// are offered again, three times at most. Interface thread, except the scan.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "ui/shell/surveillance_dossiers.h"

class QFileSystemWatcher;
class QTimer;

namespace vantorel {

struct ImportOptions;
namespace taches {
class DerniereTache;
}

class DossiersSurveilles : public SurveillanceDossiers {
    Q_OBJECT

public:
    struct Reglage {
        QString chemin;
        bool actif = true;
        bool recursif = false;
        bool copier = false;
        QString destination;
        QStringList motsCles;
        QString auteur;
        QString droits;
        QString presetNom;
        QString presetJson;
        bool operator==(const Reglage&) const = default;
    };
    struct EmpreinteFichier {
        QString chemin;
        qint64 taille = 0;
        qint64 mtime = 0;  // ms since the epoch
        bool operator==(const EmpreinteFichier&) const = default;
    };
    struct ResultatDossier {
        QString chemin;
        bool recursif = false;
        bool introuvable = false;
        QVector<EmpreinteFichier> empreintes;
        QVector<QString> sousDossiers;
    };
    struct EtatDossier {
        QString chemin;
        bool actif = true;
        bool introuvable = false;
        int importes = 0;
        QString derniereErreur;
        int enAttente = 0;
        bool importEnCours = false;
    };
    // Times a file whose import is not confirmed is offered.
    static constexpr int kOffresMax = 3;

    DossiersSurveilles(QString cheminCatalogue, QObject* parent = nullptr);
    ~DossiersSurveilles() override;

    void demarrer() override;
    void arreter();
    void importTermine(const QStringList& importes) override;

    void verifierMaintenant();
    void ajouterDossier(const Reglage& reglage);
    void retirerDossier(const QString& chemin);
    void setSuspenduGlobalement(bool suspendu);
    void setCadence(int intervalleMs, int stabiliteMs);

    QVector<EtatDossier> etats() const;
    const QList<Reglage>& dossiers() const { return reglages_; }
    bool suspenduGlobalement() const { return suspenduGlobalement_; }

    static QString texteEtat(const EtatDossier& etat);
    static QString texteLotImporte(int n, const QString& nomDossier);
    // 1 changed, 2 waiting, 0 stable.
    static int stabilite(const EmpreinteFichier& avant, qint64 tAvant, const EmpreinteFichier& maintenant,
                         qint64 tMaintenant, qint64 delai);
    // "surveillance/<sha1 of the absolute path>"; the list is under "/dossiers".
    static QString clePour(const QString& cheminCatalogue);
    QString cheminMemoire() const;
    bool dejaTraite(const EmpreinteFichier& f) const;
    static bool estEligible(const QString& nom);
    // Any thread; touches no service state.
    static ResultatDossier balayerDossier(const QString& chemin, bool recursif);
    void traiterBalayage(const QVector<ResultatDossier>& resultats);
    void tenterRemettre();
    void conclureLot();
    ImportOptions optionsPourLot(const Reglage& reglage, const QStringList& fichiers) const;

    void chargerReglages();
    void sauverReglages() const;
    void chargerMemoire();
    void sauverMemoire() const;

signals:
    void reglagesChange();
    void etatsChange();

private:
    struct EtatInterne {
        bool introuvable = false;
        QString derniereErreur;
        int importes = 0;
    };
    struct Candidat {
        EmpreinteFichier empreinte;
        qint64 depuis = 0;
    };
    struct EntreeMemoire {
        EmpreinteFichier empreinte;
        qint64 rang = 0;  // order of writing
    };

    EtatInterne& etatDe(const QString& dossier);

    QString cheminCatalogue_;
    QList<Reglage> reglages_;
    bool suspenduGlobalement_ = false;
    bool demarre_ = false;
    QHash<QString, EtatInterne> etatsInternes_;
    QHash<QString, Candidat> candidats_;  // by file path
    // Stable files waiting, by folder in their order, and their paths.
    QHash<QString, QVector<EmpreinteFichier>> fichiersPrets_;
    QHash<QString, QString> dossierDuPret_;  // file path -> folder
    bool lotEnCours_ = false;
    QString dossierDuLot_;
    QVector<EmpreinteFichier> fichiersDuLot_;
    bool lotConfirme_ = false;
    QSet<QString> confirmesDuLot_;
    QHash<QString, int> offres_;  // unconfirmed offers of a file
    QHash<QString, EntreeMemoire> memoire_;
    qint64 rangMemoire_ = 0;
    QTimer* minuterieBalayage_ = nullptr;
    QFileSystemWatcher* observateurDossiers_ = nullptr;
    std::unique_ptr<taches::DerniereTache> balayage_;
    bool balayageEnVol_ = false;
    int generation_ = 0;
    bool arret_ = false;
    int cadenceMs_ = 5000;
    int stabiliteMs_ = 2000;
};

}  // namespace vantorel
