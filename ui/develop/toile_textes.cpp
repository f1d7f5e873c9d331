/*
 * Builds the canvas's texts from plain values and state structs, then fits two of them into the
 * status bar. texteEtape extends the label of libelleEtape with size and time; aideCanevas returns
 * the first hint whose condition holds, so its test order is a priority; badgeText appends
 * fragments, so its order is the reading order. disposerBarreStatut receives finished strings and
 * shortens them to measured widths. The functions keep no state between calls, but numbers and
 * translations follow the application's current locale and translators, except where French is
 * fixed.
 */
#include "ui/develop/toile_textes.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vantorel::toile {

namespace {

// Keeps a number and its unit from being split at a line break.
const QString kNbspToile = QStringLiteral("\u00a0");
// Joins fragments that are not translated here. The translated ones carry their own separator
// inside the source text, so changing it there changes the key looked up in the translations.
const QString kSep = QStringLiteral("  \u00b7  ");

// Texts translated in the develop view's context.
struct TexteVue {
    // Gives tr() the same context as the literal passed to QCoreApplication::translate elsewhere;
    // the two spellings must stay equal or lookups miss their entries.
    Q_DECLARE_TR_FUNCTIONS(vantorel::DevelopView)
};

} // namespace

QString libelleEtape(int etape) {
    switch (etape) {
    case EtapeOuverture: return QCoreApplication::translate("vantorel::DevelopView", "ouverture du fichier");
    case EtapeNuage: return QCoreApplication::translate("vantorel::DevelopView", "téléchargement depuis le cloud");
    case EtapeDecodage: return QCoreApplication::translate("vantorel::DevelopView", "décodage");
    case EtapeApercu: return QCoreApplication::translate("vantorel::DevelopView", "calcul de l'aperçu");
    case EtapeAffinage: return QCoreApplication::translate("vantorel::DevelopView", "affinage");
    case EtapeDecodagePlein: return QCoreApplication::translate("vantorel::DevelopView", "décodage 1:1");
    case EtapeAffinagePlein: return QCoreApplication::translate("vantorel::DevelopView", "affinage 1:1");
    case EtapeDecodageImpossible:
        return QCoreApplication::translate("vantorel::DevelopView", "Impossible de décoder cette photo");
    case EtapePleinImpossible: return QCoreApplication::translate("vantorel::DevelopView", "Décodage 1:1 impossible");
    case EtapeTelechargementArrete: return QCoreApplication::translate("vantorel::DevelopView", "téléchargement arrêté");
    case EtapeRenduImpossible: return QCoreApplication::translate("vantorel::DevelopView", "Rendu impossible");
    default: return QString();
    }
}

QString megaOctets(std::int64_t octets) {
    return QLocale().toString(double(octets) / 1000000.0, 'f', 1) + kNbspToile +
           QCoreApplication::translate("vantorel::DevelopView", "Mo");
}

QString texteEtape(int etape, std::int64_t octetsNuage, std::int64_t msEcoulees) {
    QString t = libelleEtape(etape);
    // Final stages keep the bare label, with no size, ellipsis or time.
    if (!etapeEnCours(etape)) return t;
    if (etape == EtapeNuage && octetsNuage > 0) t += QStringLiteral(" (") + megaOctets(octetsNuage) + QLatin1Char(')');
    t += QStringLiteral("…");
    // Integer division drops the fraction: 2999 ms reads 2 s. Stage 2 with 12 340 000 bytes and
    // that time gives, in a French locale, "téléchargement depuis le cloud (12,3 Mo)… 2 s".
    if (msEcoulees > 999) t += QLatin1Char(' ') + QString::number(msEcoulees / 1000) + kNbspToile + QLatin1Char('s');
    return t;
}

