/*
 * Turns the counts, sizes and dates of an import into French sentences, and tells whether a drag
 * carries photos. resumeBilanCarte hands over to messageEspaceInsuffisant or messageDeconnexion
 * when the copy could not start or lost its card, and otherwise joins its own parts. Sizes pass
 * through formaterVolume and wording through trBilan. The drag functions share one static memory
 * without a lock, hence their tie to the interface thread.
 */
#include "import/bilan_carte.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <cmath>

#include "engine/decode/raw/raw_decoder.h"
#include "metadata/rendered_formats.h"

namespace vantorel {

namespace import_logic {

namespace {

// The context must stay the one given to QT_TRANSLATE_NOOP at each text; otherwise the lookup
// finds nothing and the French source is shown.
QString trBilan(const char* texte) { return QCoreApplication::translate("vantorel::import_logic", texte); }

QChar bilanNbsp() { return QChar(0x00A0); }

}  // namespace

QString resumeBilanCarte(const BilanCarte& b, const QLocale& locale) {
    // The two early returns replace the whole summary, so failures, catalogued photos and a stop
    // by the user are not mentioned with them. Lack of space wins if both flags are set.
    if (b.espaceInsuffisant) return messageEspaceInsuffisant(b.octetsACopier, b.octetsLibres, locale);
    if (b.carteDeconnectee) return messageDeconnexion(b.copiees, b.verifiees, b.aCopier, b.verification);
    QStringList parts;
    // With verification the figure is verifiees, not copiees: 10 copied and 9 verified out of 10
    // reads "9 sur 10 copiées et vérifiées (SHA-256)".
    if (b.verification)
        parts << trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "%1 sur %2 copiées et vérifiées (SHA-256)"))
                     .arg(b.verifiees)
                     .arg(b.aCopier);
    else
        parts << trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "%1 sur %2 copiées, sans vérification"))
                     .arg(b.copiees)
                     .arg(b.aCopier);
    // Zero counts are left out, so an import without incident shows a single part.
    if (b.dejaAuCatalogue > 0)
        parts << trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "%1 déjà au catalogue, non copiées"))
                     .arg(b.dejaAuCatalogue);
    if (b.enEchec > 0)
        parts << trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic",
                                           "%1 en échec, détail dans le bandeau de la fenêtre principale"))
                     .arg(b.enEchec);
    QString texte = trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "Photos\u00a0: %1."))
                        .arg(parts.join(QStringLiteral(" · ")));
    if (b.arreteParUtilisateur)
        texte += QLatin1Char(' ') +
                 trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic",
                                           "Copie arrêtée à votre demande, les photos restantes sont sur la carte."));
    return texte;
}

bool ejectionProposee(const BilanCarte& b) {
    // The counts are compared even when no flag is set: 9 copied out of 10 with no failure
    // recorded still refuses. With verification off, verifiees is ignored.
    return !b.espaceInsuffisant && !b.carteDeconnectee && !b.arreteParUtilisateur && b.enEchec <= 0 &&
           b.copiees == b.aCopier && (!b.verification || b.verifiees == b.copiees);
}

// The count is built as a phrase of its own and then placed in the sentence, so both wordings
// share one frame. Only the figure matching the chosen wording is used.
QString messageDeconnexion(int copiees, int verifiees, int aCopier, bool verification) {
    const QString etat =
        verification
            ? trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "%1 sur %2 copiées et vérifiées"))
                  .arg(verifiees)
                  .arg(aCopier)
            : trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "%1 sur %2 copiées")).arg(copiees).arg(aCopier);
    return trBilan(QT_TRANSLATE_NOOP(
                       "vantorel::import_logic",
                       "Carte déconnectée pendant la copie\u00a0: %1. Les photos restantes sont sur la carte, aucune "
                       "copie partielle n'a été gardée."))
        .arg(etat);
}

QString messageEspaceInsuffisant(qint64 octetsACopier, qint64 libres, const QLocale& locale) {
    // An unknown free space (negative) would read as 0 here; preparerCarte returns before calling
    // this in that case.
    return trBilan(QT_TRANSLATE_NOOP(
                       "vantorel::import_logic",
                       "Espace insuffisant sur la destination\u00a0: %1 à copier, %2 libres. Aucune photo n'a été "
                       "copiée."))
        .arg(formaterVolume(octetsACopier, locale), formaterVolume(libres, locale));
}

