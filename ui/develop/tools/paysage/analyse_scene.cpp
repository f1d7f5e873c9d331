/*
 * Takes a photo through one landscape analysis on plain data: it obtains the model, renders a
 * reduced copy, segments it, then turns the sky and vegetation classes into raster masks. The
 * caller fills the task with settings neutralised by reglagesPourAnalyseScene. The result hands
 * the model back, so that passing it in the next task skips the request to the pool. A run ends
 * cancelled, failed with a text, or complete, and texteSceneAnalysee words the complete case.
 */
#include "ui/develop/tools/paysage/analyse_scene.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <cmath>

#include "ai/masques_semantiques.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

QString trPaysage(const char* t) { return QCoreApplication::translate("vantorel::DevelopView", t); }

// A task without a stop object counts as one that nobody cancels.
bool arretDemande(const TacheAnalyseScene& t) { return t.arret && t.arret->demande(); }

}  // namespace

engine::DevelopParams reglagesPourAnalyseScene(const engine::DevelopParams& reglages) {
    const engine::DevelopParams defaut;
    // Starting from a copy keeps every group not reset below, so the model sees the photo with its
    // remaining live settings.
    engine::DevelopParams p = reglages;
    p.geometry = defaut.geometry;
    p.grain = defaut.grain;
    p.vignette = defaut.vignette;
    p.masks.clear();
    p.genFills.clear();
    p.flouObjectif = defaut.flouObjectif;
    p.paysage = defaut.paysage;
    p.relief = defaut.relief;
    return p;
}

PaysageResult executerAnalyseScene(const TacheAnalyseScene& t) {
    PaysageResult r;
    QElapsedTimer chrono;
    chrono.start();
    r.segmenteur = t.segmenteur;
    if (!r.segmenteur) {
        std::string message;
        r.segmenteur = ai::ReserveModeles::instance()->paysage(ai::ModelStore(t.racineMagasin), &message, nullptr);
        if (!r.segmenteur) {
            r.erreur = QString::fromStdString(message);
            return r;
        }
    }
    // Checked again here because obtaining the model may have taken a while, and once more after
    // the render.
    if (arretDemande(t)) {
        r.annulee = true;
        return r;
    }
    if (!t.base) {
        r.erreur = trPaysage("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    const ImageBuffer reduite = engine::makeDragPreviewBase(*t.base, 1024);
    const auto rendu =
        engine::render(reduite, t.reglages, nullptr, t.iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    if (arretDemande(t)) {
        r.annulee = true;
        return r;
    }
    // The sizes are multiplied as size_t to avoid int overflow; 1024 x 683 must give exactly
    // 2098176 values, three per pixel, since the copy below trusts that count.
    if (!rendu.error.empty() || rendu.width <= 0 || rendu.height <= 0 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
        r.erreur = trPaysage("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    ai::PlanF32 plan{rendu.width, rendu.height, 3, std::vector<float>(rendu.rgb.size())};
    for (std::size_t i = 0; i < rendu.rgb.size(); ++i) plan.data[i] = float(rendu.rgb[i]) / 255.0f;
    ai::AnalyseSemantique analyse;
    std::string message;
    if (!r.segmenteur->analyser(plan, &analyse, t.arret.get(), nullptr, &message)) {
        // A false return with no message means the stop was requested; with a message it is a
        // failure.
        if (message.empty()) r.annulee = true;
        else r.erreur = QString::fromStdString(message);
        return r;
    }
    r.paysage.analyse = true;
    struct Classe {
        ai::ClasseSemantique classe;
        engine::ops::RasterMaskData* masque;
        double* part;
    };
    // Each entry points into r, so the loop fills both masks and shares in place. An absent class
    // leaves its mask empty and its share at 0, which texteSceneAnalysee words as not detected.
    for (const Classe& c : {Classe{ai::ClasseSemantique::Ciel, &r.paysage.masqueCiel, &r.partCiel},
                            Classe{ai::ClasseSemantique::Vegetation, &r.paysage.masqueVegetation, &r.partVegetation}}) {
        ai::MasqueSemantique m;
        if (!ai::masqueDeClasse(analyse, c.classe, &m)) {
            r.erreur = trPaysage("l'analyse de la photo est inexploitable");
            return r;
        }
        if (m.present && t.delimitation) {
            *c.masque = t.delimitation(m.masque);
            *c.part = m.couverture;
        }
    }
    // Counted from the start of the task, so it includes the time spent obtaining the model.
    r.dureeMs = double(chrono.elapsed());
    return r;
}

QString texteSceneAnalysee(const PaysageResult& r) {
    const QLocale fr(QLocale::French);
    const QString ciel = r.paysage.masqueCiel.weights.empty()
                             ? trPaysage("aucun ciel détecté")
                             : trPaysage("ciel sur %1 %").arg(std::lround(r.partCiel * 100));
    const QString vegetation = r.paysage.masqueVegetation.weights.empty()
                                   ? trPaysage("aucune végétation détectée")
                                   : trPaysage("végétation sur %1 %").arg(std::lround(r.partVegetation * 100));
    QString m = trPaysage("Scène analysée en %1 s%2: %3, %4.")
                    .arg(fr.toString(r.dureeMs / 1000.0, 'f', 1), theme::kNbsp, ciel, vegetation);
    // Done once the values are in: on the template it would also match the space before %1, %3 and
    // %4.
    m.replace(QStringLiteral(" %"), theme::kNbsp + QStringLiteral("%"));
    return m;
}

}  // namespace vantorel
