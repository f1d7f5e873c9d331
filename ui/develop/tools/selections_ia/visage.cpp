// Face-region masks: the person menu of pointing mode, its face-region
// submenu, and the background task that finds the clicked face on the photo
// (in the mask frame, like every AI mask), draws the asked regions from its
// mesh, cuts the hair out with the point segmenter when asked and stores the
// result as one raster mask.

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/cheveux.h"
#include "ai/face_models.h"
#include "ai/face_regions.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The context must be the one given in the QT_TRANSLATE_NOOP entries below; with another one the
// lookup would fall back to the source text.
QString trVisage(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

// One choice of the menu. `menu` is the label shown there and `nom` the name given to the mask.
// The last two fields combine: regions alone are united, hair alone is the hair itself, and both
// together mean the regions minus the hair.
struct EntreeVisage {
    const char* menu;
    const char* nom;
    std::vector<ai::RegionVisage> regions;
    bool cheveux;
};

// The value is the index into the table, so the table's order and that of the CibleVisage values
// must change together. The table is static, which keeps the returned pointer valid for the whole
// run.
const EntreeVisage* cibleVisage(int valeur) {
    using R = ai::RegionVisage;
    static const EntreeVisage kCibles[] = {
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sourcils"), QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sourcils"),
         {R::SourcilDroit, R::SourcilGauche}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Yeux"), QT_TRANSLATE_NOOP("vantorel::DevelopView", "Yeux"),
         {R::OeilDroit, R::OeilGauche}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Iris"), QT_TRANSLATE_NOOP("vantorel::DevelopView", "Iris"),
         {R::IrisDroit, R::IrisGauche}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Lèvres"), QT_TRANSLATE_NOOP("vantorel::DevelopView", "Lèvres"),
         {R::Levres}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Visage sans les cheveux"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Visage sans les cheveux"), {R::OvaleVisage}, true},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cheveux"), QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cheveux"),
         {}, true},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sourcil droit (du sujet)"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sourcil droit"), {R::SourcilDroit}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sourcil gauche (du sujet)"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sourcil gauche"), {R::SourcilGauche}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Œil droit (du sujet)"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Œil droit"), {R::OeilDroit}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Œil gauche (du sujet)"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Œil gauche"), {R::OeilGauche}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Iris droit (du sujet)"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Iris droit"), {R::IrisDroit}, false},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Iris gauche (du sujet)"),
         QT_TRANSLATE_NOOP("vantorel::DevelopView", "Iris gauche"), {R::IrisGauche}, false},
    };
    // Out of range gives null. The menu builder uses the result without a test, so each value it
    // lists needs an entry here.
    return valeur >= 0 && valeur < int(std::size(kCibles)) ? &kCibles[valeur] : nullptr;
}

// A default, empty plan fails this test as well, which lets the task use it both for a broken mask
// and for one that was never drawn.
bool planMasqueVisageValide(const ai::PlanF32& p) {
    return p.channels == 1 && p.width >= 1 && p.height >= 1 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height);
}

// The face whose detection box holds the point (the smallest such box),
// else the one whose box centre is nearest; the first without a point.
const ai::Visage& visageAuPoint(const std::vector<ai::Visage>& visages, std::optional<QPointF> point, int w, int h) {
    // The list must not be empty, since front() would then be undefined; the task returns with
    // noFace before calling this.
    if (!point || visages.size() < 2) return visages.front();
    // The point comes as fractions from 0 to 1 and the boxes are in pixels of the analysed plan,
    // hence the scaling.
    const double x = point->x() * w, y = point->y() * h;
    std::size_t choisi = 0;
    double meilleure = std::numeric_limits<double>::infinity();
    bool dedans = false;
    for (std::size_t i = 0; i < visages.size(); ++i) {
        const ai::Visage& v = visages[i];
        const bool tient = x >= v.gauche && x <= v.droite && y >= v.haut && y <= v.bas;
        // An area for a box that holds the point, a distance for one that does not; the two are
        // never compared with each other.
        const double mesure = tient ? double(v.droite - v.gauche) * double(v.bas - v.haut)
                                    : std::hypot(x - 0.5 * (v.gauche + v.droite), y - 0.5 * (v.haut + v.bas));
        // The first box holding the point wins over any earlier distance. After a distance of 12,
        // a box of area 40000 still takes over, and from then on only a smaller holding box, say
        // 10000, can replace it. On a tie the earlier face stays.
        if (tient && !dedans) {
            dedans = true;
            meilleure = mesure;
            choisi = i;
        } else if (tient == dedans && mesure < meilleure) {
            meilleure = mesure;
            choisi = i;
        }
    }
    return visages[choisi];
}

