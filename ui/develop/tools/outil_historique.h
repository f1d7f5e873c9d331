#pragma once
// The history page's data: the steps stored for the open photo (newest
// first) and its snapshots. The session's history changes mark them stale;
// they are read from the session's catalogue when next asked for, so a
// commit costs no catalogue read while nobody shows them. UI thread.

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
    // without a photo or a catalogue); says so with historiqueRecharge.
    void rechargerHistorique();
    // Its snapshots are to be read again; says so with instantanesRecharges.
    void rechargerInstantanes();
    // The newest kEtapesMontrees steps, newest first.
    static constexpr int kEtapesMontrees = 200;
    const std::vector<catalog_records::DevelopHistoryEntry>& etapes() const;
    const std::vector<catalog_records::SnapshotRecord>& instantanes() const;

signals:
    void historiqueRecharge();
    void instantanesRecharges();

private:
    DevelopSession& session_;
    mutable std::vector<catalog_records::DevelopHistoryEntry> etapes_;
    mutable std::vector<catalog_records::SnapshotRecord> instantanes_;
    mutable bool etapesPerimees_ = true;
    mutable bool instantanesPerimes_ = true;
};

}  // namespace vantorel
