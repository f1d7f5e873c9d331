// The history page's data, kept in step with the session.

#include "ui/develop/tools/historique/outil_historique.h"

#include <QWidget>

#include "catalog/catalog.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

// Keeps two lists for the open photo, its stored steps and its snapshots, and rereads them lazily.
// Session signals reach rechargerHistorique and rechargerInstantanes, which set a stale flag and
// emit a signal. The read itself starts when etapes() or instantanes() is next called, goes
// through lireApres, and ends with the same signal once the list is replaced. photoLue_ names the
// photo both lists belong to, and what they hold is dropped when it changes. relier fills the
// links through which the page reaches its host.
OutilHistorique::OutilHistorique(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    relierSession();
}

OutilHistorique::OutilHistorique(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    relierSession();
}

void OutilHistorique::relierSession() {
    DevelopSession& s = session();
    // The history slot is connected before the snapshot one, so on photoOpened photoLue_ has
    // already moved when rechargerInstantanes compares it.
    connect(&s, &DevelopSession::historyChanged, this, &OutilHistorique::rechargerHistorique);
    connect(&s, &DevelopSession::photoOpened, this, &OutilHistorique::rechargerHistorique);
    connect(&s, &DevelopSession::photoClosed, this, &OutilHistorique::rechargerHistorique);
    connect(&s, &DevelopSession::photoOpened, this, &OutilHistorique::rechargerInstantanes);
    connect(&s, &DevelopSession::photoClosed, this, &OutilHistorique::rechargerInstantanes);
    rechargerHistorique();
    rechargerInstantanes();
}

OutilHistorique::~OutilHistorique() = default;

// The lambdas keep panneau, presets and pages by reference, so these must outlive the links.
void OutilHistorique::relier(const HoteOutils& hote, OutilPresets& presets, PanneauEdition& panneau, PagesOutils& pages) {
    QWidget* vue = hote.vue;
    Liens l;
    l.reglagesRemplaces = [this, &panneau] {
        panneau.montrerReglages();
        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
    };
    l.apercu = [&presets](const std::optional<engine::DevelopParams>& p) { presets.montrerApercu(p); };
    l.demanderTexte = [vue, &pages](const QString& titre, const QString& libelle, const QString& propose) {
        return pages.invites->demanderTexte(vue, titre, libelle, propose);
    };
    l.message = [this](const QString& message) {
        if (rendus() != nullptr) rendus()->messageRendu() = message;
        emit repeindre();
    };
    l.photosChoisies = hote.photosChoisies;
    l.texteApercuPhoto = [](qint64 photo) { return texteApercuDynamique(photo); };
    poserLiens(std::move(l));
    if (vue != nullptr) connect(this, &OutilHistorique::repeindre, vue, qOverload<>(&QWidget::update));
}

void OutilHistorique::rechargerHistorique() {
    const qint64 photo = session().photo() ? session().photo()->id : -1;
    if (photo != photoLue_) {
        // Another photo's lists are never shown for this one.
        photoLue_ = photo;
        etapes_.clear();
        instantanes_.clear();
        instantanesPerimes_ = true;
    }
    // For the same photo the old steps stay readable until the new ones arrive.
    etapesPerimees_ = true;
    emit historiqueRecharge();
}

void OutilHistorique::rechargerInstantanes() {
    if ((session().photo() ? session().photo()->id : -1) != photoLue_) return rechargerHistorique();
    instantanesPerimes_ = true;
    emit instantanesRecharges();
}

template <typename Liste, typename Lecture>
void OutilHistorique::lireApres(Liste& cible, quint64& demande, void (OutilHistorique::*signal)(), Lecture lecture) const {
    // Numbered before the early return, so that clearing the list also outdates a reading still on
    // its way.
    const quint64 numero = ++demande;
    const std::shared_ptr<Catalog>& c = session().catalog();
    if (!session().photo() || !c || !session().ecrivain()) {
        cible.clear();
        return;
    }
    // The getters are const, yet the delivery has to emit a signal.
    auto* moi = const_cast<OutilHistorique*>(this);
    const qint64 id = session().photo()->id;
    ++lecturesEnCours_;
    session().ecrivain()->lireApres(
        moi, [c, id, lecture] { return lecture(*c, id); },
        [moi, &cible, &demande, numero, id, signal](Liste lu) {
            --moi->lecturesEnCours_;
            // A reading can be late in two ways: number 4 arrives after 5 was asked, or the photo
            // changed and its list has not been asked for yet, which leaves the number as it was.
            // The count above is lowered in both cases.
            if (numero != demande || id != moi->photoLue_) return;
            cible = std::move(lu);
            emit(moi->*signal)();
        });
}

const std::vector<catalog_records::DevelopHistoryEntry>& OutilHistorique::etapes() const {
    if (etapesPerimees_) {
        // Lowered before the read is asked: the signal sent on delivery makes the timeline call
        // etapes() again, which must then return the list instead of asking for another read.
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

#include "moc_outil_historique.cpp"
