// Sensor dust: the detection on the interactive pool, the candidates kept or
// dropped by a click, the kept ones added to the heal list in one step.

#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/ops/retouch/poussieres.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"

namespace vantorel {

namespace {

// Finds sensor dust in the open photo and turns the marks the user keeps into heal spots.
// detecterPoussieres hands the base image to a background task, whose result comes back through
// recevoirPoussieres; clicks then flip entries, and appliquerPoussieres appends the kept ones to
// the settings. candidats_ and gardes_ are parallel lists and must change together. Photo
// generations, stamped at the start of a detection and on its result, keep marks found in one
// photo from being used on another. majEtatPoussieres brings the buttons and the text in line
// after each change of state.
QString textePoussieres(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// The default detector. It holds its own reference to the image, so the buffer outlives a change
// of photo during the run. A null image gives an empty list.
std::vector<engine::HealSpot> detectionMoteur(std::shared_ptr<ImageBuffer> base) {
    if (!base) return {};
    return engine::ops::correctifsPoussieres(engine::ops::detecterPoussieres(*base, nullptr));
}

// Null when the tool has no renderer or the renderer has no base image; callers test that one
// result for both.
std::shared_ptr<ImageBuffer> baseDe(const OutilCorrecteur& outil) {
    return outil.rendus() != nullptr ? outil.rendus()->base() : nullptr;
}

}  // namespace

PoussieresCorrecteur::PoussieresCorrecteur(OutilCorrecteur& outil) : QObject(&outil), outil_(outil) {}

PoussieresCorrecteur::~PoussieresCorrecteur() = default;

void PoussieresCorrecteur::construire(QWidget* parent, QVBoxLayout* layout) {
    auto* bloc = new QWidget(parent);
    auto* l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 0, 0, 0);
    // The buttons sit in a nested layout, which takes the outer spacing so that they line up with
    // the rest of the column.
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
    boutonDetecter_ = bouton(textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Détecter les poussières")), "poussieresDetecter",
                             textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cherche les taches de capteur dans le ciel et les aplats.")));
    boutonAppliquer_ = bouton(textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Appliquer la sélection")), "poussieresAppliquer",
                              textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ajoute une retouche par tache proposée, annulable d'un Ctrl+Z.")));
    connect(boutonDetecter_, &QPushButton::clicked, this, &PoussieresCorrecteur::detecterPoussieres);
    connect(boutonAppliquer_, &QPushButton::clicked, this, &PoussieresCorrecteur::appliquerPoussieres);
    layout->addWidget(bloc);
    libelleInfo_ = hintLabel(QString(), parent);
    libelleInfo_->setObjectName(QStringLiteral("poussieresInfo"));
    layout->addWidget(libelleInfo_);
    // Gives the new buttons their first enabled state and the line its text, which was created
    // empty.
    majEtatPoussieres();
}

// Also true for an empty list that belongs to the photo, so callers test for emptiness separately.
// Before a first result the stamp is kAucune, which stands for no photo.
bool PoussieresCorrecteur::candidatesDeLaPhoto() const { return generationResultats_ == outil_.session().photoGen(); }

void PoussieresCorrecteur::detecterPoussieres() {
    DevelopSession& session = outil_.session();
    std::shared_ptr<ImageBuffer> base = baseDe(outil_);
    // Tested before anything is cleared, so a click during a run leaves the state of that run
    // untouched.
    if (!session.photo() || !base || detection_.enCours()) return;
    // Remembered to recognise a late result: if the run starts at generation 7 and the photo is at
    // 8 when it ends, the result is dropped.
    generationDetection_ = session.photoGen();
    candidats_.clear();
    gardes_.clear();
    if (liens_.entrerCorrecteur)
        liens_.entrerCorrecteur();
    else
        outil_.entrer();
    emit outil_.repeindre();
    info_ = textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Recherche des poussières…"));
    // A local copy moves into the task, so the background work reads no member, and a detector set
    // during the run affects only the next one.
    DetecteurPoussieres detecteur = detecteur_ ? detecteur_ : DetecteurPoussieres(&detectionMoteur);
    using Trouvees = std::optional<std::vector<engine::HealSpot>>;
    detection_.lancer(
        [detecteur = std::move(detecteur), base = std::move(base)](const CancelToken&) mutable -> Trouvees {
            // A failure gives no value, which differs from an empty list: the first just resets
            // the line, the second tells the user that no dust was found.
            try {
                return detecteur(std::move(base));
            } catch (const std::exception&) {
                return std::nullopt;  // as no result: the button comes back
            }
        },
        [this](Trouvees trouvees) {
            const DevelopSession& s = outil_.session();
            if (!s.photo() || generationDetection_ != s.photoGen() || !trouvees) {
                // Removes the searching message, which would otherwise stay on screen; the section
                // then falls back to its standing description.
                if (!info_.isEmpty()) info_.clear();
                majEtatPoussieres();
                return;
            }
            recevoirPoussieres(*trouvees);
        });
    majEtatPoussieres();  // the button stays off while it runs
}

// The receiver's own rules, for a result of the open photo.
void PoussieresCorrecteur::recevoirPoussieres(const std::vector<engine::HealSpot>& candidats) {
    if (!outil_.session().photo()) return;
    candidats_ = candidats;
    // Keeps each radius within 0.001 to 0.25, so a mark found at 0.4 becomes a spot of 0.25.
    for (engine::HealSpot& s : candidats_) s.radius = std::clamp(s.radius, 0.001, 0.25);
    // Every candidate starts as kept, so a click is needed only to drop one.
    gardes_.assign(candidats_.size(), true);
    // The current generation is right here because the detection's callback has already refused
    // results from another photo.
    generationResultats_ = outil_.session().photoGen();
    const int n = int(candidats_.size());
    info_ =
        n > 0 ? textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "%1 %2. Cliquez sur les cercles pour choisir les corrections."))
                    .arg(compteEtNom(n, textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "poussière"))), accorderAdjectif(n, textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "proposée"))))
              : textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aucune poussière trouvée dans le ciel ni les aplats."));
    majEtatPoussieres();
    emit outil_.repeindre();
}

