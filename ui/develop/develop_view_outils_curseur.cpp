// Cursor tools and pickers of the develop view: which tool owns the pointer,
// arming and disarming the four pickers and the targeted-adjustment tools,
// the colour sample under an armed picker.

#include "ui/develop/develop_view.h"

#include <QAbstractButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/develop/tools/outil_selections_ia.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

// Checks a button without echoing its toggle back into the view.
void suivreBouton(QAbstractButton* bouton, bool coche) {
    if (bouton == nullptr || bouton->isChecked() == coche) return;
    const QSignalBlocker bloque(bouton);
    bouton->setChecked(coche);
}

}  // namespace

void DevelopView::curseurRepos() { setCursor(zoomeAuDelaAjuste() ? Qt::OpenHandCursor : Qt::ArrowCursor); }

bool DevelopView::pipetteArmee() const {
    if (modeRecadrage_ || masques_->modeActif() || modeCorrecteurActif_) return false;
    return pipetteBlancsArmee_ || pipetteCibleeArmee_ || pipetteHarmonisationArmee_ || pipetteNegatifArmee_ ||
           outilCible_ == 2;
}

QString DevelopView::cursorTool() const {
    if (pipetteBlancsArmee_ || pipetteCibleeArmee_ || pipetteHarmonisationArmee_ || pipetteNegatifArmee_ ||
        outilCible_ == 2)
        return QStringLiteral("pipette");
    if (modeRecadrage_) return QStringLiteral("crop");
    if (modeCorrecteurActif_) return QStringLiteral("heal");
    if (remplissage_->actif()) return QStringLiteral("genfill");
    if (toile_.outilMain()) return QStringLiteral("hand");
    return QStringLiteral("select");
}

void DevelopView::announceCursorTool() { emit cursorToolChanged(cursorTool()); }

void DevelopView::setCursorTool(const QString& id) {
    if (id == QLatin1String("hand")) {
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (modeCorrecteurActif_) leaveHealMode();
        if (remplissage_->actif()) leaveGenFillMode();
        if (masques_->modeActif()) leaveMaskMode();
        toile_.poserOutilMain(true);
        setCursor(Qt::OpenHandCursor);
        announceCursorTool();
        update();
        return;
    }
    toile_.poserOutilMain(false);
    if (id == QLatin1String("crop")) {
        if (!modeRecadrage_) enterCropMode();
        announceCursorTool();
    } else if (id == QLatin1String("heal")) {
        if (!modeCorrecteurActif_) {
            if (remplissage_->actif())
                enterHealMode();
            else
                ouvrirCorrecteur();
        }
        announceCursorTool();
    } else if (id == QLatin1String("pipette")) {
        if (pipetteBlancsArmee_ || pipetteCibleeArmee_ || pipetteHarmonisationArmee_ || pipetteNegatifArmee_ ||
            outilCible_ == 2) {
            desarmerToutesPipettes();
            curseurRepos();
            announceCursorTool();
        } else {
            armPipette(dernierePipette_);
        }
    } else {
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (modeCorrecteurActif_) leaveHealMode();
        if (remplissage_->actif()) leaveGenFillMode();
        curseurRepos();
        announceCursorTool();
    }
    update();
}

void DevelopView::armPipette(const QString& kind) {
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    desarmerToutesPipettes();
    dernierePipette_ = kind;
    if (kind == QLatin1String("harmonisation"))
        toggleNormalizePicker();
    else if (kind == QLatin1String("negatif"))
        toggleNegativePicker();
    else if (kind == QLatin1String("tsl"))
        armTargetTool(2);
    else
        toggleWbPicker();
    announceCursorTool();
    update();
}

void DevelopView::desarmerToutesPipettes() {
    if (pipetteBlancsArmee_) toggleWbPicker();
    if (pipetteCibleeArmee_) toggleTargetedPicker();
    if (pipetteHarmonisationArmee_) toggleNormalizePicker();
    if (pipetteNegatifArmee_) toggleNegativePicker();
    if (outilCible_ != 0) armTargetTool(outilCible_);
    annulerPointageMasque();
    desarmerSegDesignation();
}

void DevelopView::toggleWbPicker() {
    pipetteBlancsArmee_ = !pipetteBlancsArmee_;
    if (pipetteBlancsArmee_) {
        leaveCropMode(true);
        if (masques_->modeActif()) leaveMaskMode();
        if (modeCorrecteurActif_) leaveHealMode();
        desarmerSegDesignation();
        setCursor(Qt::CrossCursor);
    } else {
        curseurRepos();
    }
    suivreBouton(boutonPipetteBlancs_, pipetteBlancsArmee_);
    if (!pipetteArmee()) masquerLoupeImage();
    announceCursorTool();
    update();
}

// The targeted, normalise and negative pickers share one rule: arming one
// disarms the other pickers, the target tool and segmentation designation.
static void basculerPipette(DevelopView* vue, bool& drapeau, QAbstractButton* bouton,
                            const std::function<void()>& desarmerAutres) {
    drapeau = !drapeau;
    if (drapeau) {
        desarmerAutres();
        vue->setCursor(Qt::CrossCursor);
    } else {
        vue->setCursor(Qt::ArrowCursor);
    }
    suivreBouton(bouton, drapeau);
}