// The storage of a mask: hair masks, whose soft edges shrink well, take the
// smallest side whose edge band widens at most 1.5 times.
engine::ops::RasterMaskData stockageMasqueVisage(const ai::PlanF32& m, bool cheveux) {
    // By default the mask keeps its own longer side; only hair masks look for a smaller one.
    int cote = std::max(m.width, m.height);
    if (cheveux) {
        for (int taille : {256, 384, 512, 768, 1024, 1536, 2048}) {
            // The sizes rise, so the first one accepted is the smallest. Once a size reaches the
            // mask's own longer side there is nothing left to shrink: a mask 1800 wide tries 256
            // up to 1536 and, if all fail, stays at 1800.
            if (std::max(m.width, m.height) <= taille) break;
            if (engine::ops::rasterMaskElargissementBande(m.data.data(), m.width, m.height, taille, 1.0f / 255) <=
                1.5) {
                cote = taille;
                break;
            }
        }
    }
    return engine::ops::rasterMaskPourDelimitation(m.data.data(), m.width, m.height, cote, 1.5);
}

}  // namespace

bool OutilSelectionsIA::masqueVisageEnCours() const { return masquesIA_->calculVisageEnCours; }

// ---- Status widgets of the masks page

void OutilSelectionsIA::construireEtatVisage(QWidget* parent, QBoxLayout* layout) {
    auto* info = new QLabel(parent);
    // The status, result and cancel methods find these widgets by object name and skip those they
    // do not find, so a name changed only here would silently stop the updates.
    info->setObjectName(QStringLiteral("maskFaceInfo"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(info, [] { return hintStyleSheet(); });
    info->hide();
    layout->addWidget(info);
    barrePreparationModeleSous(info, QStringLiteral("maskFaceBarreModele"));
    auto* annuler = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Annuler"), parent);
    annuler->setProperty("arAnnuler", true);
    annuler->setObjectName(QStringLiteral("maskFaceCancelBtn"));
    annuler->setMinimumHeight(22);
    annuler->setCursor(Qt::PointingHandCursor);
    annuler->setToolTip(tr("Interrompt le calcul du masque sans toucher à la photo."));
    // Hidden until a computation runs; majEtatMasqueVisage then shows and hides the button.
    annuler->hide();
    connect(annuler, &QPushButton::clicked, this, &OutilSelectionsIA::annulerMasqueVisage);
    layout->addWidget(annuler);
}

// ---- Menus

QMenu* OutilSelectionsIA::construireMenuPersonne(const QPointF& p) {
    auto* menu = new QMenu(liens_.racine);
    menu->setObjectName(QStringLiteral("maskPersonneMenu"));
    menu->setToolTipsVisible(true);
    QAction* entiere = menu->addAction(tr("Personne entière"));
    entiere->setObjectName(QStringLiteral("maskPersonneEntiere"));
    entiere->setToolTip(tr("Masque la personne cliquée, de la tête aux pieds."));
    // The point is captured by value because the action fires long after this method has returned.
    // Both flags are set before the call, so that they are in place when the cutout starts.
    connect(entiere, &QAction::triggered, this, [this, p] {
        EtatMasquesIA& e = *masquesIA_;
        e.detourageInverse = false;
        e.detouragePersonne = true;
        if (liens_.detourerAuPoint) liens_.detourerAuPoint(p);
    });
    // The click as fractions of the mask rectangle, held within 0 to 1. It stays empty when the
    // rectangle or the mapping is unavailable, and the task then takes the first face found.
    std::optional<QPointF> point;
    const QRect r = liens_.cibleMasques ? liens_.cibleMasques() : QRect();
    if (!r.isEmpty() && liens_.versRepereMasques) {
        const QPointF q = liens_.versRepereMasques(p);
        point = QPointF(std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0),
                        std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0));
    }
    QMenu* visage = construireMenuVisage(point);
    // setParent with a parent alone would reset the window flags and the submenu would no longer
    // be a popup, so its own flags are passed back. From here on the person menu owns it.
    visage->setParent(menu, visage->windowFlags());
    visage->setTitle(tr("Région du visage"));
    QAction* entree = menu->addMenu(visage);
    entree->setObjectName(QStringLiteral("maskPersonneVisage"));
    // Only the face entry is disabled, either by a running face computation or by a busy pointing
    // selection; the whole-person entry stays usable.
    if (masqueVisageEnCours() || designation_.occupee) {
        entree->setEnabled(false);
        entree->setToolTip(tr("Un calcul de visage est déjà en cours, réessayez dans un instant."));
    }
    return menu;
}

