/*
 * Builds the files of a gallery site in memory from its options and photos. The generator first
 * refuses unusable settings, then turns the photos into JSON and the options into HTML fragments,
 * and puts both into templates read from the Qt resources. Text takes one of two paths: what goes
 * into the markup is escaped as HTML, while what goes into the data element stays plain and has
 * its angle brackets rewritten as JSON escapes. The slug and preset helpers keep no state; the
 * templates are loaded on first use and kept for the life of the process.
 */
#include "publish/gallery_site.h"

#include "publish/htpasswd.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

// Kept outside any namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope; used inside one, it would not link.
static void initialiserGalerieAssets() { Q_INIT_RESOURCE(gallery_assets); }

namespace vantorel::gallery {

namespace {

QByteArray galerieAsset(const char* name) {
    // Registers the resources before the first read. The initialiser of a local static runs once,
    // even when several threads arrive together.
    static const bool init = (initialiserGalerieAssets(), true);
    (void)init;
    QFile f(QStringLiteral(":/gallery/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Each of these three reads its asset on the first call and then returns the same bytes by
// reference, so a caller may hold the reference without copying.
const QByteArray& galeriePage() { static const QByteArray t = galerieAsset("index.html"); return t; }
const QByteArray& galerieStyle() { static const QByteArray t = galerieAsset("style.css"); return t; }
const QByteArray& galerieScript() { static const QByteArray t = galerieAsset("gallery.js"); return t; }

// The icon is hidden from screen readers by aria-hidden, so a button made of it needs its own
// aria-label.
QString galerieIcone(const char* body) {
    return QStringLiteral("<svg viewBox=\"0 0 24 24\" aria-hidden=\"true\" focusable=\"false\">%1</svg>")
        .arg(QLatin1String(body));
}

// The icon constants hold only the inside of an svg element, drawn for the 24 x 24 box that
// galerieIcone supplies. They use currentColor, so the style sheet sets their colour through the
// text colour.
const char kHeart[] =
    "<path d=\"M12 21s-7.5-4.6-9.6-9.2C1 8.6 3 5 6.6 5c2.1 0 3.6 1.2 5.4 3.2C13.8 6.2 15.3 5 17.4 5 21 5 23 8.6 21.6 "
    "11.8 19.5 16.4 12 21 12 21z\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.8\" stroke-linejoin=\"round\"/>";
const char kPlay[] = "<path d=\"M8 5v14l11-7z\" fill=\"currentColor\"/>";
const char kClose[] = "<path d=\"M6 6l12 12M18 6L6 18\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\"/>";
const char kPrev[] =
    "<path d=\"M15 5l-7 7 7 7\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"/>";
const char kNext[] =
    "<path d=\"M9 5l7 7-7 7\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"/>";
const char kReject[] =
    "<circle cx=\"12\" cy=\"12\" r=\"8.5\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.8\"/><path d=\"M6 "
    "18L18 6\" stroke=\"currentColor\" stroke-width=\"1.8\"/>";
const char kDownload[] =
    "<path d=\"M12 4v11M7 10l5 5 5-5M5 20h14\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";

// Everything put in this object can be read by whoever opens the page; the password, its user and
// the server path are left out. Values go in as plain text: escaping them as HTML here would make
// "&amp;" part of the title or caption itself.
QJsonObject galerieDonnees(const GalleryConfig& c, const QList<GalleryPhoto>& photos, const QString& slug) {
    QJsonObject d;
    d.insert(QStringLiteral("slug"), slug);
    d.insert(QStringLiteral("title"), c.title);
    d.insert(QStringLiteral("email"), c.contactEmail);
    d.insert(QStringLiteral("captions"), c.showCaptions);
    // Values other than 1 and 2, negative ones included, mean no download.
    d.insert(QStringLiteral("download"), c.downloadMode == 2   ? QStringLiteral("orig")
                                         : c.downloadMode == 1 ? QStringLiteral("web")
                                                               : QStringLiteral("none"));
    d.insert(QStringLiteral("zip"), c.zipAll);
    QJsonArray lists;
    for (const SelectionList& l : c.selectionLists) {
        // A name made only of spaces is dropped, and "lists" is left out when no name remains. A
        // negative quota is written as 0, so the page sees a single value for "no quota".
        const QString name = l.name.trimmed();
        if (name.isEmpty()) continue;
        lists.append(QJsonObject{{QStringLiteral("n"), name}, {QStringLiteral("q"), l.quota < 0 ? 0 : l.quota}});
    }
    if (!lists.isEmpty()) d.insert(QStringLiteral("lists"), lists);
    QJsonArray ps;
    for (const GalleryPhoto& p : photos) {
        QJsonObject o;
        o.insert(QStringLiteral("l"), p.largeName);
        o.insert(QStringLiteral("t"), p.thumbName);
        // The name of the full-resolution copy is published only in mode 2; in the other modes the
        // page does not reveal it, even when the photo has one.
        if (c.downloadMode == 2 && !p.originalName.isEmpty()) o.insert(QStringLiteral("o"), p.originalName);
        if (!p.caption.isEmpty()) o.insert(QStringLiteral("c"), p.caption);
        o.insert(QStringLiteral("w"), p.width);
        o.insert(QStringLiteral("h"), p.height);
        // The cast picks one overload: std::int64_t is `long` on 64-bit Linux, while QJsonValue
        // takes a `long long`, and the plain value would be ambiguous.
        if (p.photoId > 0) o.insert(QStringLiteral("i"), qint64(p.photoId));
        if (p.proofNumber > 0) o.insert(QStringLiteral("n"), p.proofNumber);
        ps.append(o);
    }
    d.insert(QStringLiteral("photos"), ps);
    return d;
}

// The data as the script element carries it: no "<" or ">" is left in the
// text, so that no caption can close the element or put the parser in a
// script-escape state; JSON reads "\u003c" as "<".
QByteArray galerieJson(const QJsonObject& data) {
    QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
    json.replace("</", "<\\/");
    json.replace("<", "\\u003c");
    json.replace(">", "\\u003e");
    return json;
}

// Replaces every "@NAME@" of the template in one pass, so that a replacement
// text holding a token name is never expanded again.
QByteArray galerieRemplir(const QByteArray& tpl, const QList<std::pair<QByteArray, QByteArray>>& tokens) {
    QByteArray out;
    out.reserve(tpl.size() + 4096);
    qsizetype i = 0;
    // `i` is the first template byte not yet copied. With "a@b @TITLE@", the "@" at 1 matches no
    // token, so "a@" is copied and `i` becomes 2; the one at 4 matches, so "b " and the value are
    // appended and `i` becomes 11, the end.
    while (i < tpl.size()) {
        const qsizetype at = tpl.indexOf('@', i);
        if (at < 0) break;
        bool done = false;
        for (const auto& [name, value] : tokens) {
            // Names carry both "@" signs, so none is the start of another and their order in the
            // list does not matter. The comparison is exact and case-sensitive.
            if (tpl.mid(at, name.size()) == name) {
                out += tpl.mid(i, at - i);
                out += value;
                i = at + name.size();
                done = true;
                break;
            }
        }
        if (!done) {
            out += tpl.mid(i, at + 1 - i);
            i = at + 1;
        }
    }
    // Copies what follows the last "@", or the whole template when it has none.
    out += tpl.mid(i);
    return out;
}

}  // namespace

QString slugify(const QString& text) {
    // Splits an accented letter into its base letter and combining marks, which the loop then
    // skips: "Été" gives "ete". Without this step "é" would fail the ASCII test and act as a
    // separator.
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    bool lastAlnum = false;
    for (QChar ch : d) {
        if (ch.category() == QChar::Mark_NonSpacing) continue;
        const QChar l = ch.toLower();
        const char16_t u = l.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            out += l;
            lastAlnum = true;
        } else if (lastAlnum) {
            out += QLatin1Char('-');
            lastAlnum = false;
        }
    }
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    return out.isEmpty() ? QStringLiteral("galerie") : out;
}

// Any value but ProtectedProofs gets the larger edge, including those that applyPreset ignores.
int presetLargeEdge(GalleryPreset preset) { return preset == ProtectedProofs ? 1600 : 2048; }

// Overwrites only the options named here. Texts, lists and the password itself are kept, so after
// the proofs preset `generate` still refuses until a password and a server path are given.
// Delivery turns the watermark off but leaves its opacity, position and size as they were.
void applyPreset(GalleryPreset preset, GalleryConfig* config) {
    if (config == nullptr) return;
    if (preset == ProtectedProofs) {
        config->downloadMode = 0;
        config->zipAll = false;
        config->watermarkEnabled = true;
        config->watermarkOpacity = 40;
        config->watermarkPosition = 8;
        config->watermarkSize = 22;
        config->passwordEnabled = true;
    } else if (preset == Delivery) {
        config->downloadMode = 2;
        config->zipAll = true;
        config->watermarkEnabled = false;
        config->passwordEnabled = false;
    }
}

QString escapeHtml(const QString& text) {
    QString s = text;
    // Must come first: done last, it would escape the entities made by the other steps, and "a<b"
    // would end as "a&amp;lt;b" instead of "a&lt;b". As single quotes are kept, the result may
    // only go into text or into attributes written with double quotes.
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

GeneratedSite generate(const GalleryConfig& c, const QList<GalleryPhoto>& photos, const QByteArray& fontBytes,
                       const QByteArray& fontLicence) {
    GeneratedSite site;
    // The checks come before any file is added, so a result with an error has no files. Only the
    // first problem found is reported.
    if (photos.isEmpty()) {
        site.error = QStringLiteral("Aucune photo à publier.");
        return site;
    }
    if (c.passwordEnabled && c.password.isEmpty()) {
        site.error = QStringLiteral("Mot de passe activé mais vide.");
        return site;
    }
    if (c.passwordEnabled && c.serverPath.isEmpty()) {
        site.error = QStringLiteral(
            "Le mot de passe nécessite le chemin absolu du dossier sur le serveur (champ « Chemin serveur » du profil "
            "de publication).");
        return site;
    }
    if (!fontBytes.isEmpty() && fontLicence.isEmpty()) {
        site.error = QStringLiteral("Police embarquée sans sa licence (OFL.txt manquant).");
        return site;
    }
    // A slug given in the configuration is used as it stands; only the title goes through slugify.
    const QString slug = c.slug.isEmpty() ? slugify(c.title) : c.slug;
    const QByteArray json = galerieJson(galerieDonnees(c, photos, slug));

    // Escaped once here and reused by several tokens; escaping again at a token would show "&amp;"
    // to the reader. The JSON above takes the raw title.
    const QString title = escapeHtml(c.title);
    const QString studio = escapeHtml(c.studioName);
    const auto u8 = [](const QString& s) { return s.toUtf8(); };
    // A disabled option gives an empty value rather than a missing entry, because a token absent
    // from this list would stay visible as "@NAME@" in the page. The badge passes both its texts
    // to one arg() call, which fills them in a single pass: a "%2" inside the address is not taken
    // for a placeholder.
    const QList<std::pair<QByteArray, QByteArray>> tokens = {
        {"@PAGE_TITLE@", u8(c.studioName.isEmpty() ? title : title + QStringLiteral(", ") + studio)},
        {"@STUDIO_LINE@", c.studioName.isEmpty() ? QByteArray() : u8(QStringLiteral("<p class=\"studio\">%1</p>\n  ").arg(studio))},
        {"@TITLE@", u8(title)},
        {"@SUBTITLE_LINE@",
         c.subtitle.isEmpty() ? QByteArray() : u8(QStringLiteral("\n  <p class=\"sub\">%1</p>").arg(escapeHtml(c.subtitle)))},
        {"@ZIP_LINK@", c.zipAll ? u8(QStringLiteral("<a href=\"gallery.zip\" download>Tout télécharger</a>")) : QByteArray()},
        {"@BADGE@", c.showBadge && !c.badgeLabel.isEmpty()
                        ? u8(QStringLiteral("<footer class=\"foot\">Galerie créée avec <a href=\"%1\">%2</a></footer>")
                                 .arg(escapeHtml(c.badgeUrl), escapeHtml(c.badgeLabel)))
                        : QByteArray("<footer class=\"foot\"></footer>")},
        {"@SEND_BTN@", c.contactEmail.isEmpty()
                           ? u8(QStringLiteral("<button type=\"button\" id=\"selfinish\" class=\"btn primary\">Terminer ma sélection</button>"))
                           : u8(QStringLiteral("<button type=\"button\" id=\"selsend\" class=\"btn primary\">Envoyer ma sélection</button>"))},
        {"@HIDEREJ_BTN@", c.allowReject ? QByteArray("<button type=\"button\" id=\"selhiderej\" class=\"btn\" hidden></button>\n    ")
                                        : QByteArray()},
        {"@BOX_REJ@", c.allowReject ? u8(QStringLiteral("<button type=\"button\" id=\"boxrej\" class=\"icon\" aria-label=\"Écarter cette photo\">%1</button>")
                                             .arg(galerieIcone(kReject)))
                                    : QByteArray()},
        {"@BOX_NOTE@", c.allowComments
                           ? u8(QStringLiteral("<div class=\"boxnote\"><input type=\"text\" id=\"boxnote\" maxlength=\"240\" "
                                               "aria-label=\"Commentaire sur cette photo\" placeholder=\"Un mot sur cette photo "
                                               "(transmis avec votre sélection)\"></div>"))
                           : QByteArray()},
        {"@BOX_DL@", c.downloadMode != 0 ? u8(QStringLiteral("<a id=\"boxdl\" class=\"icon\" href=\"#\" download aria-label=\"Télécharger cette photo\">%1</a>")
                                                  .arg(galerieIcone(kDownload)))
                                         : QByteArray()},
        {"@SVG_HEART@", u8(galerieIcone(kHeart))},
        {"@SVG_PLAY@", u8(galerieIcone(kPlay))},
        {"@SVG_CLOSE@", u8(galerieIcone(kClose))},
        {"@SVG_PREV@", u8(galerieIcone(kPrev))},
        {"@SVG_NEXT@", u8(galerieIcone(kNext))},
        {"@DATA_JSON@", json},
    };
    const QByteArray page = galerieRemplir(galeriePage(), tokens);
    // The font address is relative to the style sheet, so "fonts/" there means "assets/fonts/" in
    // the site and must match the path of the font file added below. Without a font the token
    // becomes empty and no rule is written.
    const QByteArray fontFace =
        fontBytes.isEmpty() ? QByteArray()
                            : QByteArray("@font-face{font-family:\"Hanken Grotesk\";src:url(fonts/HankenGrotesk.ttf) "
                                         "format(\"truetype\");font-weight:100 900;font-display:swap}");
    const QByteArray style = galerieRemplir(galerieStyle(), {{"@FONT_FACE@", fontFace}});

    site.files.append({QStringLiteral("index.html"), page});
    site.files.append({QStringLiteral("assets/style.css"), style});
    site.files.append({QStringLiteral("assets/gallery.js"), galerieScript()});
    if (!fontBytes.isEmpty()) {
        site.files.append({QStringLiteral("assets/fonts/HankenGrotesk.ttf"), fontBytes});
        site.files.append({QStringLiteral("assets/fonts/OFL.txt"), fontLicence});
    }
    // The two files are added together or not at all. The clear password is passed on only to make
    // the ".htpasswd" line; the page and its data do not contain it.
    if (c.passwordEnabled) {
        site.files.append({QStringLiteral(".htaccess"), htaccessText(c.serverPath)});
        site.files.append({QStringLiteral(".htpasswd"), htpasswdLine(c.passwordUser, c.password, c.passwordSalt)});
    }
    return site;
}

}  // namespace vantorel::gallery
