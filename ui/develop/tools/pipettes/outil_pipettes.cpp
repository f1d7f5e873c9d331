// The pickers, the targeted-adjustment tool and the colour loupe.

#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QAbstractButton>
#include <QImage>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "engine/compute/colour.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/color_loupe.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// Checks a button without echoing its toggle back into the page.
void masquerBulle(ColorLoupe* bulle) {
    // The loupe is created only at its first display in `majLoupe`, so the pointer may still be
    // null here.
    if (bulle != nullptr) bulle->masquerBulle();
}

// Brings a button in line with a state that has already changed. Blocking its signals matters: the
// toggle would otherwise be reported to the listeners as if the user had clicked. A missing button
// or one already in that state is left alone.
void suivreBoutonPipette(QAbstractButton* bouton, bool coche) {
    if (bouton == nullptr || bouton->isChecked() == coche) return;
    const QSignalBlocker bloque(bouton);
    bouton->setChecked(coche);
}

}  // namespace

OutilPipettes::OutilPipettes(DevelopSession& session, QObject* parent)
    : OutilPipettes(ContexteOutil{session}, parent) {}

// The base class is built first, so `session()` and `rendus()` can already be handed to the
// harmonisation object, which gets this tool as its Qt parent.
OutilPipettes::OutilPipettes(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent), harmonisationPhotos_(new HarmonisationPhotos(session(), rendus(), this)) {
    // Opening and closing both reset the tools, so no picker, drag or band index survives into
    // another photo's settings.
    connect(&session(), &DevelopSession::photoOpened, this, &OutilPipettes::oublierPhoto);
    connect(&session(), &DevelopSession::photoClosed, this, &OutilPipettes::oublierPhoto);
}

OutilPipettes::~OutilPipettes() = default;

// Flips this picker only and returns its new state; the other pickers are not disarmed here. The
// loupe goes first because it belongs to the aim that is ending or changing. The three toggles
// below work alike.
bool OutilPipettes::basculerBlancs() {
    masquerBulle(loupeCouleur_);
    blancs_ = !blancs_;
    suivreBoutonPipette(boutonBlancs_, blancs_);
    return blancs_;
}

bool OutilPipettes::basculerCiblee() {
    masquerBulle(loupeCouleur_);
    ciblee_ = !ciblee_;
    suivreBoutonPipette(boutonCiblee_, ciblee_);
    return ciblee_;
}

bool OutilPipettes::basculerHarmonisation() {
    masquerBulle(loupeCouleur_);
    harmonisation_ = !harmonisation_;
    suivreBoutonPipette(boutonHarmonisation_, harmonisation_);
    return harmonisation_;
}

bool OutilPipettes::basculerNegatif() {
    masquerBulle(loupeCouleur_);
    negatif_ = !negatif_;
    suivreBoutonPipette(boutonNegatif_, negatif_);
    return negatif_;
}

OutilPipettes::TargetTool OutilPipettes::armerOutilCible(TargetTool t) {
    masquerBulle(loupeCouleur_);
    // Arming the tool already in use puts it away: with tool 1 active, asking for 1 gives 0, while
    // asking for 2 switches to 2 and the curve button is unchecked below.
    outilCible_ = (t == outilCible_) ? 0 : t;
    // A drag under way is abandoned, so that later moves do not act on the new tool with the old
    // tool's starting values.
    outilCibleGlisse_ = false;
    bandeCible_ = -1;
    suivreBoutonPipette(boutonOutilCourbe_, outilCible_ == 1);
    suivreBoutonPipette(boutonOutilTsl_, outilCible_ == 2);
    return outilCible_;
}

// Finds the nearest band centre around the colour circle. The hue may be any finite angle, as it
// is first brought into 0..360.
int OutilPipettes::bandeDeTeinte(double teinte) {
    static constexpr double kCentres[8] = {0, 30, 60, 120, 180, 240, 285, 315};
    double h = std::fmod(teinte, 360.0);
    if (h < 0) h += 360.0;
    int bande = 0;
    double ecart = 1e9;
    for (int i = 0; i < 8; ++i) {
        const double d = std::fabs(h - kCentres[i]);
        // The shorter way round the circle: a hue of 350 is 350 away from red at 0 by subtraction
        // but 10 by the other side, so it falls in band 0 and not in magenta, 35 away.
        const double e = std::min(d, 360.0 - d);
        // The strict comparison gives a tie to the lower index: 90 is 30 from both yellow and
        // green and stays in band 2.
        if (e < ecart) {
            ecart = e;
            bande = i;
        }
    }
    return bande;
}

