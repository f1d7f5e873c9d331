#pragma once
// Dated copies of the open catalogue in the folder "backups" beside it: at
// closing on the chosen cadence, during long sessions when the catalogue
// changed, and on demand. A copy is written through the catalogue's online
// copy under a temporary name (".partiel"), given its final name, and the
// older copies of its kind beyond a fixed number are removed. The outcome of
// the last success and of the last failure are kept in the settings, and the
// texts of the status line and of the preferences are made from them.
//
// Threads: the service lives on the interface thread and is used there. A
// copy asked with `lancer` runs on a worker the service keeps (one at a
// time, low processor and disk priority) through its own catalogue
// connection; its outcome comes back on the service's thread.

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace vantorel {

class Catalog;
namespace taches {
class EcrivainCatalogue;
}

class SauvegardeCatalogue : public QObject {
    Q_OBJECT

public:
    enum Raison { Fermeture = 0, Session = 1, Manuelle = 2 };

    // A catalogue file's state: modification times (ms since 1970) and sizes
    // of the file and of its write-ahead log; -1 where not available.
    struct Empreinte {
        qint64 dateCatalogue = -1;
        qint64 tailleCatalogue = -1;
        qint64 dateWal = -1;
        qint64 tailleWal = -1;
        // "%1/%2/%3/%4".
        QString enTexte() const;
        // Four base-10 integers between slashes, else all -1.
        static Empreinte depuisTexte(const QString& texte);
        static Empreinte lire(const QString& chemin);
        friend bool operator==(const Empreinte& a, const Empreinte& b) {
            return a.dateCatalogue == b.dateCatalogue && a.tailleCatalogue == b.tailleCatalogue &&
                   a.dateWal == b.dateWal && a.tailleWal == b.tailleWal;
        }
        friend bool operator!=(const Empreinte& a, const Empreinte& b) { return !(a == b); }
    };

    // One copy's outcome.
    struct Resultat {
        Raison raison = Manuelle;
        bool reussie = false;    // written under its final name
        QString catalogue;       // absolute path of the catalogue
        QString chemin;          // absolute path of the copy
        qint64 taille = 0;       // bytes of the copy
        QString message;         // the failure
        QDateTime date;          // when the copy was asked for
        Empreinte empreinte;     // the catalogue's, just before the copy
    };

    // What the settings hold of past copies.
    struct Etat {
        QString catalogue;
        QDateTime reussiteDate;
        QString reussiteChemin;
        qint64 reussiteTaille = 0;
        Empreinte reussiteEmpreinte;
        QString echecCatalogue;
        QDateTime echecDate;
        QString echecMessage;
    };

    explicit SauvegardeCatalogue(QObject* parent = nullptr);
    // Waits for a running copy (its outcome is not recorded).
    ~SauvegardeCatalogue() override;

    static QString cleCadenceFermeture();  // "catalogue/sauvegarde"
    static QString cleSessionHeures();     // "catalogue/sauvegardeSessionHeures"
    // "quotidien" (default), "hebdo", "fermeture" or "jamais".
    static QString cadenceFermeture();
    // 0 (off), 1, 2 (default) or 4.
    static int sessionHeures();

    // The decision rule: whether a copy of that reason is due now.
    static bool doitSauvegarder(Raison raison, const QString& cadence, int heures, const QDateTime& derniere,
                                const QDateTime& debut, const QDateTime& maintenant, bool modifie);
    // Gathers the facts (copies on disk, the recorded state) and applies the rule.
    bool faut(Raison raison, const QString& chemin, const QDateTime& maintenant) const;
    // The start the session cadence counts from: the service's creation
    // unless set.
    void poserDebutSession(const QDateTime& debut) { debutSession_ = debut; }
    // Makes one copy of the open catalogue on the calling thread; records nothing.
    static Resultat executer(Catalog& catalogue, Raison raison, const QDateTime& maintenant);
    // A copy on the calling thread, recorded. Call `attendre` first.
    Resultat sauvegarderMaintenant(Raison raison, Catalog& catalogue);
    // A copy on the worker through a connection of its own (ouvrirPourCopie);
    // false when one runs.
    bool lancer(Raison raison, const QString& chemin);
    // The worker's source connection: an existing regular file, read-only
    // with the WAL other connections keep, neither created, migrated nor
    // checked whole. Holds the writer's lock until it closes, as a writable
    // opening does (another program writing the catalogue refuses it). Null,
    // with the reason in *erreur, for a missing or irregular file, a file
    // that is not an Ardelune catalogue of a version this program reads, or
    // a reading that would leave the WAL aside.
    static std::shared_ptr<Catalog> ouvrirPourCopie(const QString& chemin, QString* erreur);
    // Waits for the running copy and records its outcome (once).
    void attendre();
    // True while a copy asked with `lancer` has not been recorded.
    bool enCours() const;
    // Writes the outcome into the settings, then emits etatChange.
    void enregistrer(const Resultat& resultat);
    static Etat lireEtat();

    static QString texteTaille(qint64 octets);
    static QString texteHeure(const QDateTime& dt);
    static QString texteBarreEtat(const Resultat& resultat);
    static QString texteDerniereReussite(const Etat& etat);
    static QString texteDernierEchec(const Etat& etat);

signals:
    void sauvegardeCommencee(vantorel::SauvegardeCatalogue::Raison raison);
    void etatChange(const vantorel::SauvegardeCatalogue::Resultat& resultat);

private:
    std::unique_ptr<taches::EcrivainCatalogue> fil_;  // the worker, made on first use
    std::shared_ptr<Resultat> resultatEnCours_;
    QDateTime debutSession_;
};

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::SauvegardeCatalogue::Resultat)
