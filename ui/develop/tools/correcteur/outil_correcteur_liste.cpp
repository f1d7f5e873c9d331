// The heal page's list of the photo's spots with their thumbnails, the
// state of its controls for the selected spot, the page's tool as chosen and
// remembered, and another variant of a resynthesis spot.

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// The values of "correcteur/outil" by the page's tool.
constexpr const char* kClesOutils[4] = {"corriger", "cloner", "resynthese", "generer"};

// Free functions have no tr() of their own, so the context is spelled out; it has to match the one
// given to QT_TRANSLATE_NOOP at the call sites, or the lookup falls back to the source text.
QString texteListe(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// A stroke is located by its middle point (index 2 of 5) and not by cx, cy: addHealStroke stores
// the mean of the points there, which can lie off a curved stroke.
QPointF positionRetouche(const engine::HealSpot& s) {
    if (!s.stroke.empty()) {
        const engine::HealStrokePoint& m = s.stroke[s.stroke.size() / 2];
        return {m.x, m.y};
    }
    return {s.cx, s.cy};
}

// Takes the spot's mode, which is numbered differently from the page's tool: mode 0 is tool 1,
// mode 1 is tool 0, and 2 is the same in both. Any other mode reads as "Corriger".
QString nomModeRetouche(int mode) {
    if (mode == 0) return QObject::tr("Cloner");
    if (mode == 2) return QObject::tr("Resynthèse");
    return QObject::tr("Corriger");
}

}  // namespace

// The size is cast to int so that a selection of -1 compares as negative; an unsigned comparison
// would turn it into a huge index.
bool OutilCorrecteur::healSelValid() const {
    return selection_ >= 0 && selection_ < int(session().params().heals.size());
}

// The index must be valid, as it is not checked here. Percent signs go in as arguments so that
// none in the pattern can be taken for a place marker. A spot at x 0.25 with radius 0.05 shows 25
// and a diameter of 10.0 (with the locale's decimal separator).
QString OutilCorrecteur::texteRetoucheListe(int index) const {
    const engine::HealSpot& s = session().params().heals[size_t(index)];
    const QPointF q = positionRetouche(s);
    return texteListe(QT_TRANSLATE_NOOP("vantorel::DevelopView", "%1 · %2 · à %3, %4 %5 · Ø %6 %7"))
        .arg(index + 1)
        .arg(nomModeRetouche(s.mode))
        .arg(qRound(q.x() * 100))
        .arg(qRound(q.y() * 100))
        .arg(QStringLiteral("%"))
        .arg(QLocale().toString(s.radius * 2 * 100, 'f', 1))
        .arg(QStringLiteral("%"));
}

QRect OutilCorrecteur::carreVignetteRetouche(int index, const QSize& image) const {
    const engine::HealSpot& s = session().params().heals[size_t(index)];
    const int w = image.width(), h = image.height();
    // The side is one and a half diameters, so some surroundings show around the spot. With radius
    // 0.05 in a 1000 x 600 image it is 150 pixels for a spot 100 wide.
    const int cote = std::clamp(int(std::lround(s.radius * w * 3)), 12, std::max(1, std::min(w, h)));
    const QPointF q = positionRetouche(s);
    const int cx = std::clamp(int(std::lround(q.x() * w)), 0, w - 1);
    const int cy = std::clamp(int(std::lround(q.y() * h)), 0, h - 1);
    const int cote2 = std::min(cote, std::min(w, h));
    // Near a border the square slides inward instead of shrinking: with a side of 150 and cx at
    // 20, the left edge would be -55 and becomes 0, so the spot is then off centre in its
    // thumbnail.
    const int x = std::clamp(cx - cote2 / 2, 0, w - cote2);
    const int y = std::clamp(cy - cote2 / 2, 0, h - cote2);
    return {x, y, cote2, cote2};
}