QMenu* OutilSelectionsIA::construireMenuVisage(std::optional<QPointF> point) {
    auto* menu = new QMenu(liens_.racine);
    menu->setObjectName(QStringLiteral("maskVisageMenu"));
    menu->setToolTipsVisible(true);
    // Indexed by the target value, so the order must be that of the first six targets, Sourcils to
    // Cheveux. The single-side entries get no tooltip.
    static const char* const kAides[] = {
        QT_TR_NOOP("Masque aussitôt les deux sourcils d'après les repères du visage."),
        QT_TR_NOOP("Les deux yeux, paupière comprise. Immédiat."),
        QT_TR_NOOP("Masque aussitôt les deux iris visibles, pour accentuer le regard."),
        QT_TR_NOOP("Le contour des lèvres, bouche exclue. Immédiat."),
        QT_TR_NOOP("Masque le visage, front compris, moins les cheveux. Comptez quelques secondes."),
        QT_TR_NOOP("Détoure la chevelure en quelques secondes."),
    };
    // The menu actions outlive this call, so the inner handler copies the value and the point and
    // does not refer to locals.
    const auto ajouter = [this, point](QMenu* m, int valeur) {
        QAction* a = m->addAction(trVisage(cibleVisage(valeur)->menu));
        connect(a, &QAction::triggered, this,
                [this, valeur, point] { lancerMasqueVisage(CibleVisage(valeur), point); });
        return a;
    };
    // This loop and the one for the single sides rely on the enum values being consecutive within
    // each group.
    for (int v = Sourcils; v <= Cheveux; ++v) ajouter(menu, v)->setToolTip(trVisage(kAides[v]));
    menu->addSeparator();
    QMenu* cote = menu->addMenu(tr("Un seul côté"));
    cote->setToolTipsVisible(true);
    cote->menuAction()->setToolTip(
        tr("Les côtés sont ceux du sujet%1: de face, sa gauche est à droite de l'image.").arg(theme::kNbsp));
    for (int v = SourcilDroit; v <= IrisGauche; ++v) ajouter(cote, v);
    menu->addSeparator();
    QAction* longs = menu->addAction(tr("Cheveux longs"));
    longs->setObjectName(QStringLiteral("maskVisageCheveuxLongs"));
    longs->setCheckable(true);
    longs->setChecked(cheveuxLongs_);
    longs->setToolTip(tr("Cherche aussi les cheveux tombés sur les épaules%1; laissez décoché pour des cheveux courts.")
                          .arg(theme::kNbsp));
    // Connected after setChecked, so building the menu does not trigger it. The choice lives in
    // the tool, not in the menu, and is read when the next mask is launched.
    connect(longs, &QAction::toggled, this, [this](bool oui) { cheveuxLongs_ = oui; });
    return menu;
}

// ---- Launch and task

