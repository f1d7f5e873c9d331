#pragma once
// The people page of the sources panel: whether the face models are there
// (and their installation), the face analysis of the open catalogue, the
// people found with their face thumbnails and the grouping suggestions, and
// the commands that correct the grouping (name, validate, merge, split,
// ignore, detach faces, delete the index). The people index is the file
// beside the catalogue; nothing of it leaves the machine. Choosing a person
// emits the photos where that person was recognised.
//
// Interface thread only. The analysis and the thumbnails run as tasks of the
// window's pools; they report back to the page's thread and only while the
// page lives.

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidgetItem;

namespace vantorel {

class Catalog;
class InvitesVolet;

namespace people {
struct Personne;
struct SuggestionVisage;
struct VisageAnalyse;
}  // namespace people

class VoletPersonnes : public QWidget {
    Q_OBJECT
public:
    // The faces of one photo file: (path, faces out, message) -> success.
    using Analyseur = std::function<bool(const std::string& chemin, std::vector<people::VisageAnalyse>* visages,
                                         std::string* erreur)>;
    // Shared by the page and one running analysis.
    struct EtatAnalyse;

    explicit VoletPersonnes(QWidget* parent);
    ~VoletPersonnes() override;

    // Stops a running analysis (the photo in hand ends first) and the
    // thumbnails, closes the index and opens the page on the catalogue (null:
    // none) whose file is `chemin`; reloads the people.
    virtual void setCatalogue(std::shared_ptr<Catalog> catalogue, const QString& chemin);
    // Reloads the people, the lists and the thumbnails; emits personnesRelues.
    // Opens the index only when its file exists.
    virtual void actualiser();
    // The people listed, in list order.
    virtual QList<qint64> personnesAffichees() const;
    // Catalogue photos where the person's visible faces were found (for a
    // confirmed person, only photos holding one of its confirmed faces);
    // empty when the index is closed or the person unknown.
    virtual QSet<qint64> photosDePersonne(qint64 personne) const;
    // The union over every listed person.
    virtual QSet<qint64> photosDesPersonnes() const;
    // Selects the person's row and emits personneChoisie when the index
    // holds the person.
    virtual void choisirPersonne(qint64 personne);
    // Whether the page's connection to the people index is open.
    virtual bool indexOuvert() const;
    // The person's stored name when the index is open and holds the person.
    virtual bool personne(qint64 id, QString* nom) const;
    // The person of a face; 0 for face 0, a free or unknown face, or a
    // closed index.
    qint64 personneDuVisage(qint64 visage) const;
    // A file is at the index path of the open catalogue.
    bool indexExiste() const;
    // The index path of the open catalogue; empty without one.
    QString cheminIndex() const;
    // How the page names a person: its name, else "Sans nom" for a confirmed
    // one and "Personne à nommer" for a proposed group.
    static QString libellePersonne(const people::Personne& personne);

    // The three face models can be used (also with an analyser set below).
    bool modeleDisponible() const;
    // The three face models are usable packages provided with the program.
    bool modeleFourniAvecLApplication() const;
    // Why the models cannot be used; empty when they can.
    QString messageModele() const;
    // Installs the first missing face model into the default store; the
    // next ones follow on their own. Nothing while an installation runs.
    void installerModele();

    // Starts the analysis of the catalogue's photos not yet in the index
    // (virtual copies left out); false, showing nothing, while one runs,
    // without catalogue or model, and false with a message when the index
    // cannot be opened or created.
    bool lancerAnalyse();
    // Asks the running analysis to stop after the photo in hand; its result
    // still shows.
    void annulerAnalyse();
    // Stops the running analysis and waits for it (the photo in hand at
    // most); its result shows once the event loop runs.
    void attendreAnalyse();
    bool analyseEnCours() const;

    // Rebuilds both lists from what the last reload read.
    void reconstruireListe();
    // Confirms the suggestion at `index` in the index; false, changing
    // nothing, for a bad index, a closed index, a running analysis or a write
    // the index refused.
    bool accepterSuggestion(int index);
    // Drops the suggestion from the page; the next analysis may propose it
    // again.
    void ecarterSuggestion(int index);
    int nombreSuggestions() const;

    // The editing commands. Each one refuses (false or 0, nothing touched)
    // while an analysis runs or the index is closed, else writes through the
    // index and reloads. Names are trimmed; an empty name is refused.
    bool nommer(qint64 personne, const QString& nom);
    bool confirmerVisages(qint64 personne);
    // `personne` goes into `avec`.
    bool fusionner(qint64 personne, qint64 avec);
    // A new confirmed person of those faces; its id, 0 on failure.
    qint64 separer(const QList<qint64>& visages, const QString& nom);
    bool ignorer(qint64 personne);
    bool detacherVisage(qint64 visage);
    // The context menu of the people list at a position of its viewport.
    void menuPersonne(const QPoint& pos);
    // The faces of a person, to detach or split off.
    void dialogueVisages(qint64 personne);
    // Deletes the index file and its companions (the photos and the
    // catalogue untouched); false while an analysis runs or without
    // catalogue, and when the removal fails (said in statusMessage).
    bool supprimerIndex();

    // Shows the faces under quality 0.70 too; stored in the settings.
    void setMontrerIncertains(bool oui);
    bool montrerIncertains() const;
    // The model store of the presence test and the analysis (empty: the
    // default store).
    void setRacineModeles(const QString& racine);
    // Replaces the face analyser: the models then count as present and the
    // analysis calls this function instead.
    void setAnalyseur(Analyseur analyseur);
    // The identity model's file named by the program's switch
    // ARL_PERSONNES_MODELE (empty: none): that model then counts as present.
    void setModeleIdentiteImpose(const QString& fichier);
    // Where the page asks the user (the default shows Qt's dialogs).
    void poserInvites(std::shared_ptr<InvitesVolet> invites);

    const std::shared_ptr<Catalog>& catalogue() const;

signals:
    void retourDemande();
    void personneChoisie(qint64 personne, const QString& libelle, const QSet<qint64>& photos);
    void personnesRelues();
    void progressionAnalyse(int faites, int total);
    void analyseTerminee(int indexees, int visages, bool annulee, const QString& erreur);
    void statusMessage(const QString& texte);

private:
    struct Prive;
    struct MessageAnalyse;

    void construire();
    void majEtat();
    bool ouvrirIndex(bool creer, QString* erreur);
    void chargerVignettes();
    void poserIcones();
    // Raises the running analysis's stop flags; `abandonner`: its result and
    // progress are dropped too (the page moves to another index).
    void arreterAnalyse(bool abandonner);
    void arreterVignettes();
    void surMessageAnalyse(MessageAnalyse message);
    void surProgressionAnalyse(int faites, int total);
    // Shows the result of the current run.
    void onFinAnalyse(const MessageAnalyse& message);
    void surProgressionInstallation(const QString& phase, qint64 fait, qint64 total);
    void surFinInstallation(bool reussi, const QString& message);
    void surArreter();
    void surClic(QListWidgetItem* item);
    void demanderSuppression();
    // Refused commands: analysis running or index closed.
    bool commandeRefusee() const;

    std::unique_ptr<Prive> d;
};

} // namespace vantorel
