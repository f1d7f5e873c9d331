// The before/after comparison: its state, its renders and the results it keeps.

#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

#include <QCoreApplication>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "engine/render/reglages_effectifs.h"
#include "presets/rgb_diagnostics.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

namespace {

// The context must be the one given to QT_TRANSLATE_NOOP at the call sites, or the lookup misses
// and the source text is shown untranslated.
QString texteAvantApres(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// No resources count as generation 0, so a request can be stamped without testing the pointer.
quint64 generationRessourcesAvant(const std::shared_ptr<const resources::CatalogResources>& r) {
    return r ? r->generation() : 0;
}

QString avantIndisponible(const std::string& erreur) {
    return texteAvantApres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Avant indisponible\u00a0: %1"))
        .arg(QString::fromStdString(presets::localiserDiagnosticRgb(erreur)));
}

}  // namespace

OutilAvantApres::OutilAvantApres(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    relierSession();
}

OutilAvantApres::OutilAvantApres(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {
    relierSession();
}

// Both constructors end here. Opening and closing both clear the state, so a before image or
// settings never carry over to another photo.
void OutilAvantApres::relierSession() {
    rendus_.attendreALaFin(false);
    connect(&session(), &DevelopSession::photoOpened, this, &OutilAvantApres::oublierPhoto);
    connect(&session(), &DevelopSession::photoClosed, this, &OutilAvantApres::oublierPhoto);
}

OutilAvantApres::~OutilAvantApres() = default;

std::shared_ptr<ImageBuffer> OutilAvantApres::base() const { return source_.base ? source_.base() : nullptr; }

// Without the link the epoch is 0 both when a request is stamped and when garde compares it, so it
// then refuses nothing.
quint64 OutilAvantApres::epoqueRefus() const { return source_.epoqueRefus ? source_.epoqueRefus() : 0; }

std::shared_ptr<const resources::CatalogResources> OutilAvantApres::ressources() const {
    return source_.ressources ? source_.ressources() : nullptr;
}

// Sets the three fields only: no signal is emitted and no render starts.
void OutilAvantApres::poserEtat(const QImage& image, bool actif, Split mode) {
    image_ = image;
    actif_ = actif;
    mode_ = mode;
}

// The result must carry the photo generation and the refusal epoch that are current now; both were
// stamped on the request at launch.
bool OutilAvantApres::garde(const ResultatImageLook& r) const {
    return session().photo().has_value() && r.photoGen == session().photoGen() && r.epoqueRefus == epoqueRefus();
}

// Does nothing without a base or a photo, and then leaves the serial and flags as they were.
// Otherwise the request carries the resources and their generation as they are now, so recevoir
// can tell whether they changed during the render.
void OutilAvantApres::rendre() {
    std::shared_ptr<ImageBuffer> base = this->base();
    if (!base || !session().photo()) return;
    const std::shared_ptr<const resources::CatalogResources> liees = ressources();
    ResultatImageLook demande;
    demande.photoGen = session().photoGen();
    demande.epoqueRefus = epoqueRefus();
    demande.ressources = liees;
    demande.generationRessources = generationRessourcesAvant(liees);
    const quint64 serie = ++serie_;
    // Stays set after the render ends, until oublierPhoto; basculer and choisirCoteACote read it
    // so as not to start the first render twice.
    demande_ = true;
    enCours_ = true;
    rendus_.lancer(rendu::travailAvant(std::move(base), reglagesAvant_, *session().photo(), demande),
                   [this, serie](const ResultatImageLook& r) {
                       recevoir(r, serie, r.ressources, r.generationRessources, QString(), false);
                   });
}

void OutilAvantApres::poserReference(const PhotoRecord& record) {
    if (!session().photo()) return;
    // Raised before the settings are parsed, so even an unreadable reference supersedes a render
    // still in flight.
    const quint64 serie = ++serie_;
    demande_ = true;
    // The open photo's resources are captured apart from those of the reference record, because
    // recevoir treats a change in one or the other differently.
    const std::shared_ptr<const resources::CatalogResources> vue = ressources();
    const quint64 generationVue = generationRessourcesAvant(vue);
    QString libelle = QString::fromStdString(record.file_name.str());
    engine::DevelopParams s;
    std::string erreur;
    const bool vierges = reglagesDeveloppementVierges(record.develop_params.str());
    if (!vierges && !engine::fromJson(record.develop_params.str(), &s, &erreur)) {
        // The reply of any earlier render will now be dropped by its serial before it can end the
        // wait, so the wait has to end here.
        finirAttente();
        emit messageRendu(avantIndisponible(
            erreur.empty()
                ? texteAvantApres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Réglages illisibles")).toStdString()
                : erreur));
        emit repeindre();
        return;
    }
    // Bound to the record's own resources, id and path, not to those of the open photo.
    engine::lierRessourcesCatalogue(&s, record.resources, record.id, record.file_path.str());
    ResultatImageLook demande;
    demande.photoGen = session().photoGen();
    demande.epoqueRefus = epoqueRefus();
    demande.ressources = record.resources;
    demande.generationRessources = generationRessourcesAvant(record.resources);
    enCours_ = true;
    rendus_.lancer(rendu::travailReference(std::move(s), vierges, record, demande),
                   [this, serie, vue, generationVue, libelle](const ResultatImageLook& r) {
                       recevoir(r, serie, vue, generationVue, libelle, true);
                   });
}

// Every reply passes the same gates in order: serial, photo, resources, error, empty image. Only a
// reply that clears them all replaces the image; a refused one leaves the previous image in place.
void OutilAvantApres::recevoir(const ResultatImageLook& r, quint64 serie,
                               const std::shared_ptr<const resources::CatalogResources>& ressources,
                               quint64 generation, const QString& libelle, bool reference) {
    ++recus_;
    // With requests 4 and 5 launched, the reply to 4 stops here and does not end the wait, since 5
    // is still expected.
    if (serie != serie_) return;
    // The latest request ended, whatever becomes of its result.
    finirAttente();
    if (!garde(r)) return;
    // Only the open photo's own resources refuse its renders; a reference
    // photo's resources, like any fault of the before render, are reported
    // and leave the open photo's images alone.
    const bool vuePerimee = ressources && generationRessourcesAvant(ressources) != generation;
    // Compares the resources the image was made from: stamped at generation 3 and now at 4, the
    // image is stale. For a reference this becomes an error message further down instead of a
    // refusal.
    const bool resultatPerime = r.ressources && generationRessourcesAvant(r.ressources) != r.generationRessources;
    if (vuePerimee || (resultatPerime && !reference)) {
        emit renduRefuse("Ressource restaurée modifiée, nouvelle préparation requise");
        return;
    }
    std::string erreur = r.erreur;
    if (resultatPerime) erreur = "Ressource restaurée modifiée, nouvelle préparation requise";
    if (!erreur.empty()) {
        emit messageRendu(avantIndisponible(erreur));
        emit repeindre();
        return;
    }
    if (r.image.isNull()) return;
    image_ = r.image;
    // The image now comes from another photo, so the before settings no longer describe it. The
    // label marks that state and makes permuter refuse.
    if (reference) {
        libelle_ = libelle;
        reglagesAvant_.reset();
        actif_ = true;
    }
    emit etatChange();
    emit repeindre();
}

// Clearing the label makes the exchange possible again after a reference photo. The old image is
// emptied because it does not match the copied settings.
void OutilAvantApres::copierCourant() {
    if (!session().photo()) return;
    reglagesAvant_ = session().params();
    libelle_.clear();
    image_ = QImage();
    rendre();
    emit repeindre();
}

void OutilAvantApres::permuter() {
    if (!session().photo() || !libelle_.isEmpty()) return;
    // Taken before reglagesAvant_ is overwritten. With before A and current B, t holds A, B
    // becomes the before and A the current. If no before settings were kept, the photo's untouched
    // settings stand in for A.
    const engine::DevelopParams t =
        reglagesAvant_ ? *reglagesAvant_ : reglagesEffectifsVierges(*session().photo(), nullptr).params;
    reglagesAvant_ = session().params();
    session().params() = t;
    // Sent after the exchange and before the commit, so a directly connected listener already
    // reads the new current settings.
    emit reglagesPermutes();
    session().commit(texteAvantApres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Permuter avant/après")));
    image_ = QImage();
    rendre();
    emit repeindre();
}

// The full before view and the side by side exclude each other, so the mode is reset here as
// choisirCoteACote lowers actif_. Returns false only without a photo.
bool OutilAvantApres::basculer() {
    if (!session().photo()) return false;
    mode_ = 0;
    actif_ = !actif_;
    emit etatChange();
    if (actif_ && image_.isNull() && !demande_) rendre();
    return true;
}

// Returns the line to display, possibly empty. Mode 0 only leaves the side by side and does not
// touch actif_; a zoomed view cancels the choice and explains why.
QString OutilAvantApres::choisirCoteACote(Split s, bool zoome) {
    mode_ = s;
    if (s == 0) return QString();
    actif_ = false;
    if (zoome) {
        mode_ = 0;
        return texteAvantApres(
            QT_TRANSLATE_NOOP("vantorel::DevelopView",
                              "Avant/après côte à côte\u00a0: disponible en vue ajustée (Ctrl+0 pour y revenir)"));
    }
    // The mode stays chosen while the image is missing, so the two halves can appear once recevoir
    // stores it.
    if (image_.isNull()) {
        if (!demande_) rendre();
        return QString();
    }
    return s == 1 ? texteAvantApres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Avant / Après, gauche et droite (Y)"))
                  : texteAvantApres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Avant / Après, haut et bas (Maj+Y)"));
}

void OutilAvantApres::basculerAffichage() {
    if (!basculer()) return;
    if (rendus() != nullptr) rendus()->messageRendu().clear();
    if (toile() != nullptr) toile()->poserDernierStatutRelaye(QString());
    emit affichageChange();
}

// Zoom does not count while cropping. The message is stored even when empty, which erases the
// previous line.
void OutilAvantApres::montrerCoteACote(Split s) {
    const bool zoome = toile() != nullptr && toile()->zoomDemande() && !(recadrage_ && recadrage_());
    const QString message = choisirCoteACote(s, zoome);
    if (rendus() != nullptr) rendus()->messageRendu() = message;
    emit affichageChange();
}

// The flag makes attenteFinie go out once per wait, even when several requests overlapped.
void OutilAvantApres::finirAttente() {
    if (!enCours_) return;
    enCours_ = false;
    emit attenteFinie();
}

// The serial is not advanced: a reply still on its way is turned away by garde, through the photo
// and its generation. The wait is dropped without attenteFinie.
void OutilAvantApres::oublierPhoto() {
    image_ = QImage();
    reglagesAvant_.reset();
    libelle_.clear();
    demande_ = false;
    enCours_ = false;
    actif_ = false;
    mode_ = 0;
}

}  // namespace vantorel

#include "moc_outil_avant_apres.cpp"
