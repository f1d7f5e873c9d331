// Sensor dust on the heal page: a detection of the open photo on the
// interactive pool, its candidates drawn as circles and kept or dropped by a click, and
// the kept ones added to the heal list in one history step.

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_view_correcteur.h"
#include "ui/develop/render_scheduler.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "engine/ops/retouch/poussieres.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"

namespace vantorel {

namespace {

// Finds dust spots in the background and lets the user choose which become heal spots. A launch
// notes the photo generation and runs the detector on the shared base; the result fills a
// candidate list and a parallel list of kept flags. Clicks flip the flags, and applying copies the
// flagged candidates into the session's heals. Both lists stay the same length, and the stored
// generations keep results of one photo from being used on another. Each step ends by refreshing
// the buttons and the information line from this state.
std::vector<engine::HealSpot> detectionMoteur(std::shared_ptr<ImageBuffer> base) {
    if (!base) return {};
    return engine::ops::correctifsPoussieres(engine::ops::detecterPoussieres(*base, nullptr));
}

}  // namespace

// Adds the two buttons as one block, then the information label below it in the caller's layout.
// The final refresh comes once all three pointers are stored, so that it sets their first texts
// and states.
void DevelopView::construirePoussieresCorrecteur(QWidget* parent, QVBoxLayout* layout) {
    EtatCorrecteurVue& e = etatCorrecteur();
    auto* bloc = new QWidget(parent);
    auto* l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(layout->spacing());
    const auto bouton = [bloc, l](const QString& texte, const char* nom, const QString& aide) {
        auto* b = new QPushButton(texte, bloc);
        b->setObjectName(QLatin1String(nom));
        b->setMinimumHeight(22);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(aide);
        l->addWidget(b);
        return b;
    };
    e.boutonDetecter = bouton(tr("Détecter les poussières"), "poussieresDetecter",
                              tr("Cherche les taches de capteur dans le ciel et les aplats."));
    e.boutonAppliquer = bouton(tr("Appliquer la sélection"), "poussieresAppliquer",
                               tr("Ajoute une retouche par tache proposée, annulable d'un Ctrl+Z."));
    connect(e.boutonDetecter, &QPushButton::clicked, this, &DevelopView::detecterPoussieres);
    connect(e.boutonAppliquer, &QPushButton::clicked, this, &DevelopView::appliquerPoussieres);
    layout->addWidget(bloc);
    e.libelleInfo = hintLabel(QString(), parent);
    e.libelleInfo->setObjectName(QStringLiteral("poussieresInfo"));
    layout->addWidget(e.libelleInfo);
    majEtatPoussieres();
}

// Replaces the engine's detector from the next launch on; a run under way has its own copy. An
// empty function brings the engine's detector back.
void DevelopView::poserDetecteurPoussieres(DetecteurPoussieres detecteur) {
    etatCorrecteur().detecteur = std::move(detecteur);
}

bool DevelopView::detectionPoussieresEnCours() const { return etatCorrecteur().detection.enCours(); }

// Refers to the live list, which a new detection or an application empties; copy it to keep it.
const std::vector<engine::HealSpot>& DevelopView::poussieresCandidates() const { return etatCorrecteur().candidats; }

std::vector<bool> DevelopView::poussieresGardees() const { return etatCorrecteur().gardes; }

// Does nothing without a photo and its rendered base, or during a run. The old candidates are
// cleared at the start, so no circle from the previous search can be clicked or applied meanwhile.
void DevelopView::detecterPoussieres() {
    EtatCorrecteurVue& e = etatCorrecteur();
    std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!session_.photo() || !base || e.detection.enCours()) return;
    // Noted before the launch and compared when the result arrives, to recognise a photo changed
    // in between.
    e.generationDetection = session_.photoGen();
    e.candidats.clear();
    e.gardes.clear();
    enterHealMode();
    update();
    e.info = tr("Recherche des poussières…");
    DetecteurPoussieres detecteur = e.detecteur ? e.detecteur : DetecteurPoussieres(&detectionMoteur);
    using Trouvees = std::optional<std::vector<engine::HealSpot>>;
    // The task owns its detector and a share of the base, so neither depends on the view while it
    // runs.
    e.detection.lancer(
        [detecteur = std::move(detecteur), base = std::move(base)](const CancelToken&) mutable -> Trouvees {
            try {
                return detecteur(std::move(base));
            } catch (const std::exception&) {
                return std::nullopt;  // as no result: the button comes back
            }
        },
        [this](Trouvees trouvees) {
            EtatCorrecteurVue& et = etatCorrecteur();
            // No value means the detector threw; an empty list is a valid result and goes on to
            // the message that no dust was found. A stale or failed run just clears the search
            // text.
            if (!session_.photo() || et.generationDetection != session_.photoGen() || !trouvees) {
                if (!et.info.isEmpty()) et.info.clear();
                majEtatPoussieres();
                return;
            }
            poserPoussieresPourTest(*trouvees);
        });
    // Placed after the launch because the refresh reads detection.enCours().
    majEtatPoussieres();  // the button stays off while it runs
}

