#pragma once
// The history page: the steps stored for the open photo (newest first), its
// snapshots and the dynamic-preview builder. The session's history changes
// mark the lists stale;
// when next asked for, they are read from the session's catalogue behind its
// writer's queue (so they hold every write asked before) and said again once
// read, so a commit costs no catalogue read while nobody shows them and the
// interface thread never waits for one. What the page needs of its owner
// goes through its links (Liens); a link left unset does nothing. UI thread.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "catalog/photo_record.h"
#include "catalog/stack_records.h"
#include "engine/model/develop_params.h"
#include "ui/develop/tools/historique/controles_historique.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QVBoxLayout;
class QWidget;

namespace vantorel {

class DevelopSession;
class OutilPresets;
struct PagesOutils;
struct PanneauEdition;

class OutilHistorique : public OutilDeveloppement {
    Q_OBJECT

public:
    explicit OutilHistorique(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilHistorique(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilHistorique() override;

    QString identifiant() const override { return QStringLiteral("history"); }

    // What the page asks of its owner.
    struct Liens {
        // The settings were replaced: the controls show them and a render is asked.
        std::function<void()> reglagesRemplaces;
        // A hover preview of other settings, or none.
        std::function<void(const std::optional<engine::DevelopParams>&)> apercu;
        // A text asked of the user (nothing when cancelled).
        std::function<std::optional<QString>(const QString& titre, const QString& libelle, const QString& propose)>
            demanderTexte;
        // A line for the status of the canvas.
        std::function<void(const QString&)> message;
        // The photos chosen in the filmstrip; the open photo's dynamic-preview line.
        std::function<QList<qint64>()> photosChoisies;
        std::function<QString(qint64 photo)> texteApercuPhoto;
    };
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its controls show replaced settings
    // (rendered through the scheduler), the presets tool previews a hovered
    // step, the pages' prompts ask names, the canvas's status shows messages
    // and the page repaints on repeindre.
    void relier(const HoteOutils& hote, OutilPresets& presets, PanneauEdition& panneau, PagesOutils& pages);

    // The page's controls (null until it is built) and the dynamic-preview job.
    ControlesHistorique& page() { return page_; }
    const ControlesHistorique& page() const { return page_; }
    // The history page in its scroll area, built once.
    QWidget* construirePage();
    // The timeline and the snapshot list refilled from the lists held.
    void remplirListeHistorique();
    void remplirListeInstantanes();
    // Restores the stored step `id` of the open photo, read behind the
    // catalogue's writes, as one committed edit.
    void restoreHistoryEntry(qint64 id);
    // Snapshots: created from the live settings under a name asked for,
    // restored as one history step.
    void creerInstantane();
    void restaurerInstantane(int ligne);
    // Hover preview of a history step's settings; nothing for an empty or
    // unreadable text.
    void previewParamsJson(const QString& json);
    // The dynamic-preview build of the chosen photos: starts, or cancels the
    // running job; the page's poll; the job stopped and waited for.
    void construireApercusDynamiques();
    void sonderApercusDynamiques();
    void arreterApercusDynamiques();

    // The history steps of the open photo are to be read again (none
    // without a photo or a catalogue); says so with historiqueRecharge, and
    // again once they are read.
    void rechargerHistorique();
    // Its snapshots are to be read again; says so with instantanesRecharges,
    // and again once they are read.
    void rechargerInstantanes();
    // The newest kEtapesMontrees steps, newest first: those read last (none
    // for another photo); asked for while stale, they are read anew.
    static constexpr int kEtapesMontrees = 200;
    const std::vector<catalog_records::DevelopHistoryEntry>& etapes() const;
    const std::vector<catalog_records::SnapshotRecord>& instantanes() const;
    // A reading asked and not delivered yet.
    bool lectureEnCours() const { return lecturesEnCours_ > 0; }

signals:
    // The canvas is to be painted again.
    void repeindre();
    void historiqueRecharge();
    void instantanesRecharges();

private:
    // Reads the list behind the writer's queue into `cible` and says so with
    // `signal`, unless a newer reading of it was asked meanwhile.
    template <typename Liste, typename Lecture>
    void lireApres(Liste& cible, quint64& demande, void (OutilHistorique::*signal)(), Lecture lecture) const;

    void relierSession();
    void construireApercus(QWidget* page, QVBoxLayout* l);
    void refuserInstantane(const QString& raison);

    Liens liens_;
    ControlesHistorique page_;
    mutable std::vector<catalog_records::DevelopHistoryEntry> etapes_;
    mutable std::vector<catalog_records::SnapshotRecord> instantanes_;
    mutable bool etapesPerimees_ = true;
    mutable bool instantanesPerimes_ = true;
    mutable quint64 demandeEtapes_ = 0;
    mutable quint64 demandeInstantanes_ = 0;
    mutable int lecturesEnCours_ = 0;
    qint64 photoLue_ = -1;  // the photo whose lists are held
};

}  // namespace vantorel