// Starts a drag by noting what the pressed colour selects, a curve point or an HSL band, and its
// present value. `glisserOutilCible` computes each move from these. `rgb` holds bytes as doubles,
// 0..255.
bool OutilPipettes::appuyerOutilCible(const QPointF& p, const double* rgb, bool alt) {
    if (outilCible_ == 0 || !session().photo()) return false;
    engine::DevelopParams& reglages = session().params();
    if (outilCible_ == 1) {
        // Weighted brightness of the displayed bytes: pure red (255, 0, 0) gives about 54. The
        // clamp absorbs rounding at the ends.
        const double lu = std::clamp(0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2], 0.0, 255.0);
        // The shown brightness is the curve's output: the point to move sits
        // at the input the curve takes there.
        const double entree = std::clamp(entreeCourbeMaitre(reglages.master, lu), 0.0, 255.0);
        // Edited as a copy and moved back once complete; the session's curve stays intact while
        // the table below is built from it.
        std::vector<engine::CurvePoint> courbe = reglages.master;
        // A curve with fewer than two points is replaced by the explicit identity, so that there
        // are end points around the one to be inserted.
        if (courbe.size() < 2) courbe = {{0, 0}, {255, 255}};
        int index = -1;
        // An existing point within 10 of the input is reused, which keeps repeated presses from
        // crowding the curve. The first in order wins, not the nearest: with points at 100 and
        // 115, an input of 108 takes 100.
        for (size_t i = 0; i < courbe.size(); ++i)
            if (std::fabs(courbe[i].x - entree) <= 10.0) {
                index = int(i);
                break;
            }
        if (index < 0) {
            const engine::CurveLut table = engine::buildCurveLut(reglages.master);
            // The new point is placed on the curve as it now runs, so inserting it hardly changes
            // the picture before the drag. On an identity curve, an input of 128 gets an output of
            // about 128.
            const double sortie = 255.0 * std::clamp(double(engine::sampleLut(table, float(entree / 255.0))), 0.0, 1.0);
            // Insertion goes after the last point whose x does not exceed the input, which keeps
            // the list sorted. For x at 0, 128 and 255, an input of 60 lands at index 1.
            auto apres = courbe.begin();
            for (auto it = courbe.begin(); it != courbe.end(); ++it)
                if (!(it->x > entree)) apres = it + 1;
            index = int(apres - courbe.begin());
            courbe.insert(apres, {entree, sortie});
        }
        // The index and the starting output are taken from the final list, after any insertion has
        // shifted the points behind it.
        pointCourbe_ = index;
        sortieDepart_ = courbe[size_t(index)].y;
        reglages.master = std::move(courbe);
    } else {
        float c[3] = {float(rgb[0] / 255.0), float(rgb[1] / 255.0), float(rgb[2] / 255.0)};
        float tsl[3];
        engine::couleur::rgbToHsl(c, tsl);
        // The hue selects the band once, at the press; the drag keeps it even if the colour under
        // the pointer changes.
        bandeCible_ = bandeDeTeinte(tsl[0]);
        luminanceCible_ = alt;
        const engine::HslBand& b = reglages.hsl[size_t(bandeCible_)];
        valeurDepart_ = alt ? b.lum : b.sat;
    }
    appui_ = p;
    outilCibleGlisse_ = true;
    return true;
}

bool OutilPipettes::glisserOutilCible(const QPointF& p) {
    if (!outilCibleGlisse_) return false;
    engine::DevelopParams& reglages = session().params();
    if (outilCible_ == 1) {
        // The curve may have been replaced during the drag, by the editor for instance, so the
        // index is checked again at each move.
        if (pointCourbe_ < 0 || pointCourbe_ >= int(reglages.master.size())) return false;
        // Counted from the press and not from the last move, so events do not accumulate error and
        // returning to the start restores the value. Widget y grows downwards: 40 pixels up from
        // 128 gives 128 + 34 = 162. The point's x does not move.
        reglages.master[size_t(pointCourbe_)].y = std::clamp(sortieDepart_ + 0.85 * (appui_.y() - p.y()), 0.0, 255.0);
        return true;
    }
    if (bandeCible_ < 0 || bandeCible_ > 7) return false;
    // Horizontal travel changes the band, to the right for more: from 10, a move of 30 pixels adds
    // 40 and gives 50. The result stays in -100..100, and like the curve it is measured from the
    // press.
    engine::HslBand& b = reglages.hsl[size_t(bandeCible_)];
    (luminanceCible_ ? b.lum : b.sat) = std::clamp(valeurDepart_ + (p.x() - appui_.x()) * 4.0 / 3.0, -100.0, 100.0);
    return true;
}