// The receiver's own rules, for a result of the open photo.
void DevelopView::poserPoussieresPourTest(const std::vector<engine::HealSpot>& candidats) {
    EtatCorrecteurVue& e = etatCorrecteur();
    if (!session_.photo()) return;
    e.candidats = candidats;
    // Brings radii into 0.001 to 0.25: a 0.0004 spot becomes 0.001, a 0.4 one 0.25. The circles
    // and the heals therefore use the same radius.
    for (engine::HealSpot& s : e.candidats) s.radius = std::clamp(s.radius, 0.001, 0.25);
    // Everything starts out kept, so the user clicks to drop spots. This also gives the flags the
    // candidates' length, which the loops rely on when indexing both.
    e.gardes.assign(e.candidats.size(), true);
    e.generationResultats = session_.photoGen();
    const int n = int(e.candidats.size());
    e.info = n > 0 ? tr("%1 %2. Cliquez sur les cercles pour choisir les corrections.")
                         .arg(compteEtNom(n, tr("poussière")), accorderAdjectif(n, tr("proposée")))
                   : tr("Aucune poussière trouvée dans le ciel ni les aplats.");
    majEtatPoussieres();
    update();
}

// Flips the kept flag of the candidate under p, in view coordinates, and returns true only if one
// was hit. It refuses results of another photo, the "before" display and points outside the image.
bool DevelopView::basculerPoussiereAuPoint(const QPointF& p) {
    EtatCorrecteurVue& e = etatCorrecteur();
    if (e.generationResultats != session_.photoGen() || montreAvant() || e.candidats.empty()) return false;
    const RepereCorrecteur r = repereCorrecteur();
    if (r.rect.isEmpty() || !r.rect.contains(p.toPoint())) return false;
    for (size_t i = 0; i < e.candidats.size(); ++i) {
        const engine::HealSpot& s = e.candidats[i];
        QPointF c;
        double rayon = 0.0;
        // Converts the spot's stored position and radius to the view; a spot that can't be placed
        // is skipped.
        if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) continue;
        // Small circles keep a target of 8 pixels, so one drawn with a radius of 3 can still be
        // hit 7 pixels from its centre. Where circles overlap, the first in the list wins.
        if (std::hypot(p.x() - c.x(), p.y() - c.y()) <= std::max(rayon, 8.0)) {
            e.gardes[i] = !e.gardes[i];
            majEtatPoussieres();
            update();
            return true;
        }
    }
    return false;
}

// Appends the kept candidates to the heals in one edit and one commit, so a single undo removes
// them all.
void DevelopView::appliquerPoussieres() {
    EtatCorrecteurVue& e = etatCorrecteur();
    if (!session_.photo() || e.candidats.empty() || e.generationResultats != session_.photoGen()) return;
    auto& spots = session_.params().heals;
    const int avant = int(spots.size());
    for (size_t i = 0; i < e.candidats.size(); ++i)
        if (e.gardes[i]) spots.push_back(e.candidats[i]);
    const int k = int(spots.size()) - avant;
    // With nothing kept it leaves before the lists are cleared, so the circles stay available for
    // another choice.
    if (k == 0) return;
    e.candidats.clear();
    e.gardes.clear();
    // avant is the index of the first added heal. With 4 heals and 7 kept spots, the new ones are
    // 4 to 10 and 4 becomes selected. Dropped candidates are gone at this point as well.
    correcteur_->selectionner(avant);
    reloadHealList();
    syncHealControls();
    onParamsEdited();
    onParamsCommitted(tr("Poussières"));
    e.info = tr("%1 %2 au Correcteur, chacune modifiable.")
                 .arg(compteEtNom(k, tr("retouche")), accorderAdjectif(k, tr("ajoutée")));
    majEtatPoussieres();
    update();
}

// Chooses the text of the information line without changing the state. A message is hidden when
// neither the results nor the last launch belong to the open photo, unless a search is still
// running; the general explanation then takes its place.
QString DevelopView::textePoussieresPourTest() const {
    const EtatCorrecteurVue& e = etatCorrecteur();
    const quint64 gen = session_.photoGen();
    const bool resultats = !e.candidats.empty() && e.generationResultats == gen;
    QString texte = e.info;
    if (!resultats && !e.detection.enCours() && e.generationResultats != gen && e.generationDetection != gen)
        texte.clear();
    if (texte.isEmpty()) texte = tr("Ombres de poussière du capteur, cherchées dans le ciel et les aplats.");
    return texte;
}

void DevelopView::majEtatPoussieres() {
    EtatCorrecteurVue& e = etatCorrecteur();
    const bool enCours = e.detection.enCours();
    const bool resultats = !e.candidats.empty() && e.generationResultats == session_.photoGen();
    const bool peutDetecter = session_.photo() && rendus_->base() && !enCours;
    // Counts only results of the open photo, so stale flags give 0, which disables the button and
    // removes the number from its label.
    const int gardes = resultats ? int(std::count(e.gardes.begin(), e.gardes.end(), true)) : 0;
    if (e.boutonDetecter != nullptr) e.boutonDetecter->setEnabled(peutDetecter);
    if (e.boutonAppliquer != nullptr) {
        e.boutonAppliquer->setEnabled(!enCours && gardes >= 1);
        e.boutonAppliquer->setText(gardes == 0 ? tr("Appliquer la sélection")
                                               : tr("Appliquer la sélection (%1)").arg(gardes));
    }
    if (e.libelleInfo != nullptr) e.libelleInfo->setText(textePoussieresPourTest());
}

}  // namespace vantorel
