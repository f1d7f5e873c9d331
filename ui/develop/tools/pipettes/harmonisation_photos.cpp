// Normalising to a reference zone and matching the look of a model photo.

#include "ui/develop/tools/pipettes/harmonisation_photos.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"

namespace vantorel {

namespace {

// The texts, in the develop view's translation context.
QString texteHarmonisation(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// The bare file name without its folders, used for the messages and kept as the name of the zone
// or the model; a path such as a/b/c.raw gives c.raw.
QString nomPhotoHarmonisation(const PhotoRecord& photo) {
    return QFileInfo(QString::fromStdString(photo.file_path.str())).fileName();
}

// Calls a link only when it is set: a default std::function throws when it is called, and each
// member of `Liens` may be left empty.
template <typename F>
void appelerHarmonisation(const F& f) {
    if (f) f();
}

// The photo's base reduced to 1024 pixels, rendered, and the Lab statistics
// of every second pixel of every second row.
HarmonisationPhotos::ResultatStats statsLook(const std::shared_ptr<ImageBuffer>& base,
                                             const engine::DevelopParams& reglages, float iso,
                                             HarmonisationPhotos::ResultatStats r) {
    // Runs on a task's thread, so it works only from what it is handed: the shared base, its own
    // copy of the settings and the stamps already in `r`, which come back untouched with the
    // result.
    const ImageBuffer reduite = engine::makeDragPreviewBase(*base, 1024);
    const engine::RenderOutput rendu =
        engine::render(reduite, reglages, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // The error is copied before the early return, so that a refused render still carries its
    // reason back to `statsUtilisables`, while the statistics keep their default state.
    r.erreur = rendu.error;
    // The loop below reads three bytes per pixel for the stated size. A render whose byte count
    // disagrees with its width and height is treated like a failed one: 100 x 50 must bring
    // exactly 15000 bytes.
    if (!rendu.error.empty() || rendu.width <= 0 || rendu.height <= 0 ||
        rendu.rgb.size() != size_t(rendu.width) * size_t(rendu.height) * 3)
        return r;
    engine::ImageF32 image = engine::ImageF32::sansZeros(rendu.width, rendu.height);
    constexpr float inv = 1.0f / 255.0f;
    // Bytes become floats in 0..1, so 255 gives 1.0 and 51 gives 0.2. The loop writes the samples
    // in the render's own interleaved order.
    for (size_t i = 0; i < rendu.rgb.size(); ++i) image.data[i] = float(rendu.rgb[i]) * inv;
    r.stats = engine::ops::computeLabStats(image, 2);
    return r;
}

}  // namespace

HarmonisationPhotos::HarmonisationPhotos(DevelopSession& session, RenderScheduler* rendus, QObject* parent)
    : QObject(parent), session_(session), rendus_(rendus) {
    // One run at a time keeps results in the order of their requests. `appliquerAccord` relies on
    // it through the model revision it notes at its start.
    statistiques_.limiter(1);
}

// ---- Normalise

void HarmonisationPhotos::choisirZoneA(const QPointF& p) {
    // Each check and the sampling come before the first write to the lasting state, so a pick that
    // misses the picture or finds no base leaves the earlier zone in place and the picker armed.
    if (rendus_ == nullptr) return;
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!session_.photo() || !base) return;
    double x = 0, y = 0;
    if (!liens_.pointBase || !liens_.pointBase(p, &x, &y)) return;
    const engine::DevelopParams& reglages = session_.params();
    double echantillon[3];
    if (!echantillonnerSource(*base, reglages, x, y, true, echantillon)) return;
    EtatHarmonisation& e = etat_;
    // The target is the colour this zone has under the present temperature, tint and exposure, not
    // the raw sample. `appliquerNormalisation` later solves another photo's three sliders towards
    // it, with the same test on the render version.
    engine::ops::normalizeTarget(echantillon, reglages.temperature, reglages.tint, reglages.exposure,
                                 reglages.renderVersion > 1, e.cible.data());
    // The base point: the same place of another photo, whatever its crop.
    e.zoneX = x;
    e.zoneY = y;
    e.photoZone = nomPhotoHarmonisation(*session_.photo());
    e.zoneMemorisee = true;
    // The picker is disarmed only after a successful pick. The state is complete by now, so
    // `majInfo` reads the new zone and name.
    appelerHarmonisation(liens_.desarmerPipette);
    appelerHarmonisation(liens_.majInfo);
    rendus_->messageRendu() = texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Zone de référence mémorisée (%1)")).arg(e.photoZone);
    emit repeindre();
}

// Samples the open photo at the point memorised on another one, solves for the sliders that bring
// it to `cible`, then writes them. Nothing in the settings changes until the solution is accepted.
void HarmonisationPhotos::appliquerNormalisation() {
    if (rendus_ == nullptr) return;
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    const EtatHarmonisation& e = etat_;
    if (!session_.photo() || !base || !e.zoneMemorisee) return;
    engine::DevelopParams& reglages = session_.params();
    double echantillon[3];
    // The same sampler with the same negative conversion as in `choisirZoneA`, so that the sample
    // and the memorised target can be compared.
    if (!echantillonnerSource(*base, reglages, e.zoneX, e.zoneY, true, echantillon)) {
        rendus_->messageRendu() = texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Zone de référence illisible sur cette photo"));
        emit repeindre();
        return;
    }
    const engine::ops::NormalizeSolution s =
        engine::ops::normalizeSolve(echantillon, e.cible.data(), reglages.renderVersion > 1);
    if (!s.ok) {
        rendus_->messageRendu() =
            texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Normalisation impossible (zone noire ou écrêtée\u00a0?)"));
        emit repeindre();
        return;
    }
    // The three values replace the photo's own and are not added to them: the sample was taken
    // before white balance and exposure, so the solution already stands for the whole correction.
    reglages.temperature = s.temperature;
    reglages.tint = s.tint;
    reglages.exposure = s.exposure;
    // The settings are written first because the sliders, the render and the committed step each
    // read them from the session.
    appelerHarmonisation(liens_.synchroniser);
    appelerHarmonisation(liens_.rendre);
    session_.noterBalanceMesuree();
    if (liens_.valider) liens_.valider(texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Normaliser")));
    // A clamped solution is still applied and committed as a step; the message only says that the
    // match is approximate.
    if (s.clamped)
        rendus_->messageRendu() = texteHarmonisation(QT_TRANSLATE_NOOP(
            "vantorel::DevelopView", "Normalisé au mieux\u00a0: la cible dépasse la plage des curseurs, résultat approché"));
    emit repeindre();
}

// ---- Match to a model photo

void HarmonisationPhotos::lancerStats(engine::DevelopParams reglages, std::function<void(const ResultatStats&)> suite) {
    // Callers have already checked the scheduler, the photo and the base, which are dereferenced
    // here without a test. The shared pointer captured by the task keeps this base alive even if
    // another photo is opened meanwhile.
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    const PhotoRecord& photo = *session_.photo();
    ResultatStats tampon;
    // The stamps are taken on the UI thread before the task starts. `statsUtilisables` compares
    // them with the current values when the result lands, which is how a change of photo during
    // the run is noticed.
    tampon.photoGen = session_.photoGen();
    tampon.epoque = rendus_->epoqueRefus();
    tampon.ressources = liens_.ressources ? liens_.ressources() : nullptr;
    tampon.generationRessources = tampon.ressources ? tampon.ressources->generation() : 0;
    // Binding alters `reglages`, which is this function's own copy, so the session's settings stay
    // as they were.
    engine::lierRessourcesCatalogue(&reglages, tampon.ressources, photo.id, photo.file_path.str());
    const float iso = photo.iso;
    statistiques_.lancer(
        [base, reglages = std::move(reglages), iso, tampon = std::move(tampon)](const CancelToken&) {
            return statsLook(base, reglages, iso, tampon);
        },
        [suite = std::move(suite)](ResultatStats r) { suite(r); });
}

bool HarmonisationPhotos::statsUtilisables(const ResultatStats& r) {
    // A result for another photo or epoch is dropped silently, since its error would concern
    // something no longer open. This test comes first so that only a current result can show a
    // refusal.
    if (!session_.photo() || r.photoGen != session_.photoGen() || r.epoque != rendus_->epoqueRefus()) return false;
    // The same resources object may have changed since the start: prepared at generation 4 and now
    // at 5, the statistics no longer describe what a render would use, so they are refused with a
    // diagnostic.
    if (r.ressources && r.ressources->generation() != r.generationRessources) {
        if (liens_.refuserRendu)
            liens_.refuserRendu(resources::diagnostic("Ressource restaurée modifiée, nouvelle préparation requise"));
        return false;
    }
    if (!r.erreur.empty()) {
        if (liens_.refuserRendu) liens_.refuserRendu(r.erreur);
        return false;
    }
    return true;
}

void HarmonisationPhotos::memoriserModele() {
    if (rendus_ == nullptr || !session_.photo() || !rendus_->base()) return;
    // Its button is disabled while it runs.
    appelerHarmonisation(liens_.terminerLignes);
    // The serial identifies this request. If a second one starts before the first lands, the first
    // finds a different number and returns without touching the memory or the button.
    const qint64 serie = ++etat_.serieMemoriser;
    // The button is looked up at each use and not kept as a pointer, as the link may return null
    // or another widget by the time the result arrives.
    const auto bouton = [this] { return liens_.boutonDefinir ? liens_.boutonDefinir() : nullptr; };
    if (QAbstractButton* b = bouton()) b->setEnabled(false);
    lancerStats(session_.params(), [this, serie, bouton](const ResultatStats& r) {
        EtatHarmonisation& e = etat_;
        if (serie != e.serieMemoriser) return;
        // Enabled again before the result is judged, so that a refused or empty measurement does
        // not leave the button disabled. It stays disabled when there is no photo or base to
        // measure.
        if (QAbstractButton* b = bouton(); b != nullptr && session_.photo() && rendus_->base()) b->setEnabled(true);
        // A count of zero means nothing was measured; keeping the earlier model is then better
        // than overwriting it with empty statistics.
        if (!statsUtilisables(r) || r.stats.count == 0) return;
        e.modele = r.stats;
        e.nomModele = nomPhotoHarmonisation(*session_.photo());
        e.modeleMemorise = true;
        // Advancing the revision voids an apply that was started against the previous model.
        ++e.revisionModele;
        appelerHarmonisation(liens_.majInfo);
        rendus_->messageRendu() = texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Modèle d'accord mémorisé (%1)")).arg(e.nomModele);
        emit repeindre();
    });
}

void HarmonisationPhotos::appliquerAccord() {
    EtatHarmonisation& e = etat_;
    if (rendus_ == nullptr || !session_.photo() || !rendus_->base() || !e.modeleMemorise) return;
    // Its button is disabled while it runs, and the match takes the strength row's value.
    appelerHarmonisation(liens_.terminerLignes);
    const qint64 serie = ++e.serieAppliquer;
    // Noted now and compared when the result lands. An apply started at revision 3 that finds
    // revision 4 stops, because the user asked for the earlier model.
    const qint64 revision = e.revisionModele;
    // The photo's own statistics, without any earlier match.
    engine::DevelopParams reglages = session_.params();
    // Only the copy loses its match. Measuring with it would make the source statistics describe
    // an already matched picture, and a second apply would build on the first.
    reglages.matchLook = engine::MatchLook();
    const auto bouton = [this] { return liens_.boutonAccorder ? liens_.boutonAccorder() : nullptr; };
    if (QAbstractButton* b = bouton()) b->setEnabled(false);
    lancerStats(std::move(reglages), [this, serie, revision, bouton](const ResultatStats& r) {
        EtatHarmonisation& e = etat_;
        if (serie != e.serieAppliquer) return;
        if (QAbstractButton* b = bouton(); b != nullptr && e.modeleMemorise && session_.photo() && rendus_->base())
            b->setEnabled(true);
        // Any failed test leaves the photo's existing match untouched; the new values are written
        // together below, after the last check.
        if (revision != e.revisionModele || !statsUtilisables(r) || r.stats.count == 0) return;
        engine::MatchLook& m = session_.params().matchLook;
        m.enabled = true;
        m.strength = liens_.intensite ? liens_.intensite() : 100.0;
        // Source values come from the open photo, reference values from the model. Both are copied
        // into the settings, so a later memorisation does not alter a match already applied.
        m.srcMean = {r.stats.meanL, r.stats.meanA, r.stats.meanB};
        m.srcStd = {r.stats.sdL, r.stats.sdA, r.stats.sdB};
        m.refMean = {e.modele.meanL, e.modele.meanA, e.modele.meanB};
        m.refStd = {e.modele.sdL, e.modele.sdA, e.modele.sdB};
        m.refName = e.nomModele.toStdString();
        appelerHarmonisation(liens_.synchroniser);
        appelerHarmonisation(liens_.rendre);
        if (liens_.valider) liens_.valider(texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Accord au modèle")));
    });
}

void HarmonisationPhotos::retirerAccord() {
    // Without an active match there is nothing to undo, and returning here avoids committing a
    // step that changes nothing.
    if (!session_.photo() || !session_.params().matchLook.enabled) return;
    session_.params().matchLook = engine::MatchLook();
    appelerHarmonisation(liens_.synchroniser);
    appelerHarmonisation(liens_.rendre);
    if (liens_.valider) liens_.valider(texteHarmonisation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Accord au modèle")));
}

}  // namespace vantorel

#include "moc_harmonisation_photos.cpp"