QString OutilPipettes::relacherOutilCible() {
    // Ends the drag and names the step for the caller to commit; empty without a drag, so a stray
    // release adds nothing to the history.
    if (!outilCibleGlisse_) return {};
    outilCibleGlisse_ = false;
    return outilCible_ == 1 ? tr("Courbe (ajustement ciblé)") : tr("TSL (ajustement ciblé)");
}

void OutilPipettes::masquerLoupe() {
    masquerBulle(loupeCouleur_);
    loupeVisible_ = false;
    pixelLoupe_ = QPoint(-1, -1);
}

void OutilPipettes::majLoupe(const QImage& image, double x, double y, std::optional<QPoint> pointeurGlobal) {
    // Written as a negated range so that a NaN coordinate, for which each comparison is false, is
    // rejected as well.
    if (image.isNull() || !(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0)) {
        masquerLoupe();
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // Exactly 1.0 is accepted and would give the index w, one past the end, hence the clamp to w -
    // 1.
    const int px = std::clamp(int(std::floor(x * w)), 0, w - 1);
    const int py = std::clamp(int(std::floor(y * h)), 0, h - 1);
    // Mean of the 5 x 5 neighbourhood the picker will take.
    long r = 0, g = 0, b = 0, n = 0;
    // The box is cut at the borders, so `n` varies: 25 pixels inside the image, 9 in a corner.
    for (int j = std::max(0, py - 2); j <= std::min(h - 1, py + 2); ++j)
        for (int i = std::max(0, px - 2); i <= std::min(w - 1, px + 2); ++i) {
            const QRgb c = image.pixel(i, j);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    pixelLoupe_ = QPoint(px, py);
    // Adding n / 2 rounds the integer division to the nearest: a sum of 50 over 9 pixels gives 54
    // / 9 = 6 instead of 5.
    couleurLoupe_ = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    loupeVisible_ = true;
    // Without a pointer position only the sampled pixel and colour are updated; no bubble is
    // created or moved.
    if (!pointeurGlobal) return;
    if (loupeCouleur_ == nullptr) {
        // The bubble needs a widget as parent. When this tool's own parent is not one, the sample
        // is still stored but nothing is shown.
        auto* vue = qobject_cast<QWidget*>(parent());
        if (vue == nullptr) return;
        loupeCouleur_ = new ColorLoupe(ColorLoupe::Bulle, vue);
    }
    loupeCouleur_->poserEchantillon(image, pixelLoupe_, 2);
    loupeCouleur_->suivrePointeur(*pointeurGlobal);
}

void OutilPipettes::oublierPhoto() {
    // Returns the pickers and the targeted tool to rest. Unlike the toggles it sets each state
    // directly, so it can run twice in a row, at a close and then an open, without arming
    // anything.
    blancs_ = ciblee_ = harmonisation_ = negatif_ = false;
    for (QAbstractButton* b :
         {boutonBlancs_, boutonCiblee_, boutonHarmonisation_, boutonNegatif_, boutonOutilCourbe_, boutonOutilTsl_})
        if (b != nullptr) b->setChecked(false);
    pipetteCible_ = -1;
    masquerLoupe();
    outilCible_ = 0;
    outilCibleGlisse_ = false;
    bandeCible_ = -1;
}

// ---- Links to the page

void OutilPipettes::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    // Wires the tool to its page. The callbacks keep `panneau` by reference and this object by
    // pointer, so both must outlive the links; what comes from `hote` is copied into them.
    QWidget* vue = hote.vue;
    const auto rafraichir = [vue] {
        if (vue != nullptr) vue->update();
    };
    const auto rendre = [this] {
        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
    };
    Liens liens;
    liens.pointImage = [zoom = hote.zoom](const QPointF& p) {
        // The four -1 stand for no position: `appuyerCibleA` refuses them in its range test.
        return zoom != nullptr ? zoom->imagePointAtDev(p) : std::array<double, 4>{-1, -1, -1, -1};
    };
    // The edited widget is refreshed first, curve or colours. The rest is skipped while the page
    // is synchronising or has no photo; otherwise the panel reads the settings, the preview
    // settings are dropped and both kinds of render are requested.
    liens.cibleModifiee = [this, &panneau, synchronisation = hote.synchronisation](TargetTool outil) {
        if (outil == 1) {
            if (panneau.courbe.courbes != nullptr) panneau.courbe.courbes->setParams(session().params());
        } else if (panneau.couleur.couleurs != nullptr) {
            panneau.couleur.couleurs->setParams(session().params());
        }
        if ((synchronisation && synchronisation()) || !session().photo()) return;
        panneau.lireReglages();
        session().paramsApercu().reset();
        if (panneau.film.films != nullptr) panneau.film.films->differerVignettes(1500);
        if (rendus() == nullptr) return;
        rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
        rendus()->demanderRendu(session().params(), RaisonRendu::Geste);
    };
    // The three tools are fetched at each query and not once here, so the answer follows their
    // present state.
    liens.toileOccupee = [recadrage = hote.recadrage, masques = hote.masques, correcteur = hote.correcteur] {
        return recadrage().actif() || masques().modeActif() || correcteur().actif();
    };
    // Copies `toileOccupee` as it is now, so that link must be assigned before this one; in the
    // other order the copy would be empty and throw when called.
    liens.autreModeActif = [occupee = liens.toileOccupee, montreAvant = hote.montreAvant] {
        return occupee() || montreAvant();
    };
    liens.rafraichir = rafraichir;
    liens.choisir = [this, &panneau, h = hote](Sorte sorte, const QPointF& p) {
        switch (sorte) {
        case Sorte::Ciblee: {
            const int index = ajouterCouleurCibleeA(p);
            // A negative index means no colour was added: the picker stays armed, and no step is
            // committed.
            if (index < 0) return;
            panneau.ciblee.cibleeSelection = index;
            // One colour per arming.
            if (ciblee()) h.curseurs().basculerCiblee();
            h.couleur().rechargerListeCiblee();
            h.couleur().synchroniserCiblee();
            // The commit comes last, once the selection, the list and the edit are up to date, so
            // that the step covers the finished change.
            h.editer();
            session().commit(tr("Couleur ciblée"));
            break;
        }
        case Sorte::Harmonisation: harmonisationPhotos().choisirZoneA(p); break;
        case Sorte::Negatif: h.negatif().poserBaseFilmA(p); break;
        case Sorte::Blancs: h.balanceBlancs().pipetteA(p); break;
        }
    };
    liens.basculer = [curseurs = hote.curseurs](Sorte sorte) {
        switch (sorte) {
        case Sorte::Ciblee: curseurs().basculerCiblee(); break;
        case Sorte::Harmonisation: curseurs().basculerHarmonisation(); break;
        case Sorte::Negatif: curseurs().basculerNegatif(); break;
        case Sorte::Blancs: curseurs().basculerBlancs(); break;
        }
    };
    liens.rearmerCible = [curseurs = hote.curseurs](TargetTool t) { curseurs().armerOutilCible(t); };
    liens.zoneImage = [zoom = hote.zoom] { return zoom != nullptr ? zoom->imageZone() : QRect(); };
    // `liens` is moved from here on and must not be read again. The `rendre` and `rafraichir`
    // lambdas are separate locals, still usable for the harmonisation links below.
    poserLiens(std::move(liens));
    HarmonisationPhotos& h = harmonisationPhotos();
    // The harmonisation object gets its own links, so it knows nothing of the panel. The button
    // links read the panel at each call and may return null before the section is built. Disarming
    // tests the state first, because the call behind it is a toggle and would arm an idle picker.
    h.poserLiens({.pointBase = hote.pointBase,
                  .ressources = hote.ressourcesLiees,
                  .synchroniser = [&panneau] { panneau.montrerReglages(); },
                  .rendre = rendre,
                  .valider = [this](const QString& libelle) { session().commit(libelle); },
                  .refuserRendu = hote.refuserRendu,
                  .majInfo = [couleur = hote.couleur] { couleur().majInfoHarmonisation(); },
                  .terminerLignes =
                      [terminer = hote.terminerLignes] {
                          if (terminer) terminer(QStringLiteral("edition-harmonisation"));
                      },
                  .boutonDefinir = [&panneau]() -> QAbstractButton* { return panneau.harmonisation.definirAccord; },
                  .boutonAccorder = [&panneau]() -> QAbstractButton* { return panneau.harmonisation.accorder; },
                  .intensite =
                      [&panneau] {
                          const SliderRow* intensite = panneau.ligne("matchLook.strength");
                          return intensite != nullptr ? intensite->value() : 100.0;
                      },
                  .desarmerPipette =
                      [this, curseurs = hote.curseurs] {
                          if (harmonisation()) curseurs().basculerHarmonisation();
                      }});
    connect(&h, &HarmonisationPhotos::repeindre, this, rafraichir);
}

}  // namespace vantorel

#include "moc_outil_pipettes.cpp"
