/*
 * Converts photo book projects to and from JSON and stores them on disk. Saving normalises a copy,
 * serialises it and replaces the target file in one step; opening reads a bounded file, parses it
 * into a fresh project and normalises that before handing it over. Reading is lenient below the
 * top level: a missing or mistyped value takes a default, and only a document that is not an
 * object or has another version is refused. The writing and reading helpers use the same keys and
 * words, so a change to one side needs the same change on the other.
 */
#include "print/livre_fichier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <string>

#include "engine/model/file_access.h"

namespace vantorel::print {

namespace {

// The no-break space that French puts before a colon, so that a line of the message cannot start
// with the colon.
const QString kInsecableLivre(QChar(0x00A0));

// Gives false back so that a failure can be reported and returned in one statement; a null
// `erreur` drops the message.
bool livreEchec(QString* erreur, const QString& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// An absent key yields an undefined value, which fails the type test like a wrong type does; the
// string "3" is therefore not read as 3.
double livreNombre(const QJsonObject& o, const char* cle, double defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isDouble() ? v.toDouble() : defaut;
}

QString livreChaine(const QJsonObject& o, const char* cle) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isString() ? v.toString() : QString();
}

bool livreBooleen(const QJsonObject& o, const char* cle, bool defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isBool() ? v.toBool() : defaut;
}

// An integral number within an int; anything else gives the default.
int livreEntier(const QJsonObject& o, const char* cle, int defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    if (!v.isDouble()) return defaut;
    const double d = v.toDouble();
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())) return defaut;
    // toInteger returns its argument for a number with a fraction. The smallest 64-bit value
    // cannot pass the range test above, so here it can only mean that case: 300.0 gives 300, 2.5
    // gives the default.
    const qint64 n = v.toInteger(std::numeric_limits<qint64>::min());
    return n == std::numeric_limits<qint64>::min() ? defaut : int(n);
}

// Truncated toward zero; a number beyond 64 bits gives 0.
qint64 livreEntier64(const QJsonObject& o, const char* cle) {
    const double d = std::trunc(livreNombre(o, cle, 0));
    // The bounds lie just inside the 64-bit range of about 9.22e18, as converting a double outside
    // it would be undefined behaviour.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return 0;
    return qint64(d);
}

// Anything but an array reads as an empty one, so the loops over it simply do not run.
QJsonArray livreElements(const QJsonObject& o, const char* cle) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isArray() ? v.toArray() : QJsonArray();
}

// The four values go straight into the cell's or text's own object, beside its other keys, where
// livreLireRect looks for them.
void livreEcrireRect(QJsonObject& o, const QRectF& r) {
    o.insert(QStringLiteral("x"), r.x());
    o.insert(QStringLiteral("y"), r.y());
    o.insert(QStringLiteral("largeur"), r.width());
    o.insert(QStringLiteral("hauteur"), r.height());
}

QRectF livreLireRect(const QJsonObject& o) {
    return QRectF(livreNombre(o, "x", 0), livreNombre(o, "y", 0), livreNombre(o, "largeur", 0),
                  livreNombre(o, "hauteur", 0));
}

QJsonObject livrePageVersJson(const LivrePage& page) {
    QJsonArray cellules;
    for (const FreeCell& c : page.cellules) {
        QJsonObject o;
        livreEcrireRect(o, c.rect);
        // Enumerations are written as words, so the file does not depend on their numeric values.
        o.insert(QStringLiteral("ajustement"), c.ajustement == Fit ? QStringLiteral("adapter") : QStringLiteral("remplir"));
        o.insert(QStringLiteral("photo"), c.photo);
        o.insert(QStringLiteral("legende"), c.caption);
        cellules.append(o);
    }
    QJsonArray textes;
    for (const LivreTexte& t : page.textes) {
        QJsonObject o;
        o.insert(QStringLiteral("role"), t.role == Titre     ? QStringLiteral("titre")
                                         : t.role == Legende ? QStringLiteral("legende")
                                                             : QStringLiteral("libre"));
        o.insert(QStringLiteral("texte"), t.texte);
        o.insert(QStringLiteral("taille_pt"), t.taille_pt);
        o.insert(QStringLiteral("police"), t.police != Produit ? QStringLiteral("systeme") : QStringLiteral("produit"));
        o.insert(QStringLiteral("align_h"), t.align_h == 2   ? QStringLiteral("droite")
                                            : t.align_h == 1 ? QStringLiteral("centre")
                                                             : QStringLiteral("gauche"));
        o.insert(QStringLiteral("align_v"), t.align_v == 1   ? QStringLiteral("milieu")
                                            : t.align_v == 2 ? QStringLiteral("bas")
                                                             : QStringLiteral("haut"));
        // The #rrggbb form carries no alpha.
        o.insert(QStringLiteral("couleur"), t.couleur.name(QColor::HexRgb));
        livreEcrireRect(o, t.rect);
        textes.append(o);
    }
    QJsonObject o;
    o.insert(QStringLiteral("cellules"), cellules);
    o.insert(QStringLiteral("textes"), textes);
    return o;
}