void OutilSelectionsIA::lancerMasqueVisage(CibleVisage cible, std::optional<QPointF> point) {
    // Holding the shared pointer keeps the photo's buffer alive for the task, even if the session
    // moves to another photo meanwhile.
    const std::shared_ptr<ImageBuffer> base = rendus()->base();
    // One computation at a time: a launch during another, even one being cancelled, is ignored.
    if (!session().photo() || rendus()->image().isNull() || !base || masqueVisageEnCours()) return;
    EtatMasquesIA& e = *masquesIA_;
    const EntreeVisage* c = cibleVisage(int(cible));
    const QString nom = c != nullptr ? trVisage(c->nom) : QString();
    const std::vector<ai::RegionVisage> regions = c != nullptr ? c->regions : std::vector<ai::RegionVisage>{};
    const bool cheveux = c != nullptr && c->cheveux;
    // Remembers which photo the work belongs to; the result is compared with it before any mask is
    // added.
    visageGeneration_ = session().photoGen();
    visageSecondes_ = 0;
    // The stop flag and the phase are new objects for each launch, shared with the task. A flag
    // set for an earlier run therefore cannot stop this one.
    visageArret_ = std::make_shared<std::atomic<bool>>(false);
    visagePhase_ = std::make_shared<std::atomic<int>>(1);
    // The timer is made once and reused, so the tick is connected a single time and the seconds do
    // not count double on later runs.
    if (visageMinuterie_ == nullptr) {
        visageMinuterie_ = new QTimer(this);
        visageMinuterie_->setInterval(1000);
        connect(visageMinuterie_, &QTimer::timeout, this, [this] {
            ++visageSecondes_;
            majEtatMasqueVisage();
        });
    }
    visageMinuterie_->start();
    e.calculVisageEnCours = true;
    rendus()->messageRendu() = tr("Région du visage%1: %2…").arg(theme::kNbsp, nom);
    const Designation& d = designation_;
    // An encoding describes one photo only; one from another generation is ignored and the task
    // makes its own if hair is needed.
    std::shared_ptr<ai::ImageEncodee> encodage = d.generation == session().photoGen() ? d.encodage : nullptr;
    // The photo is analysed in the mask frame at the display's size.
    const int cote = std::max(rendus()->image().width(), rendus()->image().height());
    if (!visageTache_) visageTache_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    // The task receives copies and shared pointers but not `this`, so it reads no member while the
    // interface goes on changing them. Everything it found travels back in the FaceResult, and the
    // second function alone applies it to the tool. Cancelling goes through `arret`, not through
    // the token.
    visageTache_->lancer(
        [base, reglages = session().params(), iso = session().photo()->iso, cote, regions, nom, cheveux,
         longs = cheveuxLongs_, detecteur = (*modelesIA_).detecteurVisage, segmenteur = d.segmenteur, encodage,
         arret = visageArret_, phase = visagePhase_, point](const CancelToken&) {
            FaceResult res;
            res.label = nom;
            QElapsedTimer chrono;
            chrono.start();
            // Polled between the steps. A step already begun runs to its end, so a cancel during
            // the hair cutout takes effect only after it.
            const auto abandon = [&] {
                if (!arret->load()) return false;
                res.abandoned = true;
                return true;
            };
            phase->store(1);
            // Uses the detector kept from an earlier run and otherwise asks the shared reserve. It
            // is put in the result either way, so that the tool can keep it for the next launch.
            res.detector = detecteur;
            if (!res.detector) {
                std::string message;
                res.detector = ai::ReserveModeles::instance()->detecteurVisage(
                    ai::ModelStore(ai::ModelStore::racineParDefaut()), &message, nullptr);
                if (!res.detector) {
                    res.error = QString::fromStdString(message);
                    return res;
                }
            }
            if (abandon()) return res;
            phase->store(2);
            const ai::PlanF32 plan = planAnalyseMasques(*base, reglages, iso, std::max(cote, 1), false);
            if (plan.data.empty() || plan.channels != 3) {
                res.error = trVisage("le rendu de la photo n'a pas pu être lu");
                return res;
            }
            std::vector<ai::Visage> visages;
            std::string message;
            if (!res.detector->detecter(plan, &visages, &message, 4)) {
                res.error = QString::fromStdString(message);
                return res;
            }
            if (visages.empty()) {
                res.noFace = true;
                return res;
            }
            // A reference into `visages`, which must stay unchanged while the regions and the hair
            // are worked out.
            const ai::Visage& visage = visageAuPoint(visages, point, plan.width, plan.height);
            if (abandon()) return res;
            ai::PlanF32 masque;
            if (!regions.empty()) {
                phase->store(3);
                // Each region is drawn at the plan's size and must match the union so far. For
                // both eyebrows, the first mask is moved into `masque` and the second is united
                // with it; a single region takes only the first step.
                for (ai::RegionVisage region : regions) {
                    ai::PlanF32 m = ai::masqueDeRegion(visage, region, plan.width, plan.height, 0.3f);
                    if (!planMasqueVisageValide(m) || (planMasqueVisageValide(masque) &&
                                                 (m.width != masque.width || m.height != masque.height))) {
                        res.error = trVisage("les régions du visage n'ont pas pu être réunies");
                        return res;
                    }
                    masque = masque.data.empty() ? std::move(m) : ai::unirMasques(masque, m);
                }
            }
            if (abandon()) return res;
            if (cheveux) {
                phase->store(4);
                // The segmenter is loaded only when hair is asked for, so eyes or lips never wait
                // for it.
                res.segmenter = segmenteur;
                if (!res.segmenter) {
                    std::string erreur;
                    res.segmenter = ai::ReserveModeles::instance()->segmenteur(
                        ai::ModelStore(ai::ModelStore::racineParDefaut()), &erreur, nullptr);
                    if (!res.segmenter) {
                        res.error = QString::fromStdString(erreur);
                        return res;
                    }
                }
                if (abandon()) return res;
                // With an encoding at hand, phase 5 is skipped altogether.
                std::shared_ptr<ai::ImageEncodee> enc = encodage;
                if (!enc) {
                    phase->store(5);
                    // The click selection's picture: the same frame, 1024 px.
                    const ai::PlanF32 petit = planAnalyseMasques(*base, reglages, iso, 1024, true);
                    std::string ignore;
                    // A failure here does not end the task: `enc` stays null and the hair step is
                    // still called, with a null encoding.
                    if (!petit.data.empty()) {
                        if (std::unique_ptr<ai::ImageEncodee> e = res.segmenter->encoder(petit, &ignore)) {
                            enc = std::move(e);
                            // Also handed back, so that the pointing selection can use it without
                            // encoding the same photo again.
                            res.encoding = enc;
                        }
                    }
                }
                if (abandon()) return res;
                phase->store(6);
                ai::OptionsCheveux options;
                options.cheveuxLongs = longs;
                options.recadrerTete = true;
                options.tailleRecadrage = 1.9f;
                options.decalageRecadrage = 0.2f;
                options.scoreMinimal = 0.5f;
                ai::MasqueCheveux cheveu;
                std::string erreur;
                if (!ai::masqueCheveux(*res.segmenter, plan, visage, enc.get(), options, &cheveu, &erreur)) {
                    res.error = QString::fromStdString(erreur);
                    return res;
                }
                // The score of the cropped pass counts when there is one; a value of 0 falls back
                // on the score of the whole image.
                res.hairScore = cheveu.scoreRecadrage > 0 ? cheveu.scoreRecadrage : cheveu.scoreImage;
                // Without regions the hair is the mask itself; otherwise it is cut out of the face
                // oval already in `masque`.
                masque = regions.empty() ? std::move(cheveu.masque) : ai::soustraireMasques(masque, cheveu.masque);
            }
            if (abandon()) return res;
            // Also catches a target without a table entry: it has neither regions nor hair, so the
            // mask is still empty and the run ends with this message.
            if (!planMasqueVisageValide(masque)) {
                res.error = trVisage("le masque de cette région n'a pas pu être tracé");
                return res;
            }
            phase->store(7);
            res.mask = stockageMasqueVisage(masque, cheveux);
            res.elapsedMs = double(chrono.nsecsElapsed()) / 1e6;
            return res;
        },
        [this](FaceResult res) { onMasqueVisagePret(res); });
    // Shows the first status at once; the timer's first tick comes only a second later.
    majEtatMasqueVisage();
    emit repeindre();
}

