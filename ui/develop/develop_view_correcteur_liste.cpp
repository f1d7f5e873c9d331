// The heal page's list of the photo's spots with their thumbnails, and the
// state of its controls for the selected spot.

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// Fills the heal page's list and sets the page's controls from the spots in the session
// parameters. reloadHealList() rebuilds the rows; their text and thumbnail square share one anchor
// per spot, the middle point of a painted stroke or else the circle's centre, as fractions of the
// image. syncHealControls() mirrors the selected spot in the buttons and sliders. Both raise
// synchronisationControles_ while they write to the widgets, and both take the selection as absent
// unless healSelValid() confirms it against the current spots.
QPointF positionRetouche(const engine::HealSpot& s) {
    if (!s.stroke.empty()) {
        const engine::HealStrokePoint& m = s.stroke[s.stroke.size() / 2];
        return {m.x, m.y};
    }
    return {s.cx, s.cy};
}

QString nomModeRetouche(int mode) {
    if (mode == 0) return QObject::tr("Cloner");
    if (mode == 2) return QObject::tr("Resynthèse");
    return QObject::tr("Corriger");
}

}  // namespace

// The selection is an index kept by the tool, apart from the spots, so it is checked against the
// current count before it is used; a negative value means no spot.
bool DevelopView::healSelValid() const {
    const int sel = correcteur_->selection();
    return sel >= 0 && sel < int(session_.params().heals.size());
}

int DevelopView::outilCorrecteurPourTest() const {
    // Runs before the buttons are read, so this const query can change the view. The result is the
    // first checked button, or -1 when none is.
    const_cast<DevelopView*>(this)->terminerPagesOutils();
    const auto& boutons = correcteur_->page().boutonsCorrecteur;
    for (int i = 0; i < 4; ++i)
        if (boutons[size_t(i)] != nullptr && boutons[size_t(i)]->isChecked()) return i;
    return -1;
}

// The index must be in range, as nothing is checked here. The row number is the index plus one,
// and the diameter is twice the radius in percent: a radius of 0.0125 reads 2.5.
QString DevelopView::texteRetoucheListe(int index) const {
    const engine::HealSpot& s = session_.params().heals[size_t(index)];
    const QPointF q = positionRetouche(s);
    return tr("%1 · %2 · à %3, %4 %5 · Ø %6 %7")
        .arg(index + 1)
        .arg(nomModeRetouche(s.mode))
        .arg(qRound(q.x() * 100))
        .arg(qRound(q.y() * 100))
        .arg(QStringLiteral("%"))
        .arg(QLocale().toString(s.radius * 2 * 100, 'f', 1))
        .arg(QStringLiteral("%"));
}

// The square is three radii wide, measured on the image width, and is pushed back inside at the
// borders. On a 1500 x 1000 image, a radius of 0.02 gives 90 pixels; a spot at 0.01, 0.5 has its
// centre at 15, 500, so x would be -30 and becomes 0, while y is 455.
QRect DevelopView::carreVignetteRetouche(int index, const QSize& image) const {
    const engine::HealSpot& s = session_.params().heals[size_t(index)];
    const int w = image.width(), h = image.height();
    const int cote = std::clamp(int(std::lround(s.radius * w * 3)), 12, std::max(1, std::min(w, h)));
    const QPointF q = positionRetouche(s);
    const int cx = std::clamp(int(std::lround(q.x() * w)), 0, w - 1);
    const int cy = std::clamp(int(std::lround(q.y() * h)), 0, h - 1);
    // A side no longer than the short edge keeps the upper bounds of the next two clamps from
    // going below zero.
    const int cote2 = std::min(cote, std::min(w, h));
    const int x = std::clamp(cx - cote2 / 2, 0, w - cote2);
    const int y = std::clamp(cy - cote2 / 2, 0, h - cote2);
    return {x, y, cote2, cote2};
}

void DevelopView::reloadHealList() {
    correcteur_->reloadHealList();
    QListWidget* liste = correcteur_->page().listeRetouches;
    if (liste == nullptr) return;
    // The former value is kept and put back at the end, so a call made while the flag is already
    // up does not lower it too early.
    const bool avant = std::exchange(synchronisationControles_, true);
    liste->clear();
    liste->setIconSize(QSize(28, 28));
    const QImage& image = rendus_->image();
    const auto& spots = session_.params().heals;
    for (int i = 0; i < int(spots.size()); ++i) {
        auto* item = new QListWidgetItem(texteRetoucheListe(i), liste);
        item->setToolTip(tr("La position est en %1 de l'image, le diamètre en %1 de sa largeur. Un clic sélectionne "
                            "la retouche.")
                             .arg(QStringLiteral("%")));
        // Before the first render the rows carry text alone.
        if (!image.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(image.copy(carreVignetteRetouche(i, image.size()))
                                                       .scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    }
    if (healSelValid()) liste->setCurrentRow(correcteur_->selection());
    synchronisationControles_ = avant;
}

void DevelopView::syncHealControls() {
    correcteur_->syncHealControls();
    ControlesCorrecteur& p = correcteur_->page();
    const bool avant = std::exchange(synchronisationControles_, true);
    const bool v = healSelValid();
    const auto& spots = session_.params().heals;
    // Points into the session's vector, so it holds only as long as no spot is added or removed.
    const engine::HealSpot* spot = v ? &spots[size_t(correcteur_->selection())] : nullptr;
    if (p.indiceCorrecteur != nullptr) p.indiceCorrecteur->setVisible(!v);
    if (p.supprimerRetouche != nullptr) p.supprimerRetouche->setEnabled(v);
    for (SliderRow* r : {p.tailleRetouche, p.contourRetouche, p.opaciteRetouche})
        if (r != nullptr) r->setEnabled(v);
    // Testing v first keeps the null spot from being read. With no selection, the source button
    // stays visible but disabled and the other-proposal button is hidden.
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
        // Counts the spots with a render value below 2: with values 1, 2, 1 the button is enabled
        // and its tooltip speaks of 2 spots.
        const int n = int(std::count_if(spots.begin(), spots.end(), [](const engine::HealSpot& s) { return s.render < 2; }));
        const QString aJour = tr("Toutes les retouches sont déjà dans le rendu amélioré.");
        p.moderniserRetouches->setEnabled(!spots.empty() && n > 0);
        p.moderniserRetouches->setToolTip(
            spots.empty() || n == 0
                ? aJour
                : tr("Repasse %1 de cette photo dans le rendu amélioré, annulable en une fois.")
                      .arg(compteEtNom(n, tr("retouche"))));
    }
    if (v) {
        // The button order differs from the mode numbers: mode 0 is button 1, mode 2 is button 2,
        // and any other mode is button 0. The field is set before majOutilsCorrecteur() is called.
        p.outilRetouche = spot->mode == 0 ? 1 : spot->mode == 2 ? 2 : 0;
        majOutilsCorrecteur();
        // Radius and feather are fractions shown in percent, so 0.03 shows as 3; the opacity is
        // passed as it is. Without a selection the sliders keep their last values.
        if (p.tailleRetouche != nullptr) p.tailleRetouche->setValue(spot->radius * 100);
        if (p.contourRetouche != nullptr) p.contourRetouche->setValue(spot->feather * 100);
        if (p.opaciteRetouche != nullptr) p.opaciteRetouche->setValue(spot->opacity);
    }
    const int ligne = v ? correcteur_->selection() : -1;
    if (p.listeRetouches != nullptr && p.listeRetouches->currentRow() != ligne) p.listeRetouches->setCurrentRow(ligne);
    synchronisationControles_ = avant;
}

}  // namespace vantorel
