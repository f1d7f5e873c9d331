// The history page's data, kept in step with the session.

#include "ui/develop/tools/outil_historique.h"

#include "catalog/catalog.h"
#include "ui/develop/develop_session.h"

namespace vantorel {

OutilHistorique::OutilHistorique(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {
    connect(&session_, &DevelopSession::historyChanged, this, &OutilHistorique::rechargerHistorique);
    connect(&session_, &DevelopSession::photoOpened, this, &OutilHistorique::rechargerHistorique);
    connect(&session_, &DevelopSession::photoClosed, this, &OutilHistorique::rechargerHistorique);
    connect(&session_, &DevelopSession::photoOpened, this, &OutilHistorique::rechargerInstantanes);
    connect(&session_, &DevelopSession::photoClosed, this, &OutilHistorique::rechargerInstantanes);
    rechargerHistorique();
    rechargerInstantanes();
}

OutilHistorique::~OutilHistorique() = default;

void OutilHistorique::rechargerHistorique() {
    etapesPerimees_ = true;
    emit historiqueRecharge();
}

void OutilHistorique::rechargerInstantanes() {
    instantanesPerimes_ = true;
    emit instantanesRecharges();
}

const std::vector<catalog_records::DevelopHistoryEntry>& OutilHistorique::etapes() const {
    if (etapesPerimees_) {
        etapes_.clear();
        if (session_.photo() && session_.catalog())
            etapes_ = session_.catalog()->developHistory(session_.photo()->id, kEtapesMontrees);
        etapesPerimees_ = false;
    }
    return etapes_;
}

const std::vector<catalog_records::SnapshotRecord>& OutilHistorique::instantanes() const {
    if (instantanesPerimes_) {
        instantanes_.clear();
        if (session_.photo() && session_.catalog()) instantanes_ = session_.catalog()->snapshots(session_.photo()->id);
        instantanesPerimes_ = false;
    }
    return instantanes_;
}

}  // namespace vantorel