void DevelopView::toggleTargetedPicker() {
    basculerPipette(this, pipetteCibleeArmee_, boutonPipetteCiblee_, [this] {
        if (pipetteBlancsArmee_) toggleWbPicker();
        if (pipetteHarmonisationArmee_) toggleNormalizePicker();
        if (pipetteNegatifArmee_) toggleNegativePicker();
        if (outilCible_ != 0) armTargetTool(outilCible_);
        desarmerSegDesignation();
    });
    if (pipetteCibleeArmee_) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) masquerLoupeImage();
    update();
}

void DevelopView::toggleNormalizePicker() {
    basculerPipette(this, pipetteHarmonisationArmee_, boutonPipetteHarmonisation_, [this] {
        if (pipetteBlancsArmee_) toggleWbPicker();
        if (pipetteCibleeArmee_) toggleTargetedPicker();
        if (pipetteNegatifArmee_) toggleNegativePicker();
        if (outilCible_ != 0) armTargetTool(outilCible_);
        desarmerSegDesignation();
    });
    if (pipetteHarmonisationArmee_) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) masquerLoupeImage();
    update();
}

void DevelopView::toggleNegativePicker() {
    basculerPipette(this, pipetteNegatifArmee_, boutonPipetteNegatif_, [this] {
        if (pipetteBlancsArmee_) toggleWbPicker();
        if (pipetteCibleeArmee_) toggleTargetedPicker();
        if (pipetteHarmonisationArmee_) toggleNormalizePicker();
        if (outilCible_ != 0) armTargetTool(outilCible_);
        desarmerSegDesignation();
    });
    if (pipetteNegatifArmee_) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) masquerLoupeImage();
    update();
}

void DevelopView::armTargetTool(TargetTool t) {
    outilCible_ = (t == outilCible_) ? 0 : t;
    outilCibleGlisse_ = false;
    if (outilCible_ != 0) {
        if (pipetteBlancsArmee_) toggleWbPicker();
        desarmerSegDesignation();
    }
    suivreBouton(boutonOutilCourbe_, outilCible_ == 1);
    suivreBouton(boutonOutilTsl_, outilCible_ == 2);
    setCursor(outilCible_ != 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

// Whether something other than a picker keeps a cursor of its own.
bool DevelopView::outilsArmesSansPipette() const {
    return modeRecadrage_ || modeCorrecteurActif_ || selectionsIA_->designationArmee() ||
           selectionsIA_->designationDetourage();
}

void DevelopView::annulerPointageMasque() { masques_->annulerPointage(); }
void DevelopView::desarmerSegDesignation() { selectionsIA_->desarmerDesignation(); }
void DevelopView::leaveMaskMode() { masques_->quitterMode(); }

void DevelopView::enterAnnotMode() {
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    if (!photo_) return;
    leaveCropMode(true);
    if (modeCorrecteurActif_) leaveHealMode();
    if (masques_->modeActif()) leaveMaskMode();
    if (pipetteBlancsArmee_) toggleWbPicker();
    desarmerSegDesignation();
    modeAnnotationActif_ = true;
    annotationEnTrace_ = false;
    traitAnnotationEnCours_.clear();
    selectToolUi(QStringLiteral("export"));
    if (auto* section = findChild<CollapsibleSection*>(QStringLiteral("section-annotations"));
        section != nullptr && !section->isExpanded())
        section->setExpanded(true);
    syncAnnotToolButtons();
    setCursor(Qt::CrossCursor);
    update();
}

void DevelopView::poserModesPourTest(bool masque, bool correcteur, bool annotation) {
    masques_->poserModeActif(masque);
    modeCorrecteurActif_ = correcteur;
    modeAnnotationActif_ = annotation;
}

void DevelopView::masquerLoupeImage() {
    loupeVisible_ = false;
    pixelLoupe_ = QPoint(-1, -1);
}

void DevelopView::majLoupeImage(const QPointF& p) {
    const bool arme = pipetteBlancsArmee_ || pipetteCibleeArmee_ || pipetteHarmonisationArmee_ ||
                      pipetteNegatifArmee_ || outilCible_ == 2;
    if (modeRecadrage_ || masques_->modeActif() || modeCorrecteurActif_ || !arme || !photo_ || image_.isNull() ||
        !imageZone().contains(p.toPoint())) {
        masquerLoupeImage();
        return;
    }
    const std::array<double, 4> a = imagePointAtDev(p);
    if (!(a[0] >= 0.0 && a[0] <= 1.0 && a[1] >= 0.0 && a[1] <= 1.0)) {
        masquerLoupeImage();
        return;
    }
    const int w = image_.width();
    const int h = image_.height();
    const int px = std::clamp(int(std::floor(a[0] * w)), 0, w - 1);
    const int py = std::clamp(int(std::floor(a[1] * h)), 0, h - 1);
    // Mean of the 5 x 5 neighbourhood the picker will take.
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = std::max(0, py - 2); y <= std::min(h - 1, py + 2); ++y)
        for (int x = std::max(0, px - 2); x <= std::min(w - 1, px + 2); ++x) {
            const QRgb c = image_.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    pixelLoupe_ = QPoint(px, py);
    couleurLoupe_ = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    loupeVisible_ = true;
}

}  // namespace vantorel