QString texteInstallation(const QString& libelle, std::int64_t recus, std::int64_t total) {
    // Only a null label is replaced; an empty but non-null one is kept as it is.
    const QString nom = libelle.isNull() ? QCoreApplication::translate("vantorel::DevelopView", "Téléchargement") : libelle;
    const QLocale fr(QLocale::French);
    const auto mo = [&](std::int64_t n) {
        return fr.toString(double(n) / 1000000.0, 'f', 1) + kNbspToile +
               QCoreApplication::translate("vantorel::DevelopView", "Mo");
    };
    // Without a known total the text falls back to the amount received, and before the first byte
    // to the name alone. The several-argument arg() replaces all markers in one pass, so a "%1"
    // inside the label is not expanded again.
    if (total >= 1)
        return QCoreApplication::translate("vantorel::DevelopView", "%1%2: %3 sur %4")
            .arg(nom, kNbspToile, mo(recus), mo(total));
    if (recus >= 1)
        return QCoreApplication::translate("vantorel::DevelopView", "%1%2: %3 reçus").arg(nom, kNbspToile, mo(recus));
    return QCoreApplication::translate("vantorel::DevelopView", "%1…").arg(nom);
}

QString aideCanevas(const EtatAide& e, int* rang) {
    // Sets the rank together with the text, so that the two cannot disagree; the numbers follow
    // the order of the tests below.
    const auto rendre = [&](int r, const QString& texte) {
        if (rang) *rang = r;
        return texte;
    };
    // Set first so that the empty return below leaves -1 in the caller's variable.
    if (rang) *rang = -1;
    // Loading text takes the place of the hint. chargement counts only with a photo, whereas
    // texteChargement is enough alone.
    if ((e.photo && e.chargement) || e.texteChargement) return QString();
    if (e.degradeArme) return rendre(0, TexteVue::tr("Faites glisser pour tracer le dégradé"));
    // Must precede the plain crop test, which is true here as well and would hide this row.
    if (e.recadrage && e.regleRedressement)
        return rendre(1, TexteVue::tr("Tracez un segment le long de l'horizon ou d'une verticale  \u00b7  Échap\u00a0: annuler la règle"));
    if (e.recadrage)
        return rendre(2, TexteVue::tr("Entrée\u00a0: valider  \u00b7  Échap\u00a0: quitter  \u00b7  molette\u00a0: redresser  \u00b7  "
                         "X\u00a0: ratio  \u00b7  O\u00a0: guides  \u00b7  M\u00a0: miroir  \u00b7  "
                         "Ctrl+Maj+←/→\u00a0: pivoter"));
    // A value outside 1..4 falls through to the mask, heal and later tests.
    switch (e.pipette) {
    case 1: return rendre(3, TexteVue::tr("Cliquez une zone neutre  \u00b7  Échap\u00a0: quitter la pipette"));
    case 2: return rendre(4, TexteVue::tr("Cliquez la couleur à corriger  \u00b7  Échap\u00a0: quitter la pipette"));
    case 3: return rendre(5, TexteVue::tr("Cliquez la zone de référence (gris, fond)  \u00b7  Échap\u00a0: quitter la pipette"));
    case 4:
        return rendre(6, TexteVue::tr("Cliquez une zone de film non exposée (bord de vue)  \u00b7  Échap\u00a0: quitter la pipette"));
    default: break;
    }
    if (e.masque)
        return rendre(7, TexteVue::tr("Glisser\u00a0: éditer  \u00b7  molette\u00a0: taille  \u00b7  Ctrl+molette ou pincement\u00a0: "
                         "zoom  \u00b7  V\u00a0: voir le masque  \u00b7  K/Échap\u00a0: quitter"));
    if (e.correcteur)
        return rendre(8, TexteVue::tr("Clic\u00a0: retoucher  \u00b7  molette\u00a0: taille  \u00b7  Ctrl+molette ou pincement\u00a0: "
                         "zoom  \u00b7  Suppr\u00a0: effacer  \u00b7  H/Échap\u00a0: quitter"));
    if (e.generatif)
        return rendre(9, TexteVue::tr("Peindre\u00a0: zone à effacer  \u00b7  molette\u00a0: taille  \u00b7  Suppr\u00a0: effacer la "
                         "zone  \u00b7  N/Échap\u00a0: quitter"));
    if (e.zoome)
        return rendre(10, TexteVue::tr("molette/pincement\u00a0: zoom  \u00b7  glisser\u00a0: déplacer  \u00b7  Ctrl+0\u00a0: ajuster  "
                          "\u00b7  Z\u00a0: 100 %"));
    // Also reached with a default EtatAide, so the general hint shows even when there is no photo.
    return rendre(11, TexteVue::tr("molette/pincement\u00a0: zoom  \u00b7  Z\u00a0: 100 %  \u00b7  R\u00a0: recadrer  \u00b7  "
                      "K\u00a0: masque  \u00b7  H\u00a0: correcteur  \u00b7  ←/→\u00a0: photo  \u00b7  F\u00a0: filmstrip  "
                      "\u00b7  G\u00a0: grille  \u00b7  N\u00a0: génératif"));
}

