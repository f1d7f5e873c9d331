// The one-gesture accent: its slider's set-up and the analysis that gives it
// the automatic base's exposure and white balance, once per settings record.

#include "ui/develop/tools/auto/outil_auto.h"

#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"

#include <QCoreApplication>

#include <exception>

#include "auto/edition_auto.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The context must stay identical to the one in the QT_TRANSLATE_NOOP marks, or the lookup finds
// no entry and the French source text is returned.
QString texteAccent(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

void OutilAuto::configurerCurseurAccent(SliderRow* curseur) {
    if (curseur == nullptr) return;
    curseur->setObjectName(QStringLiteral("accentRow"));
    curseur->setToolTip(
        texteAccent(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Améliore la photo d'un seul geste%1: exposition, balance, tons et couleurs.")).arg(theme::kNbsp));
    // The value changes many times during a drag, and several calls may get through before the
    // analysis ends; lancerAnalyseAccent drops the repeats. A value of 0 needs no analysis, and a
    // panel refresh must not start one.
    connect(curseur, &SliderRow::valueChanged, this, [this](double valeur) {
        if (valeur > 0 && !(liens_.synchronisation && liens_.synchronisation()) && !session().params().accent.analyse) lancerAnalyseAccent();
    });
}


void OutilAuto::lancerAnalyseAccent() {
    if (!session().photo()) return;
    // One analysis at a time, and none for a photo generation that has already failed.
    if (analyseAccentEnCours_ || echecAnalyseAccent_ == session().photoGen()) return;
    analyseAccentEnCours_ = true;
    generationAnalyseAccent_ = session().photoGen();
    const PhotoRecord& photo = *session().photo();
    // The path and the numbers are copied out here because the task runs apart from the session,
    // which may have moved to another photo by then.
    const QString chemin = QString::fromStdString(photo.file_path.str());
    const double iso = photo.iso;
    const double focale = photo.focal_len;
    autoedit::StyleProfile profil = profilStyleCourant();
    // Changes the local copy alone; the stored style profile keeps its own choice.
    profil.baseSeule = true;
    tacheAccent_.lancer(
        [ouvrier = ouvrierAutoInstalle(), chemin, iso, focale, profil](const CancelToken&) {
            ResultatAnalyseAccent r;
            engine::DevelopParams reglages;
            // A thrown error becomes an ordinary failed result, so the callback still runs and
            // clears the running flag.
            try {
                if (ouvrier->baseForPhoto(chemin, iso, focale, profil, &reglages, nullptr)) {
                    r.ok = true;
                    r.exposition = reglages.exposure;
                    r.temperature = reglages.temperature;
                    r.teinte = reglages.tint;
                }
            } catch (const std::exception&) {
                r.ok = false;
            }
            return r;
        },
        [this](const ResultatAnalyseAccent& r) { onAnalyseAccentPrete(r); });
}

void OutilAuto::onAnalyseAccentPrete(const ResultatAnalyseAccent& r) {
    // Cleared before the staleness test: a result for a photo already left must still free the way
    // for the next analysis.
    analyseAccentEnCours_ = false;
    if (!session().photo() || generationAnalyseAccent_ != session().photoGen()) return;
    if (!r.ok) {
        // Not retried for this photo; the amount stays without effect.
        echecAnalyseAccent_ = session().photoGen();
        return;
    }
    auto& accent = session().params().accent;
    accent.analyse = true;
    accent.exposition = r.exposition;
    accent.temperature = r.temperature;
    accent.teinte = r.teinte;
    emit renduDemande();
    // If the slider went from 40 back to 0 while the analysis ran, the values are kept for later
    // use but no history step is recorded.
    if (accent.intensite > 0) session().commit(texteAccent(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Accent")));
}

}  // namespace vantorel
