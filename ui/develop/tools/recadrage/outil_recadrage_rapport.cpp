// The crop frame's ratio: the formats and the lock, their labels on the
// crop page, and the image sizes the ratios are measured in.

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QString texteRapport(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// The "Aspect" combo's formats: ratio (width over height) and the texts in
// landscape and portrait; index 0 is "Libre".
struct Format {
    double rapport;
    const char* paysage;
    const char* portrait;
};
// Both this table and kRapports are indexed by the page's format choice, so their order must stay
// the same. The square has one text for both orientations.
constexpr Format kFormats[5] = {
    {0.0, "", ""}, {1.5, "3:2", "2:3"}, {4.0 / 3.0, "4:3", "3:4"}, {16.0 / 9.0, "16:9", "9:16"}, {1.0, "1:1", "1:1"},
};

}  // namespace

// Gives the ratio to hold, as width over height, or 0 when nothing is held. A format holds even
// with the lock open: 3:2 gives 1.5 on a landscape crop and 0.667 on an upright one. The frozen
// ratio is returned as stored, without regard to orientation.
double OutilRecadrage::lockedCropRatio() const {
    const ControlesRecadrage& pg = page_;
    if (pg.choixRapport >= 1 && pg.choixRapport <= 4) {
        const double r = kFormats[pg.choixRapport].rapport;
        return cadrePortrait() ? 1.0 / r : r;
    }
    return pg.rapportVerrouille && pg.rapportFige > 0.0 ? pg.rapportFige : 0.0;
}

// Judges the crop in pixels, not the photo: a narrow crop of a landscape photo is portrait. The
// decoded base's size wins over the rendered image's, and 3 x 2 serves until either exists.
bool OutilRecadrage::cadrePortrait() const {
    QSize s(3, 2);
    if (const RenderScheduler* r = rendus(); r != nullptr) {
        if (!r->image().isNull()) s = r->image().size();
        if (r->base() && r->base()->width > 0 && r->base()->height > 0) {
            s = QSize(r->base()->width, r->base()->height);
            // The base is stored unturned, so an odd number of quarter turns swaps its sides.
            if (brouillon_.quarterTurns % 2 != 0) s.transpose();
        }
    }
    const Geometrie& g = brouillon_;
    const double haut = (g.cropBottom - g.cropTop) * s.height();
    // The comparison is strict, so a square crop counts as landscape.
    return haut > (g.cropRight - g.cropLeft) * s.width() && haut > 0.0;
}

