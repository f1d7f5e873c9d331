/*
 * Turns the defects revealed on the displayed picture into heal spots. lancer() takes the picture
 * and its key from source() and starts a defect map, unless that key is already shown or being
 * computed. The finished map is read back from the canvas by retoucherReveles(), which splits it
 * into components, converts each to base coordinates and appends the spots to the session's
 * settings as one commit. The requested and shown keys live in the layers object, so the two entry
 * points share no state of their own here.
 */
#include "ui/develop/tools/correcteur/defauts_correcteur.h"

#include <QCoreApplication>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/ops/geometry/geometry.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/optique/outil_optique.h"

namespace vantorel {

namespace {

// The most components one click can turn into spots. They are taken in the order
// composantesDefauts() gives, and the closing message mentions the total when there are more.
constexpr int kDefautsRetenus = 40;

// Folds the bits of a double into the key.
void melanger(quint64& graine, double valeur) {
    // Each step depends on the key so far, so order counts: a 300 by 200 picture is not folded
    // like a 200 by 300 one.
    const quint64 v = std::bit_cast<quint64>(valeur);
    graine ^= v + 0x9e3779b97f4a7c15ULL + (graine << 6) + (graine >> 2);
}

}  // namespace

QImage DefautsCorrecteur::source(bool* pleineResolution, quint64* cle) const {
    const DevelopCanvas* toile = outil_.toile();
    const RenderScheduler* rendus = outil_.rendus();
    if (toile == nullptr || rendus == nullptr) return {};
    // Either kind of zoom counts; a zoom level below 1 with a continuous zoom of 0.0 is the
    // unzoomed case.
    const bool zoome = toile->niveauZoom() >= 1 || toile->zoomContinu() > 0.0;
    const bool recadrage = liens_.recadrageActif && liens_.recadrageActif();
    const bool avant = liens_.montreAvant && liens_.montreAvant();
    bool pleine = false;
    QImage image = rendus->image();
    // The full-resolution picture serves only when it is valid, present and what the canvas is
    // showing; in crop mode, unzoomed or with the before image up, the scheduler's image is used.
    if (zoome && !recadrage && toile->pleineResValide() && !toile->pleineRes().isNull() && !avant) {
        image = toile->pleineRes();
        pleine = true;
    }
    if (pleineResolution != nullptr) *pleineResolution = pleine;
    // The key covers all that would change the map: displayed revision, choice of picture, size
    // and threshold. Moving the threshold alone therefore asks for a new map. On the early return
    // above, neither output is written, so callers must initialise them.
    if (cle != nullptr) {
        const CalquesDeveloppement* c = calques();
        quint64 graine = 0x2545f4914f6cdd1dULL;
        melanger(graine, double(rendus->revisions().affichee));
        melanger(graine, pleine ? 1.0 : 0.0);
        melanger(graine, double(image.width()));
        melanger(graine, double(image.height()));
        melanger(graine, double(c != nullptr ? c->seuilDefauts() : 0));
        *cle = graine;
    }
    return image;
}

void DefautsCorrecteur::lancer() {
    CalquesDeveloppement* c = calques();
    if (c == nullptr || outil_.toile() == nullptr) return;
    if (!c->defautsActifs()) {
        // Key 0 replaces the pending request when the display is turned off.
        c->demanderDefauts(0);
        return;
    }
    quint64 cle = 0;
    const QImage image = source(nullptr, &cle);
    if (image.isNull()) return;
    // The conversion may give a negative number, which does no harm: keys are only compared for
    // equality.
    const qint64 k = qint64(cle);
    // A map is under way while the requested key differs from the shown one. With 8 requested and
    // 5 shown, asking for 8 again returns, while asking for 9 starts a new map.
    const bool enCours = c->cleDefautsDemandes() != c->cleDefautsAffiches();
    if (k == c->cleDefautsAffiches() && !outil_.toile()->masqueDefauts().isNull()) return;
    if (k == c->cleDefautsDemandes() && enCours) return;
    // The key is recorded before the launch, so a repeated call sees the request as already
    // running.
    c->demanderDefauts(k);
    c->lancerCarteDefauts(image);
}

void DefautsCorrecteur::ajouterRetouches(const std::vector<engine::HealSpot>& spots, const QString& libelle) {
    std::vector<engine::HealSpot>& heals = outil_.session().params().heals;
    // Taken before the insertion, this is the index of the first new spot: with 3 spots present,
    // the additions start at 3. `spots` must not be empty, or the selection would point past the
    // end.
    const int premier = int(heals.size());
    heals.insert(heals.end(), spots.begin(), spots.end());
    outil_.selectionner(premier);
    outil_.reloadHealList();
    outil_.syncHealControls();
    // Only the preview is held back while the controls are being synchronised; the history step is
    // made either way.
    if (!(liens_.synchronisation && liens_.synchronisation()) && liens_.apercuRepris) liens_.apercuRepris();
    if (liens_.valider) liens_.valider(libelle);
}

bool DefautsCorrecteur::spotDepuisComposante(const ComposanteDefaut& c, const QSize& carte, const QRectF& zone,
                                             engine::HealSpot* spot) const {
    if (c.sommeR <= 0 || carte.width() < 1 || carte.height() < 1) return false;
    static const std::shared_ptr<ImageBuffer> kAucune;
    const std::shared_ptr<ImageBuffer>& base = outil_.rendus() != nullptr ? outil_.rendus()->base() : kAucune;
    // Without a base, the map's own size stands in for it.
    const int wb = base ? base->width : carte.width();
    const int hb = base ? base->height : carte.height();
    const engine::DevelopParams::Geometry geometrie =
        liens_.geometrie ? liens_.geometrie() : engine::DevelopParams::Geometry{};
    // A map pixel (its centre) to the base, normalised.
    auto versBase = [&](double px, double py, double* x, double* y) {
        // The half pixel aims at the centre: column 0 of a map 100 wide gives 0.005 over a full
        // zone, not 0.
        const double u = zone.x() + (px + 0.5) / carte.width() * zone.width();
        const double v = zone.y() + (py + 0.5) / carte.height() * zone.height();
        *x = *y = std::numeric_limits<double>::quiet_NaN();
        return engine::ops::pointTrameDepuisRendu(geometrie, wb, hb, u, v, x, y);
    };
    // A weighted mean, so stronger pixels pull the centre: a sommeXR of 70 over a sommeR of 4
    // gives 17.5. The test on sommeR above rules out a division by zero.
    const double mx = c.sommeXR / c.sommeR;
    const double my = c.sommeYR / c.sommeR;
    double x = 0, y = 0;
    if (!versBase(mx, my, &x, &y)) return false;
    // The radius through the same mapping: the base distance to a map point
    // one radius away.
    const double rayonCarte = 1.6 * std::sqrt(double(c.pixels) / M_PI);
    // The map radius is that of a disc of the same area, enlarged 1.6 times: 314 pixels give about
    // 10, so about 16.
    double x2 = 0, y2 = 0;
    engine::ops::pointTrameDepuisRendu(geometrie, wb, hb,
                                       zone.x() + (mx + rayonCarte + 0.5) / carte.width() * zone.width(),
                                       zone.y() + (my + 0.5) / carte.height() * zone.height(), &x2, &y2);
    // The fallback is the radius as a fraction of the picture's width: 16 pixels on a map 800 wide
    // give 0.02.
    double rayon = rayonCarte / carte.width() * zone.width();
    // Normalised x and y have different scales, so the distance is measured in base pixels and
    // then divided by the width. On a 4000 by 3000 base, a vertical gap of 0.02 is 60 pixels,
    // hence 0.015.
    if (std::isfinite(x2) && std::isfinite(y2)) rayon = std::hypot((x2 - x) * wb, (y2 - y) * hb) / wb;
    *spot = OutilOptique::retouchePoussiere(base.get(), x, y, rayon);
    return true;
}

void DefautsCorrecteur::montrer(const QString& texte) {
    if (outil_.rendus() != nullptr) outil_.rendus()->messageRendu() = texte;
    if (liens_.repeindre) liens_.repeindre();
}

void DefautsCorrecteur::retoucherReveles() {
    if (!outil_.session().photo() || outil_.toile() == nullptr) return;
    const QImage& carte = outil_.toile()->masqueDefauts();
    const CalquesDeveloppement* c = calques();
    // The map must be both switched on and already computed; otherwise the user is told to tick
    // the box first.
    if (c == nullptr || !c->defautsActifs() || carte.isNull()) {
        montrer(QCoreApplication::translate("vantorel::DevelopView",
                                            "Cochez d'abord «\u00a0" "Afficher les défauts\u00a0»\u00a0: le bouton "
                                            "retouche ce que la révélation montre."));
        return;
    }
    if (carte.width() <= 3 || carte.height() <= 3) return;
    const std::vector<ComposanteDefaut> composantes = composantesDefauts(carte);
    const QString aucun = QCoreApplication::translate(
        "vantorel::DevelopView", "Aucun défaut révélé au seuil courant\u00a0: rien à retoucher.");
    if (composantes.empty()) return montrer(aucun);
    // The map is computed from the whole displayed picture.
    const QRectF zone(0, 0, 1, 1);
    std::vector<engine::HealSpot> spots;
    for (size_t i = 0; i < composantes.size() && i < size_t(kDefautsRetenus); ++i) {
        engine::HealSpot s;
        // A component whose centre cannot be mapped back to the base is skipped, so there can be
        // fewer spots than components.
        if (spotDepuisComposante(composantes[i], carte.size(), zone, &s)) spots.push_back(s);
    }
    if (spots.empty()) return montrer(aucun);
    ajouterRetouches(spots, QCoreApplication::translate("vantorel::DevelopView", "Défauts révélés"));
    // Counts the spots really added, not the components found.
    const int n = int(spots.size());
    QString texte = QCoreApplication::translate("vantorel::DevelopView", "%1 %2 au correcteur")
                        .arg(compteEtNom(n, QCoreApplication::translate("vantorel::DevelopView", "défaut")),
                             accorderAdjectif(n, QCoreApplication::translate("vantorel::DevelopView", "ajouté")));
    if (composantes.size() > size_t(kDefautsRetenus))
        texte += QCoreApplication::translate("vantorel::DevelopView", " (les %1 plus marqués sur %2 révélés)")
                     .arg(kDefautsRetenus)
                     .arg(composantes.size());
    montrer(texte);
}

}  // namespace vantorel