QString libelleZoom(int niveau, double continu) {
    // Rounds to the nearest whole percent: 0.333 gives 33 %, 1.5 gives 150 %.
    if (continu > 0.0)
        return QCoreApplication::translate("vantorel::DevelopView", "%1 %")
            .arg(qint64(std::floor(100.0 * continu + 0.5)));
    switch (niveau) {
    case 1: return QCoreApplication::translate("vantorel::DevelopView", "100 %");
    case 2: return QCoreApplication::translate("vantorel::DevelopView", "200 %");
    case 3: return QCoreApplication::translate("vantorel::DevelopView", "400 %");
    default: return QCoreApplication::translate("vantorel::DevelopView", "Adapter");
    }
}

QString badgeText(const EtatBadge& e) {
    if (e.nomFichier.isEmpty()) return QString();
    QString t = e.nomFichier;
    QString chargement = e.texteChargement;
    // The cache notice joins the loading text or stands in for it; the separator is added only
    // between two non-empty parts.
    if (e.apercuCacheSeul) {
        if (!chargement.isEmpty()) chargement += kSep;
        chargement += TexteVue::tr("aperçu en cache");
    }
    if (!chargement.isEmpty()) t += kSep + chargement;

    if (e.recadrage) {
        QString ratio;
        // Index 0 covers two cases, free and locked, told apart by ratioVerrouille; for other
        // indices the lock is not mentioned.
        if (e.indexRatio == 0 && e.ratioVerrouille) {
            ratio = TexteVue::tr("ratio verrouillé");
        } else {
            static const char* const paysage[] = {"libre", "3:2", "4:3", "16:9", "1:1"};
            static const char* const portrait[] = {"libre", "2:3", "3:4", "9:16", "1:1"};
            // Holds the index inside the five-entry tables, so 7 reads as 1:1.
            const int i = std::clamp(e.indexRatio, 0, 4);
            ratio = i == 0 ? TexteVue::tr("libre") : QString::fromLatin1(e.cadrePortrait ? portrait[i] : paysage[i]);
        }
        t += TexteVue::tr("  \u00b7  recadrage (%1°, %2)").arg(QLocale().toString(e.angle, 'f', 2), ratio);
        // Quarter turns become degrees: 3 gives 270°.
        if (e.quartsDeTour != 0) t += TexteVue::tr("  \u00b7  rotation %1°").arg(e.quartsDeTour * 90);
    } else {
        // The order must match e.pipettes. QT_TRANSLATE_NOOP only marks the texts for extraction;
        // the tr() in the loop below translates them.
        static const char* const pipettes[] = {
            QT_TRANSLATE_NOOP("vantorel::DevelopView", "  \u00b7  pipette"),
            QT_TRANSLATE_NOOP("vantorel::DevelopView", "  \u00b7  pipette couleur ciblée"),
            QT_TRANSLATE_NOOP("vantorel::DevelopView", "  \u00b7  pipette de normalisation"),
            QT_TRANSLATE_NOOP("vantorel::DevelopView", "  \u00b7  pipette point de film")};
        for (int i = 0; i < 4; ++i)
            if (e.pipettes[i]) t += TexteVue::tr(pipettes[i]);
        if (e.isolationPlage) t += TexteVue::tr("  \u00b7  isolation de plage");
        // An active mask or heal tool hides the targeted-adjustment notice.
        if (e.outilCible > 0 && !e.masque && !e.correcteur)
            t += e.outilCible == 1 ? TexteVue::tr("  \u00b7  ajustement ciblé (courbe)") : TexteVue::tr("  \u00b7  ajustement ciblé (TSL)");
        // A named reference wins over a copied one, and the plain wording is left for neither.
        if (e.avant) {
            if (!e.libelleAvant.isEmpty())
                t += TexteVue::tr("  \u00b7  avant (référence\u00a0: %1)").arg(e.libelleAvant);
            else if (e.avantCopie)
                t += TexteVue::tr("  \u00b7  avant (référence copiée)");
            else
                t += TexteVue::tr("  \u00b7  avant");
        }
    }
    if (e.apercuPreset) t += TexteVue::tr("  \u00b7  aperçu du preset");
    // Left out in the before view and in crop mode, even with edr set.
    if (e.edr && !e.avant && !e.recadrage)
        t += TexteVue::tr("  \u00b7  aperçu HDR (EDR, +%1 IL)").arg(QLocale().toString(e.margeEdr, 'f', 1));
    if (!e.recadrage) {
        if (e.masque) {
            // Indices count from 0 and the text from 1, so mask 0 reads "masque 1"; retouches do
            // the same.
            t += TexteVue::tr("  \u00b7  masque %1").arg(e.indexMasque + 1);
            if (e.vueMasque) t += TexteVue::tr("  \u00b7  visualisation");
        }
        if (e.correcteur) {
            t += TexteVue::tr("  \u00b7  correcteur");
            if (e.indexRetouche >= 0) t += TexteVue::tr(" (retouche %1)").arg(e.indexRetouche + 1);
            if (e.defautsAffiches && !e.avant) t += TexteVue::tr("  \u00b7  défauts affichés");
        }
        if (e.zoome) {
            t += kSep + e.libelleZoom;
            if (e.pleineResolution && !e.avant) t += TexteVue::tr("  \u00b7  1:1 pleine résolution");
        }
        if (e.ecretage) t += TexteVue::tr("  \u00b7  écrêtage affiché");
    }
    // Last and outside the mode tests, so a render message shows in crop mode too.
    if (!e.messageRendu.isEmpty()) t += kSep + e.messageRendu;
    return t;
}

BarreStatut disposerBarreStatut(const QFontMetrics& fm, int largeur, int hauteur, int reserve, const QString& statut,
                                const QString& aide) {
    BarreStatut b;
    const int w = largeur - 20 + reserve;
    const int dispo = std::max(0, w);
    // The status text reserves at most half the width, or 130 in a narrow bar, and less when it is
    // short. With dispo = 400 and a status 80 wide it reserves 100, leaving the hint 300.
    const int placeStatut = std::min(w > 261 ? dispo / 2 : 130, fm.horizontalAdvance(statut) + 20);
    b.aide = aide.isEmpty() ? QString() : fm.elidedText(aide, Qt::ElideRight, std::max(0, dispo - placeStatut));
    b.rectAide = QRect(10, 0, dispo, hauteur);
    // Measured after the hint is elided, so the status gains whatever the hint did not use. The
    // floor of 64 leaves the status 40 pixels after the 24-pixel gap.
    const int reste = std::max(64, dispo - fm.horizontalAdvance(b.aide));
    b.statut = statut.isEmpty() ? QString() : fm.elidedText(statut, Qt::ElideRight, reste - 24);
    b.rectStatut = QRect(10, 0, reste - 24, hauteur);
    return b;
}

} // namespace vantorel::toile
