#pragma once
// The history page's data: the steps stored for the open photo (newest
// first) and its snapshots. The session's history changes mark them stale;
// when next asked for, they are read from the session's catalogue behind its
// writer's queue (so they hold every write asked before) and said again once
// read, so a commit costs no catalogue read while nobody shows them and the
// interface thread never waits for one. UI thread.

#include <QObject>

#include <vector>

#include "catalog/photo_record.h"
#include "catalog/stack_records.h"

namespace vantorel {

class DevelopSession;

class OutilHistorique : public QObject {
    Q_OBJECT

public:
    explicit OutilHistorique(DevelopSession& session, QObject* parent = nullptr);
    ~OutilHistorique() override;

    DevelopSession& session() const { return session_; }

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
    void historiqueRecharge();
    void instantanesRecharges();

private:
    // Reads the list behind the writer's queue into `cible` and says so with
    // `signal`, unless a newer reading of it was asked meanwhile.
    template <typename Liste, typename Lecture>
    void lireApres(Liste& cible, quint64& demande, void (OutilHistorique::*signal)(), Lecture lecture) const;

    DevelopSession& session_;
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