// ---- Result, status, cancel

void OutilSelectionsIA::onMasqueVisagePret(const FaceResult& res) {
    EtatMasquesIA& e = *masquesIA_;
    // Cleared first, because the status update below hides the cancel button according to this
    // flag.
    e.calculVisageEnCours = false;
    if (visageMinuterie_ != nullptr) visageMinuterie_->stop();
    if (visagePhase_) visagePhase_->store(0);
    // Undoes the disabling done by a cancel, so that the button works on the next run.
    if (auto* annuler = trouver<QWidget*>(QStringLiteral("maskFaceCancelBtn"))) annuler->setEnabled(true);
    EtatModelesIA& m = (*modelesIA_);
    Designation& d = designation_;
    // Models do not depend on the photo, so they are kept even when the result itself is about to
    // be dropped. One already held is not replaced.
    if (res.detector && !m.detecteurVisage) m.detecteurVisage = res.detector;
    if (res.segmenter && !d.segmenteur) d.segmenteur = res.segmenter;
    // The photo changed or closed during the work: its mask must not land on another one, and no
    // message is shown.
    if (!session().photo() || visageGeneration_ != session().photoGen()) {
        majEtatMasqueVisage();
        emit repeindre();
        return;
    }
    // Stored only after the photo check, together with its generation, since a launch compares
    // that generation before reusing the encoding.
    if (res.encoding && !d.encodage) {
        d.encodage = res.encoding;
        d.generation = session().photoGen();
    }
    rendus()->messageRendu().clear();
    // Sets an armed pointing selection going again: without an encoding it starts one, and with an
    // encoding and clicks already placed it goes straight to decoding them.
    if (designationArmee() && !d.occupee) {
        if (!d.encodage)
            lancerEncodageSeg();
        else if (!d.clics.isEmpty())
            lancerDecodageSeg();
    }
    majEtatMasqueVisage();
    QString message;
    // The flag is tested besides the result because a cancel can come after the task's last check.
    // The mask is then complete and `abandoned` is false, yet it must still be thrown away.
    if (res.abandoned || (visageArret_ && visageArret_->load())) {
        message = tr("Calcul abandonné. La photo n'a pas été modifiée.");
    } else if (!res.error.isEmpty()) {
        message = res.error;
    } else if (res.noFace) {
        message = tr("Aucun visage trouvé sur cette photo.");
    } else if (res.mask.width >= 1 && res.mask.height >= 1 && !res.mask.weights.empty()) {
        // This is the only place where the computation changes the photo's masks; each other
        // outcome just leaves a message.
        if (liens_.ajouterMasque) liens_.ajouterMasque(res.label, res.mask, false);
        majEtatMasqueVisage();
        // The time is turned into seconds with one decimal: 2345 ms reads 2.3. The score is added
        // only for a hair cutout that reported one above 0.
        message = tr("%1 en %2 s.").arg(res.label, QString::number(res.elapsedMs / 1000, 'f', 1));
        if (res.hairScore > 0) message += tr(" Détourage noté %1.").arg(QString::number(res.hairScore, 'f', 2));
    } else {
        message = tr("La région n'a pas rendu de masque exploitable ici.");
    }
    if (auto* info = trouver<QLabel*>(QStringLiteral("maskFaceInfo"))) {
        info->setText(message);
        info->show();
    }
    emit repeindre();
}

