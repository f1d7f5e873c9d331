// The history page's data, kept in step with the session.

#include "ui/develop/tools/outil_historique.h"

#include "catalog/catalog.h"
#include "ui/develop/develop_session.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

OutilHistorique::OutilHistorique(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {
    connect(&session_, &DevelopSession::historyChanged, this, &OutilHistorique::rechargerHistorique);
    connect(&session_, &DevelopSession::photoOpened, this, &OutilHistorique::rechargerHistorique);
    connect(&session_, &DevelopSession::photoClosed, this, &OutilHistorique::rechargerHistorique);
    // Connected after the history slot on purpose: Qt runs slots in connection order, so photoLue_
    // already names the new photo when rechargerInstantanes runs. In the other order it would hand
    // over to rechargerHistorique and instantanesRecharges would not be emitted.
    connect(&session_, &DevelopSession::photoOpened, this, &OutilHistorique::rechargerInstantanes);
    connect(&session_, &DevelopSession::photoClosed, this, &OutilHistorique::rechargerInstantanes);
    rechargerHistorique();
    rechargerInstantanes();
}

OutilHistorique::~OutilHistorique() = default;

void OutilHistorique::rechargerHistorique() {
    const qint64 photo = session_.photo() ? session_.photo()->id : -1;
    if (photo != photoLue_) {
        // Another photo's lists are never shown for this one.
        photoLue_ = photo;
        etapes_.clear();
        instantanes_.clear();
        instantanesPerimes_ = true;
    }
    etapesPerimees_ = true;
    emit historiqueRecharge();
}

void OutilHistorique::rechargerInstantanes() {
    if ((session_.photo() ? session_.photo()->id : -1) != photoLue_) return rechargerHistorique();
    instantanesPerimes_ = true;
    emit instantanesRecharges();
}

template <typename Liste, typename Lecture>
void OutilHistorique::lireApres(Liste& cible, quint64& demande, void (OutilHistorique::*signal)(), Lecture lecture) const {
    // Raised even when nothing can be read below, so that a reading still on its way no longer
    // matches and cannot refill the cleared list.
    const quint64 numero = ++demande;
    const std::shared_ptr<Catalog>& c = session_.catalog();
    if (!session_.photo() || !c || !session_.ecrivain()) {
        cible.clear();
        return;
    }
    auto* moi = const_cast<OutilHistorique*>(this);
    const qint64 id = session_.photo()->id;
    ++lecturesEnCours_;
    session_.ecrivain()->lireApres(
        moi, [c, id, lecture] { return lecture(*c, id); },
        [moi, &cible, &demande, numero, id, signal](Liste lu) {
            // Counted down before the test, since a reading whose result is dropped has ended too.
            --moi->lecturesEnCours_;
            // Two ways to be out of date: request 1 arriving after request 2 was made fails on the
            // number; a photo changed from 12 to 15 with no new request leaves the number equal
            // but fails on the id.
            if (numero != demande || id != moi->photoLue_) return;
            cible = std::move(lu);
            emit(moi->*signal)();
        });
}

const std::vector<catalog_records::DevelopHistoryEntry>& OutilHistorique::etapes() const {
    if (etapesPerimees_) {
        // Lowered before the reading is asked: a listener that calls etapes() again on
        // historiqueRecharge then gets the list, where a flag still up would start another reading
        // each time. Until delivery the caller sees the former list, or an empty one after a
        // change of photo.
        etapesPerimees_ = false;
        lireApres(etapes_, demandeEtapes_, &OutilHistorique::historiqueRecharge,
                  [](Catalog& c, qint64 id) { return c.developHistory(id, kEtapesMontrees); });
    }
    return etapes_;
}

const std::vector<catalog_records::SnapshotRecord>& OutilHistorique::instantanes() const {
    if (instantanesPerimes_) {
        instantanesPerimes_ = false;
        lireApres(instantanes_, demandeInstantanes_, &OutilHistorique::instantanesRecharges,
                  [](Catalog& c, qint64 id) { return c.snapshots(id); });
    }
    return instantanes_;
}

}  // namespace vantorel