// The inverse of livrePageVersJson. An array element that is not an object converts to an empty
// one and still adds a cell or text made of defaults, so the number and order of entries are kept.
LivrePage livrePageDepuisJson(const QJsonObject& o) {
    LivrePage page;
    for (const QJsonValue& v : livreElements(o, "cellules")) {
        const QJsonObject c = v.toObject();
        FreeCell cellule;
        cellule.rect = livreLireRect(c);
        // Only the exact word "adapter" gives Fit; an absent or unknown word gives Fill.
        cellule.ajustement = livreChaine(c, "ajustement") == QLatin1String("adapter") ? Fit : Fill;
        // Without a usable number the cell gets -1, which indexes no photo.
        cellule.photo = livreEntier(c, "photo", -1);
        cellule.caption = livreChaine(c, "legende");
        page.cellules.append(cellule);
    }
    for (const QJsonValue& v : livreElements(o, "textes")) {
        const QJsonObject t = v.toObject();
        LivreTexte texte;
        const QString role = livreChaine(t, "role");
        texte.role = role == QLatin1String("titre") ? Titre : role == QLatin1String("legende") ? Legende : Libre;
        texte.texte = livreChaine(t, "texte");
        texte.taille_pt = livreNombre(t, "taille_pt", 14);
        texte.police = livreChaine(t, "police") == QLatin1String("systeme") ? Systeme : Produit;
        const QString h = livreChaine(t, "align_h"), vv = livreChaine(t, "align_v");
        // Unknown words fall to 0, the value written as "gauche" here and as "haut" for the
        // vertical alignment.
        texte.align_h = h == QLatin1String("centre") ? 1 : h == QLatin1String("droite") ? 2 : 0;
        texte.align_v = vv == QLatin1String("bas") ? 2 : vv == QLatin1String("milieu") ? 1 : 0;
        const QString couleur = livreChaine(t, "couleur");
        // The name is checked first because an unreadable one would give an invalid colour; black
        // takes its place.
        texte.couleur = QColor::isValidColorName(couleur) ? QColor::fromString(couleur) : QColor(0, 0, 0);
        texte.rect = livreLireRect(t);
        page.textes.append(texte);
    }
    return page;
}

}  // namespace

QString livresDirPourCatalogue(const QString& cheminCatalogue) {
    const QFileInfo info(cheminCatalogue);
    // Only the last suffix is dropped: "/a/nord.ete.cat" gives "/a/nord.ete.livres".
    return QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".livres"));
}

QString livreFichierDuNom(const QString& nom) {
    // The rule of the template files, whose blank default differs.
    return nom.trimmed().isEmpty() ? QStringLiteral("livre.json") : templateFileName(nom);
}

QString livreCheminProjet(const QString& dossier, const QString& nom) {
    return QDir(dossier).filePath(livreFichierDuNom(nom));
}