// Called at launch, on each tick and at the end. It reads the phase the task last stored, so the
// text can lag a step by up to a second.
void OutilSelectionsIA::majEtatMasqueVisage() {
    const bool enCours = masqueVisageEnCours();
    if (auto* annuler = trouver<QWidget*>(QStringLiteral("maskFaceCancelBtn"))) annuler->setVisible(enCours);
    const int phase = visagePhase_ ? visagePhase_->load() : 0;
    // Phases 1 and 4 are the ones where a model may have to be loaded. The bar waits for the first
    // full second, so a model already in memory does not make it flash.
    const bool attente = enCours && (phase == 1 || phase == 4);
    if (auto* barre = trouver<QWidget*>(QStringLiteral("maskFaceBarreModele")))
        barre->setVisible(visageSecondes_ >= 1 && attente);
    auto* info = trouver<QLabel*>(QStringLiteral("maskFaceInfo"));
    // Once the work is over the label belongs to the result message, which must not be overwritten
    // here.
    if (info == nullptr || !enCours) return;
    if (visageArret_ && visageArret_->load()) return;  // "Annulation en cours…" stays
    const QString etape = phase == 2   ? tr("recherche du visage")
                          : phase == 3 ? tr("tracé de la région")
                          : phase == 5 ? tr("analyse de la photo")
                          : phase == 6 ? tr("détourage des cheveux")
                          : phase == 7 ? tr("enregistrement du masque")
                                       : QString();
    info->setText(texteAttenteModele(attente, etape, tr("Calcul en cours"), visageSecondes_));
    info->show();
}

// Clears the display only. The task goes on and the running flag stays set until its result
// arrives, where a changed photo generation makes it drop the mask.
void OutilSelectionsIA::oublierMasqueVisagePhoto() {
    if (visageMinuterie_ != nullptr) visageMinuterie_->stop();
    for (const char* nom : {"maskFaceInfo", "maskFaceCancelBtn", "maskFaceBarreModele"})
        if (auto* x = trouver<QWidget*>(QLatin1String(nom))) x->hide();
}

// Only asks for the stop. The running flag stays true until the task returns, so no second
// computation can start in between.
void OutilSelectionsIA::annulerMasqueVisage() {
    if (!masqueVisageEnCours()) return;
    if (visageArret_) visageArret_->store(true);
    // Without ticks the seconds stop counting, and the cancelling text stays until the result
    // replaces it.
    if (visageMinuterie_ != nullptr) visageMinuterie_->stop();
    if (auto* info = trouver<QLabel*>(QStringLiteral("maskFaceInfo"))) {
        info->setText(QCoreApplication::translate("vantorel::DevelopView", "Annulation en cours…"));
        info->show();
    }
    // Shows that the request was taken and prevents a second click; onMasqueVisagePret enables the
    // button again.
    if (auto* annuler = trouver<QWidget*>(QStringLiteral("maskFaceCancelBtn"))) annuler->setEnabled(false);
    rendus()->messageRendu().clear();
    emit repeindre();
}

}  // namespace vantorel