void OutilCorrecteur::reloadHealList() {
    // The list of spots may have become shorter since the selection was made; an index past the
    // end becomes "none" before anything reads it.
    if (selection_ >= int(session().params().heals.size())) selection_ = -1;
    QListWidget* liste = page_.listeRetouches;
    if (liste == nullptr) return;
    // While the flag is set, the list's currentRowChanged handler returns at once. Without it,
    // clear() could report row -1 and drop the selection. The former value is kept and put back,
    // so a call made during another synchronisation does not end that one early.
    const bool avant = std::exchange(synchronisation_, true);
    liste->clear();
    liste->setIconSize(QSize(28, 28));
    // Without a renderer or a rendered image the rows are still built, only without icons.
    const QImage image = rendus() != nullptr ? rendus()->image() : QImage();
    const auto& spots = session().params().heals;
    // Row i stands for spot i; the click handler uses the row directly as the selection, so rows
    // must be neither sorted nor skipped.
    for (int i = 0; i < int(spots.size()); ++i) {
        auto* item = new QListWidgetItem(texteRetoucheListe(i), liste);
        item->setToolTip(
            texteListe("La position est en %1 de l'image, le diamètre en %1 de sa largeur. Un clic sélectionne "
                       "la retouche.")
                .arg(QStringLiteral("%")));
        if (!image.isNull())
            item->setIcon(
                QIcon(QPixmap::fromImage(image.copy(carreVignetteRetouche(i, image.size()))
                                             .scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    }
    if (healSelValid()) liste->setCurrentRow(selection_);
    synchronisation_ = avant;
}

// Brings the controls in line with selection_ and the spot's values, never the other way round.
// Each control is tested for null, so this may run before the page is built.
void OutilCorrecteur::syncHealControls() {
    ControlesCorrecteur& p = page_;
    const bool avant = std::exchange(synchronisation_, true);
    const bool v = healSelValid();
    const auto& spots = session().params().heals;
    // Null without a valid selection; every later use of spot is guarded by v.
    const engine::HealSpot* spot = v ? &spots[size_t(selection_)] : nullptr;
    if (p.indiceCorrecteur != nullptr) p.indiceCorrecteur->setVisible(!v);
    if (p.supprimerRetouche != nullptr) p.supprimerRetouche->setEnabled(v);
    for (SliderRow* r : {p.tailleRetouche, p.contourRetouche, p.opaciteRetouche})
        if (r != nullptr) r->setEnabled(v);
    // The two source buttons exclude each other: a resynthesis spot borrows from no source and
    // gets "another variant" instead. With nothing selected, the source button stays visible but
    // disabled.
    const bool synthese = v && spot->mode == 2;
    if (p.actualiserSource != nullptr) {
        p.actualiserSource->setVisible(!synthese);
        p.actualiserSource->setEnabled(v && !synthese);
    }
    if (p.autreProposition != nullptr) {
        p.autreProposition->setVisible(synthese);
        p.autreProposition->setEnabled(synthese);
    }
    if (p.moderniserRetouches != nullptr) {
        // Counts the spots that modernizeHeals would raise to render 2, over the whole photo and
        // whatever the selection.
        const int n =
            int(std::count_if(spots.begin(), spots.end(), [](const engine::HealSpot& s) { return s.render < 2; }));
        const QString aJour = texteListe(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Toutes les retouches sont déjà dans le rendu amélioré."));
        p.moderniserRetouches->setEnabled(!spots.empty() && n > 0);
        p.moderniserRetouches->setToolTip(
            spots.empty() || n == 0
                ? aJour
                : texteListe(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Repasse %1 de cette photo dans le rendu amélioré, annulable en une fois."))
                      .arg(compteEtNom(n, texteListe(QT_TRANSLATE_NOOP("vantorel::DevelopView", "retouche")))));
    }
    if (v) {
        // Inverse of modeOutilCorrecteur: mode 0 gives tool 1, mode 2 gives 2, the rest 0. It has
        // to be set before majOutilsCorrecteur, which reads it to check the button.
        p.outilRetouche = spot->mode == 0 ? 1 : spot->mode == 2 ? 2 : 0;
        majOutilsCorrecteur();
        // The flag matters most here: the sliders' valueChanged handler writes all three values to
        // the spot, so reacting to the first setValue would overwrite feather and opacity with
        // those of the spot shown before. Radius and feather are fractions shown as percentages;
        // opacity is already stored from 0 to 100.
        if (p.tailleRetouche != nullptr) p.tailleRetouche->setValue(spot->radius * 100);
        if (p.contourRetouche != nullptr) p.contourRetouche->setValue(spot->feather * 100);
        if (p.opaciteRetouche != nullptr) p.opaciteRetouche->setValue(spot->opacity);
    }
    const int ligne = v ? selection_ : -1;
    if (p.listeRetouches != nullptr && p.listeRetouches->currentRow() != ligne) p.listeRetouches->setCurrentRow(ligne);
    synchronisation_ = avant;
}

void OutilCorrecteur::majOutilsCorrecteur() {
    ControlesCorrecteur& p = page_;
    if (p.contenuRetouche == nullptr) return;
    const bool remplissage = operations_.remplissageActif && operations_.remplissageActif();
    // The generative page shows while a fill is active, or when the heal tool is off and tool 3
    // was the last one remembered.
    const bool generatif = remplissage || (!actif_ && p.outilCorrecteur == 3);
    const int outil = generatif ? 3 : std::clamp(p.outilRetouche, 0, 2);
    p.boutonsCorrecteur[size_t(outil)]->setChecked(true);
    p.contenuRetouche->setVisible(!generatif);
    p.contenuGeneratif->setVisible(generatif);
    // The choice is saved only while the mode it belongs to is active, so merely displaying the
    // page does not change the preference. With tool 3 remembered and both modes off, the
    // generative page shows and nothing is written.
    const bool modeActif = generatif ? remplissage : actif_;
    if (modeActif && outil != p.outilCorrecteur) {
        p.outilCorrecteur = outil;
        QSettings().setValue(QStringLiteral("correcteur/outil"), QLatin1String(kClesOutils[outil]));
    }
}

void OutilCorrecteur::reprendreOutilCorrecteur() {
    ControlesCorrecteur& pg = page_;
    const QString cle = QSettings().value(QStringLiteral("correcteur/outil")).toString();
    // Tool 3 is also the fallback for a missing or unknown setting. In that case outilRetouche
    // keeps its value, since it only covers tools 0 to 2.
    pg.outilCorrecteur = 3;
    for (int id = 0; id < 3; ++id)
        if (cle == QLatin1String(kClesOutils[id])) pg.outilCorrecteur = id;
    if (pg.outilCorrecteur < 3) pg.outilRetouche = pg.outilCorrecteur;
}

void OutilCorrecteur::autreProposition() {
    const int sel = selection_;
    if (sel < 0 || sel >= int(session().params().heals.size())) return;
    engine::HealSpot& spot = session().params().heals[size_t(sel)];
    if (spot.mode != 2) return;
    // Only the seed changes; place, size and the other settings stay. The change precedes the
    // render request and the commit, so both see the new seed.
    spot.seed += 1;
    emit renduDemande();
    emit apercuGesteDemande();
    session().commit(texteListe(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correcteur")));
    emit repeindre();
}

}  // namespace vantorel