// Returns true only when a candidate was flipped, so the caller can use the click for something
// else otherwise. Where circles overlap, the first in list order takes the click.
bool PoussieresCorrecteur::basculerPoussiereAuPoint(const QPointF& p) {
    if (!candidatesDeLaPhoto() || (liens_.montreAvant && liens_.montreAvant()) || candidats_.empty()) return false;
    const RepereCorrecteur r = outil_.repere();
    if (r.rect.isEmpty() || !r.rect.contains(p.toPoint())) return false;
    for (size_t i = 0; i < candidats_.size(); ++i) {
        const engine::HealSpot& s = candidats_[i];
        QPointF c;
        double rayon = 0.0;
        // A candidate that cannot be placed on the picture shown has no circle to click, so it is
        // passed over.
        if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) continue;
        // The reach is at least 8 pixels: a circle of 3 pixels on screen still answers to a click
        // 7 pixels from its centre.
        if (std::hypot(p.x() - c.x(), p.y() - c.y()) <= std::max(rayon, 8.0)) {
            gardes_[i] = !gardes_[i];
            majEtatPoussieres();
            emit outil_.repeindre();
            return true;
        }
    }
    return false;
}

void PoussieresCorrecteur::appliquerPoussieres() {
    DevelopSession& session = outil_.session();
    if (!session.photo() || candidats_.empty() || !candidatesDeLaPhoto()) return;
    auto& spots = session.params().heals;
    // The old size is also the index of the first spot added. With 5 spots and 2 of 3 candidates
    // kept, the new ones get indices 5 and 6, k is 2 and spot 5 is selected.
    const int avant = int(spots.size());
    for (size_t i = 0; i < candidats_.size(); ++i)
        if (gardes_[i]) spots.push_back(candidats_[i]);
    const int k = int(spots.size()) - avant;
    // With nothing kept, the candidates stay in place so that the user can still pick some.
    if (k == 0) return;
    // Emptied once they are in the settings, so a second click cannot add the same spots again.
    candidats_.clear();
    gardes_.clear();
    // The selection is set before the list and controls are told to refresh, so they show the new
    // spot. The single commit further down makes all the additions one undo step.
    outil_.selectionner(avant);
    emit outil_.listeARecharger();
    emit outil_.controlesASynchroniser();
    if (liens_.reglagesEdites) liens_.reglagesEdites();
    session.commit(textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Poussières")));
    info_ = textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "%1 %2 au Correcteur, chacune modifiable."))
                .arg(compteEtNom(k, textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "retouche"))), accorderAdjectif(k, textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "ajoutée"))));
    majEtatPoussieres();
    emit outil_.repeindre();
}

// Shows info_ while it concerns the open photo or a detection runs, and the general description
// otherwise. After an apply the candidates are gone but the stamp still matches, so the count of
// added spots stays visible until the photo changes.
QString PoussieresCorrecteur::texteSectionPoussieres() const {
    const quint64 gen = outil_.session().photoGen();
    const bool resultats = !candidats_.empty() && generationResultats_ == gen;
    QString texte = info_;
    if (!resultats && !detection_.enCours() && generationResultats_ != gen && generationDetection_ != gen)
        texte.clear();
    if (texte.isEmpty())
        texte = textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ombres de poussière du capteur, cherchées dans le ciel et les aplats."));
    return texte;
}

// May run before construire, as each widget is tested for null. Candidates of another photo count
// as zero kept, which disables the apply button and takes the number off its label.
void PoussieresCorrecteur::majEtatPoussieres() {
    const bool enCours = detection_.enCours();
    const bool resultats = !candidats_.empty() && candidatesDeLaPhoto();
    const bool peutDetecter = outil_.session().photo() && baseDe(outil_) && !enCours;
    const int gardes = resultats ? int(std::count(gardes_.begin(), gardes_.end(), true)) : 0;
    if (boutonDetecter_ != nullptr) boutonDetecter_->setEnabled(peutDetecter);
    if (boutonAppliquer_ != nullptr) {
        boutonAppliquer_->setEnabled(!enCours && gardes >= 1);
        boutonAppliquer_->setText(gardes == 0 ? textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Appliquer la sélection"))
                                              : textePoussieres(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Appliquer la sélection (%1)")).arg(gardes));
    }
    if (libelleInfo_ != nullptr) libelleInfo_->setText(texteSectionPoussieres());
}

}  // namespace vantorel

#include "moc_poussieres_correcteur.cpp"
