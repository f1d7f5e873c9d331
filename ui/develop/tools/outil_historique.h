#pragma once
// The history page's data: the steps stored for the open photo (newest
// first) and its snapshots, re-read from the session's catalogue whenever
// the session's history changes. UI thread.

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

    // Re-reads the history steps of the open photo (none without a photo or
    // a catalogue).
    void rechargerHistorique();
    // Re-reads its snapshots.
    void rechargerInstantanes();
    const std::vector<catalog_records::DevelopHistoryEntry>& etapes() const { return etapes_; }
    const std::vector<catalog_records::SnapshotRecord>& instantanes() const { return instantanes_; }

signals:
    void historiqueRecharge();
    void instantanesRecharges();

private:
    DevelopSession& session_;
    std::vector<catalog_records::DevelopHistoryEntry> etapes_;
    std::vector<catalog_records::SnapshotRecord> instantanes_;
};

}  // namespace vantorel
