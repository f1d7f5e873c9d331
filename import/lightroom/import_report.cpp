/*
 * Turns the outcome of a Lightroom catalog import into a localized plain text report and a JSON
 * manifest, and saves both beside the target catalog. persistImportReport builds the manifest and
 * writes it first; toText is rendered and written only once the manifest is on disk. The French
 * source texts serve as translation keys, so a message arrives in French and goes through
 * localizeReportMessage, which tries the whole text first and then smaller and smaller parts. The
 * manifest skips that step and keeps statuses, reasons and messages as they were stored. Failures
 * to save come back as a false result and as changes to the report object, not as exceptions.
 */
#include "import/lightroom/import_report.h"

#include <QCoreApplication>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "presets/rgb_diagnostics.h"

namespace vantorel::lrcat {

namespace {

using Json = nlohmann::json;

// Qt gives the source text back when no translation is found. The code below relies on this: a
// result equal to its input means "not translated".
QString tr(const char* text) { return QCoreApplication::translate("LrImportReport", text); }
// Passing the length keeps the conversion from stopping at an embedded NUL. Bytes that are not
// valid UTF-8 become replacement characters, which is why paths are printed with ligneBrute
// instead.
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
// Numbers are turned into QString so that they can share one multi-argument arg() call with texts.
// That call fills every placeholder in a single pass, so a "%2" inside a label or a file name
// stays as it is.
QString num(std::int64_t n) { return QString::number(n); }

// Fragments replaced inside a segment, in this order.
constexpr const char* kFragments[] = {
    "profil de base Adobe non appliqué",
    "profil ",
    " non appliqué",
    " rendu par « ",
    "processus ",
    " rendu en version 9 de Ardelune",
    "préréglage ",
    " sans valeurs : balance boîtier conservée",
    " : valeurs types d'Adobe",
    "°, redressement",
};

// Fixed phrases, longest first.
constexpr const char* kPhrases[] = {
    "Profils Adobe et profils créatifs : non appliqués (le rendu part du décodage neutre de Ardelune) ; signalés « approché » photo par photo.",
    "Corrections locales (pinceau, filtres gradués et radiaux, masques), retouches et yeux rouges : non repris.",
    "Historique de développement : table non reconnue dans ce catalogue, non repris.",
    "preset appliqué dans Lightroom : ses réglages sont déjà dans la photo",
    "Le remplacement des réglages est limité au catalogue Lightroom cloud",
    "Instantanés : table non reconnue dans ce catalogue, non repris.",
    "Collections de publication (services d'export)\u00a0: non reprises.",
    "sens et échelle de la perspective de Lightroom non mesurés",
    "cadre après rotation calculé autrement que Lightroom",
    "courbe de l'ancien processus de rendu non reprise",
    "une seule teinte de franges, le pourpre l'emporte",
    "Géolocalisation (coordonnées GPS)\u00a0: non reprise.",
    "Auto : valeurs calculées par Lightroom reprises",
    "ancien processus, sans effet en processus 2012",
    "corrections locales ou retouches non reprises",
    "lissage du débruitage chroma sans équivalent",
    "un preset ne change pas la version de rendu",
    "détail du débruitage chroma sans équivalent",
    "redressement automatique Upright non repris",
    "vignetage manuel d'objectif sans équivalent",
    "couleurs ciblées de Lightroom non reprises",
    "date relative ou exclusion sans équivalent",
    "décalage de transformation sans équivalent",
    "Reconnaissance des visages\u00a0: non reprise.",
    " sans valeurs : balance boîtier conservée",
    "teinte boîtier mesurée, échelle convertie",
    "échelle de transformation sans équivalent",
    "réglage de l'ancien processus non repris",
    "échelle partielle rendue en tout ou rien",
    "aspect de transformation sans équivalent",
    "preset sans photo, ancre supposée 5500 K",
    "flou d'objectif de Lightroom non repris",
    "balance telle que prise, aucun décalage",
    "contraste du débruitage sans équivalent",
    "plage de teinte des franges non reprise",
    "saturation de la courbe sans équivalent",
    "profil Lensfun au lieu du profil Adobe",
    "rotation de transformation non reprise",
    "critère sans équivalent chez Ardelune",
    "ancre estimée sur l'image, pas de RAW",
    "Remplacer par les réglages Lightroom",
    "module éteint : réglages neutralisés",
    "remplacée par IncrementalTemperature",
    "RAW illisible, ancre supposée 5500 K",
    "détail du débruitage sans équivalent",
    "édition HDR de Lightroom non reprise",
    "distorsion manuelle sans équivalent",
    "réglages de l'aperçu SDR non repris",
    "profil de base Adobe non appliqué",
    "orientation de la photo inconnue",
    " rendu en version 9 de Ardelune",
    "filtres de Lightroom non repris",
    "échelle 0..20 portée sur 0..100",
    "style de vignette non reproduit",
    "teinte boîtier supposée neutre",
    "remplacée par IncrementalTint",
    "rendu par le seuil de détail",
    "règles absentes du catalogue",
    "rectangle vide, non repris",
    "module éteint, non repris",
    "sans température associée",
    "opérateur sans équivalent",
    " : valeurs types d'Adobe",
    "Copie virtuelle ignorée",
    "Rendu de base version 9",
    "sans effet sur le rendu",
    "recadrage désactivé",
    "table non traduite",
    "correction Lensfun",
    "hors course, borné",
    " » sans équivalent",
    "création refusée",
    "°, redressement",
    "option décochée",
    " non appliqué",
    " rendu par « ",
    "clé illisible",
    "valeur neutre",
    "Non appliqué",
    "clé inconnue",
    "module actif",
    "préréglage ",
    "valeur vide",
    "approché : ",
    "processus ",
    "critère « ",
    "Appliqué",
    "Inchangé",
    "Proposé",
    "profil ",
    "Refusé",
    "Aucune",
    "Prévu",
};

// The phrases by length in characters, longest first, ties in list order.
const std::vector<QString>& phrasesParLongueur() {
    // Built and sorted on the first call only, then shared by reference. The phrases are kept in
    // French and translated at each use, so the cached list does not depend on the interface
    // language.
    static const std::vector<QString> phrases = [] {
        std::vector<QString> v;
        for (const char* p : kPhrases) v.push_back(QString::fromUtf8(p));
        std::stable_sort(v.begin(), v.end(), [](const QString& a, const QString& b) {
            // Length is counted in code points, because accented letters take two bytes in UTF-8
            // and a byte count would rank them too high. Longest first matters: a short phrase
            // replaced early would break up a longer one that contains it, and the longer one
            // would no longer be found.
            return a.toUcs4().size() > b.toUcs4().size();
        });
        return v;
    }();
    return phrases;
}

// Detects the language by translating the report title. If the title comes back unchanged the
// interface counts as French, which is also the answer when no translator is installed. The title
// therefore needs a different text in each other language.
bool interfaceFrancaise() {
    static const char* const kTitre = "Rapport d'import de catalogue Lightroom";
    return tr(kTitre) == QString::fromUtf8(kTitre);
}

// Translates a piece of a message that has variable parts. A segment known as a whole is returned
// at once; otherwise the known pieces are replaced in place and the rest, such as a profile name,
// is left alone. In "profil X non appliqué", "profil " and " non appliqué" are replaced and "X"
// stays.
QString traduireSegment(const QString& segment) {
    const QByteArray octets = segment.toUtf8();
    const QString direct = tr(octets.constData());
    if (direct != segment) return direct;
    QString t = segment;
    // The order of the list counts. "profil de base Adobe non appliqué" has to be tried before
    // "profil " and " non appliqué", since replacing either of those first would leave the full
    // wording impossible to match.
    for (const char* f : kFragments) {
        const QString source = QString::fromUtf8(f);
        if (t.contains(source)) t.replace(source, tr(f));
    }
    // Runs on the text already changed by the fragments, so a phrase is found here only if no
    // fragment has altered its wording.
    for (const QString& p : phrasesParLongueur()) {
        if (t.contains(p)) t.replace(p, tr(p.toUtf8().constData()));
    }
    return t;
}

// Collects the report as UTF-8 with a line feed after each line. Text for the reader goes through
// ligne; catalog labels and paths go through ligneBrute, which copies the bytes without a trip
// through QString and so keeps names that are not valid UTF-8.
struct Sortie {
    std::string texte;
    void ligne(const QString& l) {
        texte += l.toStdString();
        texte += '\n';
    }
    void ligneBrute(const std::string& l) {
        texte += l;
        texte += '\n';
    }
    // The underline is measured on the translated title, so it follows the language: a title of 8
    // characters gets 8 dashes. The blank line comes from here, so callers add none before a
    // section.
    void section(const QString& titre) {
        ligne(QString());
        ligne(titre);
        ligne(QString(titre.size(), QLatin1Char('-')));
    }
};

// Each set lists French singular, French plural, English singular, English plural. countPhrase
// picks one directly, without the translator, and puts the number in place of %1.
const PluralForms kLiens{"%1 lien de collection", "%1 liens de collection", "%1 collection link",
                         "%1 collection links"};
const PluralForms kChemins{"%1 chemin hiérarchique", "%1 chemins hiérarchiques", "%1 hierarchical path",
                           "%1 hierarchical paths"};
const PluralForms kAssignations{"%1 assignation de mot-clé", "%1 assignations de mots-clés", "%1 keyword assignment",
                                "%1 keyword assignments"};
const PluralForms kRefus{"%1 refus ou erreur", "%1 refus ou erreurs", "%1 refusal or error", "%1 refusals or errors"};
const PluralForms kIntrouvables{"%1 fichier introuvable", "%1 fichiers introuvables", "%1 missing file",
                                "%1 missing files"};
const PluralForms kAutres{"%1 autre fichier", "%1 autres fichiers", "%1 other file", "%1 other files"};

// Brings a 64-bit counter into the range countPhrase accepts. A count of 3,000,000,000 is shown as
// 2,147,483,647 instead of wrapping to a negative number.
int enInt(std::int64_t n) { return int(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX)); }

// Each entry is localized by itself before joining, because the lookups work on whole messages and
// would not recognize a joined list.
QString joindreLocalise(const std::vector<std::string>& entrees) {
    QStringList l;
    for (const auto& e : entrees) l << localizeReportMessage(e);
    return l.join(QStringLiteral(", "));
}

// Creates the file exclusively (mode 0600, no link followed), writes it whole
// and syncs it.
bool ecrireDurable(const std::string& chemin, const std::string& octets) {
    // O_EXCL makes the call fail if the name is already taken, so an earlier report is never
    // overwritten.
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t ecrit = 0;
    bool ok = true;
    while (ecrit < octets.size()) {
        // write may accept fewer bytes than asked, so the loop goes on from the count reached.
        // With 10,000 bytes and a first result of 4,096, the next call starts at offset 4,096 and
        // asks for 5,904. Empty content skips the loop and gives an empty file.
        const ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
        // A signal that arrives before any byte is written is not an error; the same range is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 is treated as a failure too, otherwise the loop could run forever without
        // progress.
        if (n <= 0) {
            ok = false;
            break;
        }
        ecrit += std::size_t(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // Runs after a failed write or sync as well, so the descriptor is always released. Its own
    // error counts, since some file systems report a failed write only on close.
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
Json tableau(const std::vector<std::string>& l) {
    Json a = Json::array();
    for (const auto& s : l) a.push_back(s);
    return a;
}

}  // namespace

// The table holds French source texts, and the translation is made at each call, so a change of
// language takes effect although the table is built once. QT_TRANSLATE_NOOP only marks the texts
// for the translation tools.
QString statusLabel(const std::string& key) {
    static const std::map<std::string, const char*> kLibelles = {
        {"applied", QT_TRANSLATE_NOOP("LrImportReport", "Appliqué")},
        {"proposed", QT_TRANSLATE_NOOP("LrImportReport", "Proposé")},
        {"planned", QT_TRANSLATE_NOOP("LrImportReport", "Prévu")},
        {"refused", QT_TRANSLATE_NOOP("LrImportReport", "Refusé")},
        {"unchanged", QT_TRANSLATE_NOOP("LrImportReport", "Inchangé")},
        {"not-applied", QT_TRANSLATE_NOOP("LrImportReport", "Non appliqué")},
        {"ignored-virtual-copy", QT_TRANSLATE_NOOP("LrImportReport", "Copie virtuelle ignorée")},
        {"base-v8", QT_TRANSLATE_NOOP("LrImportReport", "Rendu de base version 9")},
        {"replace-lightroom", QT_TRANSLATE_NOOP("LrImportReport", "Remplacer par les réglages Lightroom")},
        {"replace-lightroom-experimental",
         QT_TRANSLATE_NOOP("LrImportReport", "Recette Lightroom expérimentale sur copie")},
        {"none", QT_TRANSLATE_NOOP("LrImportReport", "Aucune")},
    };
    const auto it = kLibelles.find(key);
    // A key outside the table is treated as an ordinary message, so an unknown status is still
    // displayed, as it stands if nothing matches.
    return it != kLibelles.end() ? tr(it->second) : localizeReportMessage(key);
}

// French uses the singular below 2, English only for exactly 1. Zero links therefore give "0 lien
// de collection" in French and "0 collection links" in English. Any interface that is not French
// gets the English forms.
QString countPhrase(const PluralForms& forms, int count) {
    const std::string* forme = nullptr;
    if (interfaceFrancaise())
        forme = count < 2 ? &forms.frSingular : &forms.frPlural;
    else
        forme = count == 1 ? &forms.enSingular : &forms.enPlural;
    return u8(*forme).replace(QStringLiteral("%1"), QString::number(count));
}

// Tries the most exact match first and stops at the first one that changes the text: whole
// message, RGB diagnostic, cloud message, known prefix, ignored photo. Only then is the message
// cut into segments. A text that nothing recognizes comes back unchanged, so no message is lost.
QString localizeReportMessage(const std::string& message) {
    const QString source = u8(message);
    if (const QString t = QCoreApplication::translate("LrImportReport", message.c_str()); t != source) return t;
    if (const std::string rgb = presets::localiserDiagnosticRgb(message); rgb != message) return u8(rgb);
    if (const QString t = QCoreApplication::translate("LightroomCloud", message.c_str()); t != source) return t;

    // These messages end with a variable detail, so they can't be looked up whole. The models also
    // tidy the wording, as in "reservation" to "Réservation", and they are applied before the
    // French test below so that French readers get the tidied form too.
    static const std::pair<const char*, const char*> kPrefixes[] = {
        {"Lecture des photos : ", QT_TRANSLATE_NOOP("LrImportReport", "Lecture des photos : %1")},
        {"Archive de récupération impossible, import non lancé : ",
         QT_TRANSLATE_NOOP("LrImportReport", "Archive de récupération impossible, import non lancé : %1")},
        {"Insertion des photos dans le catalogue : ",
         QT_TRANSLATE_NOOP("LrImportReport", "Insertion des photos dans le catalogue : %1")},
        {"dossier d'archive impossible : ", QT_TRANSLATE_NOOP("LrImportReport", "Dossier d'archive impossible : %1")},
        {"reservation de l'archive impossible : ",
         QT_TRANSLATE_NOOP("LrImportReport", "Réservation de l'archive impossible : %1")},
        {"archive introuvable : ", QT_TRANSLATE_NOOP("LrImportReport", "Archive introuvable : %1")},
    };
    for (const auto& [prefixe, modele] : kPrefixes) {
        const std::string p = prefixe;
        // compare stops at the end of a message shorter than the prefix, so no length check is
        // needed. The remainder is localized by the same function, which handles nested causes,
        // and the recursion ends because each step removes a prefix that is not empty.
        if (message.compare(0, p.size(), p) == 0)
            return tr(modele).arg(localizeReportMessage(message.substr(p.size())));
    }

    static const std::string kIgnoree = "Photo ignorée (";
    const QString q = source;
    const QString ignoree = u8(kIgnoree);
    if (q.startsWith(ignoree)) {
        // The name runs up to the last separator, so a file name that itself contains ") : " stays
        // whole.
        const qsizetype fin = q.lastIndexOf(QStringLiteral(") : "));
        // Requires a name of at least one character. In "Photo ignorée (a.jpg) : X" the opening
        // takes 15 characters and the separator is at 20, so the name is the 5 characters from 15
        // and the reason starts at 24, past the 4-character separator.
        if (fin >= ignoree.size() + 1) {
            const QString nom = q.mid(ignoree.size(), fin - ignoree.size());
            const QString reste = q.mid(fin + 4);
            return tr("Photo ignorée (%1) : %2").arg(nom, localizeReportMessage(reste.toStdString()));
        }
    }

    // The French interface shows the internal texts as they are.
    if (interfaceFrancaise()) return q;

    // Chooses the part to translate, so that setting names and quoted titles around it stay
    // untouched. The outermost parentheses win: in "Contraste2012 (hors course, borné)" they are
    // at 14 and 33, which gives a start of 15 and a length of 18. Without them the text after " »
    // : " is taken, and failing that the whole message.
    const qsizetype ouvre = q.indexOf(QLatin1Char('('));
    const qsizetype ferme = q.lastIndexOf(QLatin1Char(')'));
    qsizetype debut = 0, longueur = q.size();
    if (ouvre >= 0 && ferme > ouvre) {
        debut = ouvre + 1;
        longueur = ferme - debut;
    } else if (const qsizetype k = q.indexOf(QStringLiteral(" » : ")); k >= 0) {
        debut = k + 5;
        longueur = q.size() - debut;
    } else if (q.startsWith(QStringLiteral("« ")) && q.endsWith(QStringLiteral(" »"))) {
        // A message that is only a quoted name has nothing to translate. Returning here keeps a
        // collection called "Aucune", for instance, from being translated.
        return q;
    }
    return q.left(debut) + traduireSegment(q.mid(debut, longueur)) + q.mid(debut + longueur);
}

// Builds the text in the current interface language without changing the report. Empty version
// strings drop their lines, and several sections appear only when they have content.
std::string LrImportReport::toText(const std::string& source, const std::string& catalogVersion,
                                   const std::string& cameraRawVersion) const {
    Sortie s;
    s.ligne(tr("Rapport d'import de catalogue Lightroom"));
    // 39 is the length of the French title; the rule keeps this width in every language.
    s.ligneBrute(std::string(39, '='));
    s.ligne(QString());
    s.ligne(tr("Source : %1").arg(u8(source)));
    if (!catalogVersion.empty()) s.ligne(tr("Version de catalogue Lightroom : %1").arg(u8(catalogVersion)));
    if (!cameraRawVersion.empty()) s.ligne(tr("Version Camera Raw : %1").arg(u8(cameraRawVersion)));
    if (!ok) s.ligne(tr("Import interrompu : %1").arg(localizeReportMessage(error.empty() ? "erreur inconnue" : error)));
    if (reportIncomplete) s.ligne(tr("Le rapport n'a pas pu être entièrement enregistré."));

    s.section(tr("Repris dans le catalogue courant"));
    s.ligne(tr("Photos référencées (nouvelles) : %1").arg(photosAdded));
    // Lines that only matter when something happened are left out at zero, while the main counters
    // are printed even then.
    if (photosAlreadyPresent != 0)
        s.ligne(tr("Photos déjà présentes (non réimportées ; seules leurs métadonnées vides sont complétées) : %1")
                    .arg(photosAlreadyPresent));
    s.ligne(tr("Copies virtuelles (structure) : %1").arg(virtualCopies));
    s.ligne(tr("Ensembles de collections : %1").arg(collectionSets));
    s.ligne(tr("Collections : %1").arg(collections));
    s.ligne(countPhrase(kLiens, enInt(collectionLinks)));
    s.ligne(countPhrase(kChemins, enInt(keywordPaths)));
    s.ligne(countPhrase(kAssignations, enInt(keywordAssignments)));
    s.ligne(tr("Piles : %1").arg(stacks));
    s.ligne(tr("Notes : %1 · Drapeaux : %2 · Libellés couleur : %3").arg(num(ratings), num(flags), num(colorLabels)));
    s.ligne(tr("Photos avec IPTC (titre/légende/copyright/créateur) : %1").arg(photosWithIptc));
    // Without measurements the durations would read as 0 ms, so the line is left out.
    if (measured)
        s.ligne(tr("Durée de garde catalogue : %1 ms · Archive : %2 ms · Vérification des originaux : %3 ms")
                    .arg(QString::number(lockHeldMillis, 'f', 1), QString::number(archiveMillis, 'f', 1),
                         QString::number(originalValidationMillis, 'f', 1)));

    s.section(tr("Réglages de développement"));
    s.ligne(tr("Photos et copies développées : %1").arg(applied));
    if (refusedOrFailed != 0) s.ligne(countPhrase(kRefus, enInt(refusedOrFailed)));
    s.ligne(tr("Modifications proposées : %1 · Correspondances ambiguës : %2 · Presets fanés conservés : %3")
                .arg(num(proposed), num(ambiguousMatches), num(fadedPresetsKept)));
    // Keeps "the table was read and held nothing", shown as a count of 0, apart from "the table
    // could not be read". The history line below does the same.
    s.ligne(snapshotsRead ? tr("Instantanés repris : %1").arg(snapshots)
                          : tr("Instantanés non repris (table absente ou non reconnue dans ce catalogue)"));
    s.ligne(historyRead ? tr("Étapes d'historique reprises : %1").arg(historySteps)
                        : tr("Historique non repris (table absente ou non reconnue dans ce catalogue)"));
    if (!photos.empty()) {
        s.ligne(QString());
        s.ligne(tr("Photo par photo (fidèle : même échelle que Lightroom ; approché : rendu proche ; ignoré : non "
                   "repris)"));
        for (const auto& item : photos) {
            s.ligneBrute("  " + item.label);
            // An empty action stays an empty text and is not sent through the label lookup.
            if (!item.status.empty())
                s.ligne(tr("    État : %1 · Action : %2")
                            .arg(statusLabel(item.status), item.action.empty() ? QString() : statusLabel(item.action)));
            if (!item.error.empty()) s.ligne(tr("    Non repris : %1").arg(localizeReportMessage(item.error)));
            if (!item.lookId.empty())
                s.ligne(tr("    Look : %1 · Recette : %2 · Quantité demandée : %3 · Effective : %4")
                            .arg(u8(item.lookId), u8(item.recipe), QString::number(item.amountRequested, 'g', 6),
                                 QString::number(item.amountEffective, 'g', 6)));
            // Pairs each heading with a pointer to the photo's own list, which avoids copying. The
            // headings are translated when printed, and empty lists are skipped.
            const std::pair<const char*, const std::vector<std::string>*> listes[] = {
                {QT_TRANSLATE_NOOP("LrImportReport", "fidèle"), &item.faithful},
                {QT_TRANSLATE_NOOP("LrImportReport", "approché"), &item.approximated},
                {QT_TRANSLATE_NOOP("LrImportReport", "ignoré"), &item.ignored},
            };
            for (const auto& [mot, liste] : listes)
                if (!liste->empty())
                    s.ligne(tr("    %1 (%2) : %3").arg(tr(mot), QString::number(liste->size()), joindreLocalise(*liste)));
        }
    }

    if (!masksComputed.empty() || !masksNotComputed.empty() || !pendingMasks.empty()) {
        s.section(tr("Masques Sujet, Ciel et profondeur"));
        s.ligne(tr("Calculés par les modèles de Ardelune : %1 · Non calculés : %2")
                    .arg(QString::number(masksComputed.size()), QString::number(masksNotComputed.size())));
        for (const auto& l : masksComputed) s.ligne(QStringLiteral("  ") + localizeReportMessage(l));
        for (const auto& l : masksNotComputed) s.ligne(QStringLiteral("  ") + localizeReportMessage(l));
    }

    s.section(tr("Collections intelligentes"));
    // "Aucune." is printed only when nothing was taken and nothing refused, so the section never
    // stands empty.
    if (smartCollectionsTaken.empty() && smartCollectionsRefused.empty()) s.ligne(tr("Aucune."));
    for (const auto& l : smartCollectionsTaken) s.ligne(tr("  Reprise : %1").arg(localizeReportMessage(l)));
    for (const auto& l : smartCollectionsRefused) s.ligne(tr("  Non reprise : %1").arg(localizeReportMessage(l)));

    if (!archive.empty()) {
        s.section(tr("Archive de récupération (catalogue d'avant l'import)"));
        s.ligneBrute(archive);
    }

    s.section(tr("Fichiers introuvables sur le disque"));
    // The check comes first because an empty list of missing paths proves nothing when the
    // originals were not looked for. Only after a real check does an empty list mean that all were
    // found.
    if (!originalsVerified) {
        s.ligne(tr("La localisation des originaux n'a pas été contrôlée pour ce geste."));
    } else if (missingOriginalPaths.empty()) {
        s.ligne(tr("Aucun : tous les originaux ont été localisés."));
    } else {
        s.ligne(countPhrase(kIntrouvables, enInt(std::int64_t(missingOriginalPaths.size()))));
        s.ligne(missingOriginalsSkipped != 0 ? tr("Les originaux introuvables sont ignorés.")
                                             : tr("Les originaux introuvables sont référencés hors ligne."));
        // At most 50 paths are listed and the rest are summed up: 53 missing files give 50 lines,
        // then a line for the 3 others. The headline count above still covers all 53.
        const std::size_t n = std::min<std::size_t>(missingOriginalPaths.size(), 50);
        for (std::size_t i = 0; i < n; ++i) s.ligneBrute("  - " + missingOriginalPaths[i]);
        if (missingOriginalPaths.size() > 50) s.ligne(countPhrase(kAutres, int(missingOriginalPaths.size() - 50)));
    }

    if (!skipped.empty()) {
        s.section(tr("Images écartées du catalogue Lightroom"));
        // Counts the skipped images by reason. The map also fixes the order of the summary, which
        // follows the stored reason and not its translation.
        std::map<std::string, std::int64_t> parRaison;
        for (const auto& sk : skipped) ++parRaison[sk.reason];
        for (const auto& [raison, n] : parRaison)
            s.ligne(QStringLiteral("  %1 : %2").arg(tr(raison.c_str()), num(n)));
        // Same limit of 50 as for missing files; the totals by reason above are taken over the
        // full list.
        const std::size_t n = std::min<std::size_t>(skipped.size(), 50);
        for (std::size_t i = 0; i < n; ++i)
            s.ligne(QStringLiteral("  - %1 (image %2) : %3")
                        .arg(u8(skipped[i].label), num(skipped[i].id), tr(skipped[i].reason.c_str())));
        if (skipped.size() > 50) s.ligne(tr("  … et %1 autres").arg(qulonglong(skipped.size() - 50)));
    }

    s.section(tr("Non repris (volontairement)"));
    for (const auto& l : notImported) s.ligne(QStringLiteral("  - ") + localizeReportMessage(l));
    if (!warnings.empty()) {
        s.section(tr("Avertissements"));
        for (const auto& l : warnings) s.ligne(QStringLiteral("  - ") + localizeReportMessage(l));
    }
    if (total != 0) s.ligne(tr("Photos prévues : %1 · Non parcourues : %2").arg(num(total), num(notVisited)));
    return s.texte;
}

// Writes the report for programs: fixed English or internal keys and untranslated values, so the
// content does not change with the interface language. Key order is stable because nlohmann's
// default object type sorts its keys.
std::string manifestJson(const LrImportReport& r, const std::string& targetCatalogPath,
                         const std::string& sourcePath) {
    try {
        Json photos = Json::array();
        for (const auto& p : r.photos) {
            photos.push_back(Json{
                {"action", p.action},
                {"approximated", tableau(p.approximated)},
                {"asset", p.asset},
                {"colorVarianceNeutreReconnue", p.colorVarianceNeutreReconnue},
                {"error", p.error},
                {"faithful", tableau(p.faithful)},
                {"identity", p.identity},
                {"ignored", tableau(p.ignored)},
                {"label", p.label},
                {"look",
                 Json{{"amountEffective", p.amountEffective},
                      {"amountRequested", p.amountRequested},
                      {"id", p.lookId},
                      {"qualification", p.qualification},
                      {"recipe", p.recipe},
                      {"tableDigest", p.tableDigest},
                      {"tableSha256", p.tableSha256}}},
                {"originalHash", p.originalHash},
                {"pointColorsNeutreReconnu", p.pointColorsNeutreReconnu},
                {"status", p.status},
                {"targetId", p.targetId},
                {"version", p.version},
                {"xmpHash", p.xmpHash},
            });
        }
        Json skipped = Json::array();
        for (const auto& sk : r.skipped)
            skipped.push_back(Json{{"image", sk.id}, {"label", sk.label}, {"master", sk.masterId}, {"reason", sk.reason}});
        // "measured" is stored next to the durations so that a reader can tell a real 0 from a
        // value that was not taken.
        const Json racine{
            {"applied", r.applied},
            {"archive", r.archive},
            {"error", r.error},
            {"masks", Json{{"computed", tableau(r.masksComputed)}, {"notComputed", tableau(r.masksNotComputed)}}},
            {"notVisited", r.notVisited},
            {"ok", r.ok},
            {"photos", photos},
            {"proposed", r.proposed},
            {"skipped", skipped},
            {"source", sourcePath},
            {"target", targetCatalogPath},
            {"timings", Json{{"archiveMillis", r.archiveMillis},
                             {"lockHeldMillis", r.lockHeldMillis},
                             {"measured", r.measured},
                             {"originalValidationMillis", r.originalValidationMillis}}},
            {"total", r.total},
            {"warnings", tableau(r.warnings)},
        };
        // Indents by 2 and leaves accented letters unescaped. The replace handler turns invalid
        // UTF-8, possible in paths and labels, into replacement characters; the default handler
        // would throw and the whole manifest would be lost.
        return racine.dump(2, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        // Still valid JSON, so a caller can parse the result without a special case.
        return "{}";
    }
}

// Saves both files and returns true only if both were written. On the way it changes the report:
// the two paths, and on failure the incomplete flag, so callers should read these fields after the
// call.
bool persistImportReport(LrImportReport& report, const std::string& targetCatalogPath,
                         const std::string& sourcePath) {
    try {
        // Both files go to the catalog's folder and share one base name, so they sort together. A
        // catalog at /photos/cat.db with a stamp of 42 gives "/photos/Rapport Lightroom 42.json"
        // and the matching .txt. A bare file name has no parent, which leads to the current
        // directory.
        const std::filesystem::path dossier = std::filesystem::path(targetCatalogPath).parent_path();
        const auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        const std::string base = "Rapport Lightroom " + std::to_string(stamp);
        // Built before the paths are set and before anything is written, so it describes the
        // import itself and not the outcome of saving.
        const std::string manifeste = manifestJson(report, targetCatalogPath, sourcePath);
        report.textReportPath = (dossier / (base + ".txt")).string();
        report.manifestPath = (dossier / (base + ".json")).string();
        // The manifest goes first because the text report depends on it: if this write fails, no
        // text is attempted, and clearing the text path keeps callers from offering a file that
        // does not exist.
        if (!ecrireDurable(report.manifestPath, manifeste)) {
            report.reportIncomplete = true;
            report.warnings.push_back(
                tr("Le manifeste JSON n'a pas pu être enregistré. Aucun rapport texte dépendant n'a été tenté.")
                    .toStdString());
            report.textReportPath.clear();
            return false;
        }
        // The two empty arguments are the catalog and Camera Raw versions, so the saved text has
        // no lines for them. The text is rendered before its own write, so a failure here shows up
        // only in the report object.
        if (!ecrireDurable(report.textReportPath, report.toText(sourcePath, {}, {}))) {
            report.reportIncomplete = true;
            report.warnings.push_back(
                tr("Le rapport texte n'a pas pu être enregistré. Le manifeste JSON reste disponible.").toStdString());
            report.textReportPath.clear();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        // Path handling and memory allocation can throw. The exception ends here as the flag and a
        // false result, with no warning text added.
        report.reportIncomplete = true;
        report.textReportPath.clear();
        return false;
    }
}

}  // namespace vantorel::lrcat