void OutilRecadrage::majEtatVerrouRapport() {
    ControlesRecadrage& pg = page_;
    if (pg.boutonVerrou == nullptr) return;
    {
        // Setting the button from the state must not come back as a click on it, so its signals
        // are held for this one call.
        const QSignalBlocker bloque(pg.boutonVerrou);
        pg.boutonVerrou->setChecked(pg.rapportVerrouille);
    }
    if (pg.rapportVerrouille) {
        const double r = lockedCropRatio();
        pg.boutonVerrou->setToolTip(r > 0.0 ? texteRapport(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rapport figé%1: %2. Cliquez pour le libérer."))
                                                  .arg(theme::kNbsp, pg.boutonVerrou->locale().toString(r, 'f', 2))
                                            : texteRapport(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rapport figé. Cliquez pour le libérer.")));
        majRatioActuelLabel();
    } else {
        pg.boutonVerrou->setToolTip(texteRapport(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Fige les proportions du cadre quand vous tirez les poignées.")));
    }
}

// Shows the crop's present ratio and, when locked, the held one after a dot. If the crop has no
// height the first part is empty and the held ratio stands alone.
void OutilRecadrage::majRatioActuelLabel() {
    ControlesRecadrage& pg = page_;
    if (pg.infoRapport == nullptr) return;
    const QLocale locale = pg.infoRapport->locale();
    const QSize repere = tailleRepereRecadrage();
    const Geometrie& g = brouillon_;
    const double bas = (g.cropBottom - g.cropTop) * repere.height();
    const double actuel = bas > 0.0 ? (g.cropRight - g.cropLeft) * repere.width() / bas : 0.0;
    const QString premiere =
        actuel > 0.0 ? texteRapport(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rapport actuel%1: %2%1: 1")).arg(theme::kNbsp, locale.toString(actuel, 'f', 2))
                     : QString();
    if (!pg.rapportVerrouille) {
        pg.infoRapport->setText(premiere);
        return;
    }
    const double fige = lockedCropRatio();
    const QString seconde = fige > 0.0
                                ? texteRapport(QT_TRANSLATE_NOOP("vantorel::DevelopView", "rapport figé%1: %2")).arg(theme::kNbsp, locale.toString(fige, 'f', 2))
                                : texteRapport(QT_TRANSLATE_NOOP("vantorel::DevelopView", "rapport figé"));
    pg.infoRapport->setText(premiere.isEmpty() ? seconde : premiere + QStringLiteral(" · ") + seconde);
}

// Entries 0 and 4 read the same in both orientations, so only 1 to 3 are rewritten, and only where
// the text differs. The loop also stops at the end of a shorter list.
void OutilRecadrage::majLibellesFormat() {
    QComboBox* combo = page_.comboRapport;
    if (combo == nullptr) return;
    const bool portrait = cadrePortrait();
    for (int i = 1; i <= 3 && i < combo->count(); ++i) {
        const QString texte = QLatin1String(portrait ? kFormats[i].portrait : kFormats[i].paysage);
        if (combo->itemText(i) != texte) combo->setItemText(i, texte);
    }
}

// Each later source replaces the one before: 3 x 2, the photo's record, the rendered image, then
// the decoded base. The record and the base are turned with the draft; the rendered image is taken
// as it stands.
QSizeF OutilRecadrage::tailleOrienteeCadre() const {
    QSizeF s(3, 2);
    const bool impair = (brouillon_.quarterTurns & 1) != 0;
    // The record's size stands in until the base image is decoded.
    if (session().photo() && session().photo()->width > 0 && session().photo()->height > 0) {
        s = QSizeF(session().photo()->width, session().photo()->height);
        if (impair) s.transpose();
    }
    const RenderScheduler* r = rendus();
    if (r == nullptr) return s;
    if (!r->image().isNull()) s = r->image().size();
    if (const auto& base = r->base(); base && base->width > 0 && base->height > 0) {
        s = QSizeF(base->width, base->height);
        if (impair) s.transpose();
    }
    return s;
}

// Prefers the displayed image's size when its proportions agree with the oriented size, so that
// ratios are measured in the pixels on screen; otherwise the oriented size is rounded to whole
// pixels.
QSize OutilRecadrage::tailleRepereRecadrage() const {
    const QSizeF t = tailleOrienteeCadre();
    const QSize affichee = rendus() == nullptr || rendus()->image().isNull() ? QSize() : rendus()->image().size();
    if (!(t.width() > 0.0) || !(t.height() > 0.0)) return affichee.isValid() ? affichee : QSize(3, 2);
    if (affichee.isValid() && !affichee.isEmpty()) {
        const double dw = affichee.width(), dh = affichee.height();
        // The tolerance is about a pixel and a half on the shorter side, to absorb rounding. For
        // 1500 x 1000 it is 0.00225: a 6000 x 4001 base differs by 0.0004 and passes, while a base
        // just turned to 4000 x 6000 does not.
        if (std::abs(t.width() / t.height() - dw / dh) <= (dw / dh) * 1.5 / std::min(dw, dh)) return affichee;
    }
    // Neither side may round down to 0, as callers divide by them.
    return {std::max(int(std::lround(t.width())), 1), std::max(int(std::lround(t.height())), 1)};
}

}  // namespace vantorel