QString formaterVolume(qint64 octets, const QLocale& locale) {
    static const char* const unites[] = {
        QT_TRANSLATE_NOOP("vantorel::import_logic", "o"),  QT_TRANSLATE_NOOP("vantorel::import_logic", "Ko"),
        QT_TRANSLATE_NOOP("vantorel::import_logic", "Mo"), QT_TRANSLATE_NOOP("vantorel::import_logic", "Go"),
        QT_TRANSLATE_NOOP("vantorel::import_logic", "To"), QT_TRANSLATE_NOOP("vantorel::import_logic", "Po")};
    // Index of the last unit. Both steps below stop there, so the table is never overrun: the
    // largest qint64 stays in "Po", at about 9223.
    constexpr int kDerniere = 5;
    if (octets < 0) octets = 0;
    // Below 1000 the count is exact and gets no decimal.
    if (octets < 1000) return locale.toString(octets) + bilanNbsp() + trBilan(unites[0]);
    double v = double(octets) / 1000.0;
    int unite = 1;
    while (v >= 1000.0 && unite < kDerniere) {
        v /= 1000.0;
        ++unite;
    }
    // Chosen before rounding: 10,400 bytes give 10.4 and print as "10 Ko", while 1,234,567 bytes
    // give 1.23 and print as "1,2 Mo" in French.
    int precision = v < 10.0 ? 1 : 0;
    // Rounding can reach the next unit: 999,999 bytes are "1,0 Mo", not "1000 Ko".
    const double echelle = precision == 1 ? 10.0 : 1.0;
    if (std::round(v * echelle) / echelle >= 1000.0 && unite < kDerniere) {
        v /= 1000.0;
        ++unite;
        // Moving up a unit leaves v just under or at 1, so the precision must be chosen again:
        // 999,999 bytes had 0 decimals as 999.999 and need one as 0.999999.
        precision = v < 10.0 ? 1 : 0;
    }
    return locale.toString(v, 'f', precision) + bilanNbsp() + trBilan(unites[unite]);
}

QString ageEnClair(const QDateTime& depuis, const QDateTime& jusque) {
    if (!depuis.isValid() || !jusque.isValid()) return {};
    const qint64 s = depuis.secsTo(jusque);
    if (s < 0) return {};
    if (s < 60) return trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "à l'instant"));
    // From 31 days up to 365, counted in months of 30 days: 31 days give 1, 364 days give 12. This
    // must come before the table, whose last row would turn 40 days into "0 an". It also keeps
    // "mois" away from the added plural s.
    if (s >= 2678400 && s < 31536000)
        return trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "il y a %1 mois")).arg(s / 2592000);
    struct Palier {
        qint64 jusqua;
        qint64 unite;
        const char* nom;
    };
    // Rows go by rising limit, each limit excluded, and the first that fits wins. 7200 s is past
    // the minute row, falls under 86400 and gives 7200 / 3600 = 2, "il y a 2 heures". Each row
    // starts at one whole unit or more, so the count is never 0.
    static const Palier paliers[] = {{3600, 60, QT_TRANSLATE_NOOP("vantorel::import_logic", "minute")},
                                     {86400, 3600, QT_TRANSLATE_NOOP("vantorel::import_logic", "heure")},
                                     {604800, 86400, QT_TRANSLATE_NOOP("vantorel::import_logic", "jour")},
                                     {2678400, 604800, QT_TRANSLATE_NOOP("vantorel::import_logic", "semaine")},
                                     {INT64_MAX, 31536000, QT_TRANSLATE_NOOP("vantorel::import_logic", "an")}};
    for (const Palier& p : paliers) {
        if (s >= p.jusqua) continue;
        const qint64 n = s / p.unite;
        QString mot = trBilan(p.nom);
        // All five words of the table form their French plural with an s.
        if (n >= 2) mot += QLatin1Char('s');
        return trBilan(QT_TRANSLATE_NOOP("vantorel::import_logic", "il y a %1 %2")).arg(n).arg(mot);
    }
    return {};
}