QByteArray livreVersJson(const LivreProjet& p) {
    QJsonObject o;
    // livreDepuisJson accepts this number alone, so raising it here without extending the reader
    // makes new files unreadable.
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("nom"), p.nom);
    o.insert(QStringLiteral("format"), p.format);
    o.insert(QStringLiteral("fond_perdu_mm"), p.fond_perdu_mm);
    o.insert(QStringLiteral("marge_securite_mm"), p.marge_securite_mm);
    o.insert(QStringLiteral("epaisseur_feuille_mm"), p.epaisseur_feuille_mm);
    o.insert(QStringLiteral("couverture_a_plat"), p.couverture_a_plat);
    o.insert(QStringLiteral("fond_perdu_compris"), p.fond_perdu_compris);
    o.insert(QStringLiteral("traits_de_coupe"), p.traits_de_coupe);
    o.insert(QStringLiteral("dpi"), p.dpi);
    QJsonArray photos;
    for (const LivrePhoto& ph : p.photos) {
        QJsonObject e;
        e.insert(QStringLiteral("id"), double(ph.id));
        e.insert(QStringLiteral("empreinte"), double(ph.empreinte));
        e.insert(QStringLiteral("chemin"), ph.chemin);
        e.insert(QStringLiteral("nom"), ph.nom);
        photos.append(e);
    }
    o.insert(QStringLiteral("photos"), photos);
    o.insert(QStringLiteral("couverture"), livrePageVersJson(p.couverture));
    QJsonArray pages;
    for (const LivrePage& page : p.pages) pages.append(livrePageVersJson(page));
    o.insert(QStringLiteral("pages"), pages);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool livreDepuisJson(const QByteArray& octets, const QString& chemin, LivreProjet* p, QString* erreur) {
    const QJsonDocument doc = QJsonDocument::fromJson(octets);
    // Bytes that do not parse give a null document, so this test covers broken JSON as well as a
    // top-level array.
    if (!doc.isObject()) return livreEchec(erreur, QStringLiteral("Livre illisible%1: %2").arg(kInsecableLivre, chemin));
    const QJsonObject o = doc.object();
    // A missing version reads as 0 and is refused too.
    if (livreEntier(o, "version", 0) != 1) return livreEchec(erreur, QStringLiteral("Version de livre inconnue."));
    // Everything is read into a local project and moved to *p at the end, so a refused document
    // leaves the caller's project intact.
    LivreProjet lu;
    lu.nom = livreChaine(o, "nom");
    lu.format = livreChaine(o, "format");
    lu.fond_perdu_mm = livreNombre(o, "fond_perdu_mm", 3);
    lu.marge_securite_mm = livreNombre(o, "marge_securite_mm", 5);
    lu.epaisseur_feuille_mm = livreNombre(o, "epaisseur_feuille_mm", 0.12);
    lu.couverture_a_plat = livreBooleen(o, "couverture_a_plat", true);
    lu.fond_perdu_compris = livreBooleen(o, "fond_perdu_compris", true);
    lu.traits_de_coupe = livreBooleen(o, "traits_de_coupe", false);
    lu.dpi = livreEntier(o, "dpi", 300);
    for (const QJsonValue& v : livreElements(o, "photos")) {
        const QJsonObject e = v.toObject();
        lu.photos.append({livreEntier64(e, "id"), livreEntier64(e, "empreinte"), livreChaine(e, "chemin"),
                          livreChaine(e, "nom")});
    }
    const QJsonValue couverture = o.value(QLatin1String("couverture"));
    // A book without a cover object gets the page that an empty object gives, with no cells and no
    // texts.
    lu.couverture = livrePageDepuisJson(couverture.isObject() ? couverture.toObject() : QJsonObject());
    for (const QJsonValue& v : livreElements(o, "pages")) lu.pages.append(livrePageDepuisJson(v.toObject()));
    // Comes after all fields are read, so that it sees the whole project with the defaults filled
    // in.
    livreNormaliser(lu);
    *p = std::move(lu);
    return true;
}

bool livreEnregistrer(const LivreProjet& p, const QString& chemin, QString* erreur) {
    // The caller's project stays as it is, so after a save it may differ from what the file holds.
    LivreProjet copie = p;
    livreNormaliser(copie);
    const QByteArray octets = livreVersJson(copie);
    const QString dossier = QFileInfo(chemin).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dossier))
        return livreEchec(erreur, QStringLiteral("Dossier des livres impossible à créer%1: %2").arg(kInsecableLivre, dossier));
    QSaveFile fichier(chemin);
    // The bytes go to a temporary file that takes the target's name only in commit. The tests run
    // in order and stop at the first failure, so a short write is never committed.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit()) {
        fichier.cancelWriting();
        return livreEchec(erreur, QStringLiteral("Écriture du livre impossible (disque plein ou dossier protégé\u00a0?)%1: %2")
                                      .arg(kInsecableLivre, chemin));
    }
    return true;
}

bool livreOuvrir(const QString& chemin, LivreProjet* p, QString* erreur) {
    std::string contenu;
    // The size limit is handed to the reader, so a file over 16 MiB ends here as unreadable,
    // before any parsing.
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), std::size_t(kTailleMaxLivre), contenu) !=
        engine::LectureFichier::ok)
        return livreEchec(erreur, QStringLiteral("Livre illisible%1: %2").arg(kInsecableLivre, chemin));
    // fromRawData borrows the bytes without copying them, so `contenu` must outlive the call; the
    // parsed project keeps its own strings.
    return livreDepuisJson(QByteArray::fromRawData(contenu.data(), qsizetype(contenu.size())), chemin, p, erreur);
}

}  // namespace vantorel::print