QString avertissementRapatriement(int surLeNuage, int selectionnees, int inconnues) {
    // Photos of unknown state do not raise the warning alone: 0 in the cloud and 5 unknown give an
    // empty text.
    if (surLeNuage <= 0) return {};
    QStringList paragraphes;
    if (surLeNuage == 1)
        paragraphes << trBilan(QT_TRANSLATE_NOOP(
                                   "vantorel::import_logic",
                                   "1 des %1 photos sélectionnées n'est pas encore téléchargée sur cet ordinateur."))
                           .arg(selectionnees);
    else
        paragraphes << trBilan(
                           QT_TRANSLATE_NOOP(
                               "vantorel::import_logic",
                               "%1 des %2 photos sélectionnées ne sont pas encore téléchargées sur cet ordinateur."))
                           .arg(surLeNuage)
                           .arg(selectionnees);
    paragraphes << trBilan(
        QT_TRANSLATE_NOOP("vantorel::import_logic",
                          "Leur import passera par un téléchargement depuis le nuage, et non par une lecture sur ce "
                          "disque\u00a0: comptez une dizaine de secondes par fichier RAW, davantage sur une liaison "
                          "lente."));
    // A count of 0 or less adds no paragraph; 1 has its own sentence because the French agreement
    // changes.
    if (inconnues == 1)
        paragraphes << trBilan(
            QT_TRANSLATE_NOOP("vantorel::import_logic",
                              "L'état d'une autre photo n'est pas encore connu\u00a0: il s'établit à mesure que les "
                              "vignettes arrivent."));
    else if (inconnues > 1)
        paragraphes << trBilan(QT_TRANSLATE_NOOP(
                                   "vantorel::import_logic",
                                   "L'état de %1 autres photos n'est pas encore connu\u00a0: il s'établit à mesure que "
                                   "les vignettes arrivent."))
                           .arg(inconnues);
    paragraphes << trBilan(
        QT_TRANSLATE_NOOP("vantorel::import_logic",
                          "Pour aller plus vite, rendez ces fichiers disponibles hors connexion dans votre "
                          "application de nuage, puis relancez l'import."));
    return paragraphes.join(QStringLiteral("\n\n"));
}

}  // namespace import_logic

namespace {

// The last drag examined over the import dialog (interface thread only).
struct SurvolMemorise {
    // An empty list means that nothing is remembered; reponse then has no meaning.
    QList<QUrl> urls;
    bool reponse = false;
};

SurvolMemorise& survolMemorise() {
    static SurvolMemorise memoire;
    return memoire;
}

bool urlPorteUnePhoto(const QUrl& url) {
    // Remote URLs are refused before any path is built from them.
    if (!url.isLocalFile()) return false;
    const QFileInfo info(url.toLocalFile());
    const QString chemin = info.absoluteFilePath();
    if (RawDecoder::isRawFile(chemin.toStdString())) return true;
    // The suffix is lowered first, so "JPG" and "jpg" get the same answer.
    if (formats::extensionsImagesRenduesEnsemble().contains(info.suffix().toLower())) return true;
    // A folder is accepted without looking inside, even an empty one. It is tested last because
    // isDir asks the file system.
    return info.isDir();
}

}  // namespace

bool depotPorteDesPhotos(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return false;
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty()) return false;
    SurvolMemorise& memoire = survolMemorise();
    // The lists are compared in order, so the same files in another order are examined again. A
    // file or folder changed on disk meanwhile keeps its old answer until another list comes or
    // oublierLeSurvol is called.
    if (!memoire.urls.isEmpty() && memoire.urls == urls) return memoire.reponse;
    bool reponse = false;
    // One photo is enough, so the search stops at the first; a drag without a photo has every URL
    // examined.
    for (const QUrl& url : urls) {
        if (urlPorteUnePhoto(url)) {
            reponse = true;
            break;
        }
    }
    // A negative answer is stored too, which spares a refused drag a new search.
    memoire.urls = urls;
    memoire.reponse = reponse;
    return reponse;
}

void oublierLeSurvol() {
    SurvolMemorise& memoire = survolMemorise();
    // Emptying the list is what forgets the drag, since depotPorteDesPhotos never matches an empty
    // one.
    memoire.urls.clear();
    memoire.reponse = false;
}

}  // namespace vantorel
