// The gallery site: slugs, presets, escaping, the data object handed to the
// page, the page tokens, the order of the files and the refusals.

#include "publish/gallery_site.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace vantorel::gallery {
namespace {

// Builds small galleries in memory with generate() and checks what comes back, without a server, a
// browser or the disk. Most tests take one file out of the result with fileOf() and search its
// bytes, while dataOf() goes further and parses the JSON embedded in the index page, so that
// escaping is checked from both sides. A small tag scanner, wellFormed(), then confirms that the
// page stays balanced when hostile texts and options are combined. The tests share no state: each
// fills its own GalleryConfig and photo list. A refused gallery shows as a non-empty error
// together with an empty file list.
GalleryPhoto photo(const QString& name, std::int64_t id = 0, int proof = 0, const QString& caption = {}) {
    GalleryPhoto p;
    p.largeName = p.thumbName = p.originalName = name;
    p.caption = caption;
    p.width = 2048, p.height = 1365;
    p.photoId = id, p.proofNumber = proof;
    return p;
}

// The pointer leads into site.files, so it is valid only while that site exists and its list is
// unchanged. A path that is absent gives nullptr; most callers dereference the result directly and
// count on the file being there.
const SiteFile* fileOf(const GeneratedSite& site, const QString& path) {
    for (const SiteFile& f : site.files)
        if (f.path == path) return &f;
    return nullptr;
}

// The data object as the page's JSON.parse reads it.
QJsonObject dataOf(const GeneratedSite& site) {
    // Each failure below returns an empty object rather than stopping the test, so a missing page
    // or element shows up in the callers as missing keys.
    const SiteFile* page = fileOf(site, QStringLiteral("index.html"));
    if (page == nullptr) return {};
    const QByteArray open = "<script id=\"arl-data\" type=\"application/json\">";
    // The opening tag is matched byte for byte, so changing the order or spacing of its attributes
    // in the page template makes every test that reads the data fail.
    const qsizetype a = page->data.indexOf(open);
    const qsizetype b = page->data.indexOf("</script>", a);
    if (a < 0 || b < 0) return {};
    // The slice starts just after the opening tag and stops at the first end tag. A text that
    // leaked a raw end tag into the JSON would cut it short here, and the parse would give an
    // empty object.
    const QByteArray json = page->data.mid(a + open.size(), b - a - open.size());
    return QJsonDocument::fromJson(json).object();
}

// Accents are dropped, letters are lowered and each run of other characters becomes one hyphen,
// with none at either end: in the first row " : " between 2026 and aperçu gives a single "-". When
// nothing usable remains, as with punctuation alone, Cyrillic or an empty title, the slug is
// "galerie", so it is never empty in these cases.
TEST(GallerySlug, Table) {
    const struct {
        const char* title;
        const char* slug;
    } cases[] = {
        {"Été 2026 : aperçu", "ete-2026-apercu"},
        {" Été 2026 !! ", "ete-2026"},
        {"!!! ?? ...", "galerie"},
        {"Свадьба", "galerie"},
        {"", "galerie"},
        {"Mariage  --  Léa & Noé", "mariage-lea-noe"},
        {"ÇA", "ca"},
    };
    // The table holds UTF-8 literals, so both sides go through fromUtf8; a Latin-1 conversion
    // would turn each accented letter into two characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(slugify(QString::fromUtf8(c.title)), QString::fromUtf8(c.slug));
    }
}

TEST(GalleryPreset, BothPresetsAndAnother) {
    GalleryConfig base;
    // Values that neither preset sets here (1 and 70) make it visible whether a preset wrote the
    // field or left it alone.
    base.downloadMode = 1, base.watermarkOpacity = 70, base.title = QStringLiteral("T");
    GalleryConfig proofs = base;
    applyPreset(ProtectedProofs, &proofs);
    EXPECT_EQ(proofs.downloadMode, 0);
    EXPECT_FALSE(proofs.zipAll);
    EXPECT_TRUE(proofs.watermarkEnabled);
    EXPECT_EQ(proofs.watermarkOpacity, 40);
    EXPECT_EQ(proofs.watermarkPosition, 8);
    EXPECT_EQ(proofs.watermarkSize, 22);
    EXPECT_TRUE(proofs.passwordEnabled);
    // A preset changes the publishing options only; texts already typed, such as the title, must
    // survive it.
    EXPECT_EQ(proofs.title, base.title);

    // Delivery is applied over the proofs configuration, not over base, so that each switch has to
    // be turned back explicitly. Starting from base would let a forgotten reset of the watermark
    // or the password pass unnoticed.
    GalleryConfig delivery = proofs;
    applyPreset(Delivery, &delivery);
    EXPECT_EQ(delivery.downloadMode, 2);
    EXPECT_TRUE(delivery.zipAll);
    EXPECT_FALSE(delivery.watermarkEnabled);
    EXPECT_FALSE(delivery.passwordEnabled);
    EXPECT_EQ(delivery.watermarkOpacity, 40);  // left as it was

    // Values outside the two presets leave the configuration as it was, and their large edge is
    // 2048, the same as for Delivery.
    for (GalleryPreset other : {2, -1, 7}) {
        GalleryConfig c = base;
        applyPreset(other, &c);
        EXPECT_EQ(c.downloadMode, 1);
        EXPECT_EQ(c.watermarkOpacity, 70);
        EXPECT_FALSE(c.passwordEnabled);
        EXPECT_EQ(presetLargeEdge(other), 2048);
    }
    // A null configuration must be tolerated. There is nothing to compare; the test only has to
    // survive the call.
    applyPreset(ProtectedProofs, nullptr);
    EXPECT_EQ(presetLargeEdge(ProtectedProofs), 1600);
    EXPECT_EQ(presetLargeEdge(Delivery), 2048);
}

// The ampersand has to be replaced first: were "<" handled before it, "&lt;" would become
// "&amp;lt;". Text that already looks escaped is still plain text, so "&amp;" turns into
// "&amp;amp;". The apostrophe stays as it is, which is enough as long as attributes are written
// between double quotes.
TEST(GalleryHtml, EscapesOnceInOrder) {
    EXPECT_EQ(escapeHtml(QStringLiteral("a & <b> \"c\" 'd' &amp;")),
              QStringLiteral("a &amp; &lt;b&gt; &quot;c&quot; 'd' &amp;amp;"));
}

TEST(GalleryData, Keys) {
    const struct {
        int downloadMode;
        const char* download;
        bool hasOriginal;
    } cases[] = {{0, "none", false}, {1, "web", false}, {2, "orig", true}, {5, "none", false}};
    // Mode 5 is outside the known range and falls back to "none", the choice that offers the
    // least. Only mode 2 publishes the name of the original file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downloadMode);
        GalleryConfig config;
        config.title = QStringLiteral("Noces <d'or> & \"fête\"");
        config.downloadMode = c.downloadMode;
        // Three lists go in and two come out: the first name is trimmed to "Album", the blank one
        // is dropped along with its quota of 4, and the quota of -3 is raised to 0.
        config.selectionLists = {{QStringLiteral("  Album  "), 30}, {QStringLiteral("   "), 4}, {QStringLiteral("Tirages"), -3}};
        // The three photos cover the optional keys: one with no caption, id or proof number, one
        // with all of them, and one whose original name is empty.
        GalleryPhoto bare = photo(QStringLiteral("a.jpg"));
        GalleryPhoto full = photo(QStringLiteral("b.jpg"), 42, 7, QStringLiteral("Légende"));
        GalleryPhoto noOriginal = photo(QStringLiteral("c.jpg"), 3);
        noOriginal.originalName.clear();
        const GeneratedSite site = generate(config, {bare, full, noOriginal}, {}, {});
        ASSERT_TRUE(site.error.isEmpty());
        const QJsonObject d = dataOf(site);
        EXPECT_EQ(d.value("slug").toString(), QStringLiteral("noces-d-or-fete"));
        EXPECT_EQ(d.value("title").toString(), config.title);
        EXPECT_EQ(d.value("download").toString(), QString::fromLatin1(c.download));
        // Compared as a QJsonValue because toBool() would also read a missing key as false; here
        // an absent key is Undefined and the test fails.
        EXPECT_EQ(d.value("captions"), QJsonValue(false));
        EXPECT_EQ(d.value("zip"), QJsonValue(false));
        // An absent key and an empty string both read as empty through toString(), so this accepts
        // either.
        EXPECT_EQ(d.value("email").toString(), QString());
        const QJsonArray lists = d.value("lists").toArray();
        // A hard stop is needed before indexing, since a shorter array would make the next lines
        // read past its end.
        ASSERT_EQ(lists.size(), 2);
        // The extra parentheses keep the commas inside the braces from being taken as macro
        // argument separators.
        EXPECT_EQ(lists[0].toObject(), (QJsonObject{{"n", "Album"}, {"q", 30}}));
        EXPECT_EQ(lists[1].toObject(), (QJsonObject{{"n", "Tirages"}, {"q", 0}}));
        const QJsonArray ps = d.value("photos").toArray();
        ASSERT_EQ(ps.size(), 3);
        const QJsonObject a = ps[0].toObject(), b = ps[1].toObject(), n = ps[2].toObject();
        // QJsonObject returns its keys sorted, hence the alphabetical lists. Comparing the whole
        // set also proves that a photo with an empty caption, id 0 and proof number 0 carries no
        // "c", "i" or "n" key.
        EXPECT_EQ(a.keys(), c.hasOriginal ? QStringList({"h", "l", "o", "t", "w"}) : QStringList({"h", "l", "t", "w"}));
        if (c.hasOriginal) EXPECT_EQ(b.value("o").toString(), QStringLiteral("b.jpg"));
        else EXPECT_FALSE(b.contains("o"));
        EXPECT_FALSE(n.contains("o"));  // an empty original name is left out
        EXPECT_EQ(b.value("c").toString(), QStringLiteral("Légende"));
        // The id is a 64-bit value, so it is read with toInteger() rather than toInt().
        EXPECT_EQ(b.value("i").toInteger(), 42);
        EXPECT_EQ(b.value("n").toInt(), 7);
        EXPECT_EQ(b.value("w").toInt(), 2048);
        EXPECT_EQ(b.value("h").toInt(), 1365);
        EXPECT_EQ(n.value("i").toInteger(), 3);
        EXPECT_FALSE(n.contains("n"));
        // Escaped in the page, unescaped in the data.
        const QByteArray page = fileOf(site, "index.html")->data;
        // The title is a text node here, so the apostrophe of "d'or" stays raw while the angle
        // brackets, the ampersand and the double quotes become entities.
        EXPECT_TRUE(page.contains("<h1>Noces &lt;d'or&gt; &amp; &quot;fête&quot;</h1>"));
        EXPECT_TRUE(page.contains("<title>Noces &lt;d'or&gt; &amp; &quot;fête&quot;</title>"));
    }
}

// A name of spaces and a null name both count as blank, whatever their quota. The key disappears
// altogether instead of holding an empty array, so a reader of the data can test for its presence.
TEST(GalleryData, BlankListsGiveNoKey) {
    GalleryConfig config;
    config.selectionLists = {{QStringLiteral(" "), 3}, {QString(), 0}};
    const GeneratedSite site = generate(config, {photo("a.jpg")}, {}, {});
    EXPECT_FALSE(dataOf(site).contains("lists"));
}

// A caption never ends the data element nor puts the parser in a script
// escape state: no "<" nor ">" is left in the JSON, which still reads the same.
TEST(GalleryData, CaptionsCannotBreakThePage) {
    // The samples cover an end tag in lower case, one in upper case with a space before ">", and a
    // comment opener followed by a script tag. HTML parsers ignore case in tag names, so escaping
    // only the exact lower-case form would not be enough.
    const QString captions[] = {QStringLiteral("a</script><b>"), QStringLiteral("a<!--<script>b"),
                                QStringLiteral("x</SCRIPT >y -->")};
    for (const QString& caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        GalleryConfig config;
        const GeneratedSite site = generate(config, {photo("a.jpg", 1, 0, caption), photo("b.jpg")}, {}, {});
        const QByteArray page = fileOf(site, "index.html")->data;
        // The search starts at the id attribute, past the "<" of the opening tag, so that this
        // bracket is not counted among those of the content.
        const qsizetype a = page.indexOf("id=\"arl-data\"");
        const qsizetype b = page.indexOf("</script>", a);
        const QByteArray element = page.mid(a, b - a);
        // The rest of the opening tag is skipped up to its ">"; what follows is the JSON alone.
        EXPECT_FALSE(element.mid(element.indexOf('>') + 1).contains('<'));
        // The other half of the rule: the escapes must decode back to the exact caption, so
        // removing or replacing the brackets would fail here.
        EXPECT_EQ(dataOf(site).value("photos").toArray()[0].toObject().value("c").toString(), caption);
        // The element that loads the page's script follows its normal form, which shows that the
        // caption did not swallow or alter it.
        EXPECT_TRUE(page.contains("<script src=\"assets/gallery.js\"></script>"));
    }
}

// The first half looks at a nearly default configuration, where optional blocks must vanish
// completely, wrapper element included. The second half fills every one of those options and
// expects the blocks back with their texts escaped.
TEST(GalleryPage, Tokens) {
    GalleryConfig config;
    config.title = QStringLiteral("Titre");
    GeneratedSite site = generate(config, {photo("a.jpg")}, {}, {});
    QByteArray page = fileOf(site, "index.html")->data;
    EXPECT_FALSE(page.contains("class=\"studio\""));
    EXPECT_FALSE(page.contains("class=\"sub\""));
    EXPECT_FALSE(page.contains("gallery.zip"));
    EXPECT_TRUE(page.contains("<footer class=\"foot\"></footer>"));  // badge on, label empty
    // Without a contact address the page offers the "finish" control; with one it offers "send"
    // instead. The two ids are alternatives and never appear together.
    EXPECT_TRUE(page.contains("id=\"selfinish\""));
    EXPECT_FALSE(page.contains("id=\"selsend\""));
    EXPECT_TRUE(page.contains("id=\"selhiderej\""));
    EXPECT_TRUE(page.contains("id=\"boxrej\""));
    EXPECT_TRUE(page.contains("id=\"boxnote\""));
    EXPECT_FALSE(page.contains("id=\"boxdl\""));
    // Any token left unreplaced would show to visitors as @NAME@. This is checked before the title
    // below takes the form of a token on purpose.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("@[A-Z_]+@")).match(QString::fromUtf8(page)).hasMatch());

    config.studioName = QStringLiteral("Atelier & Co");
    config.subtitle = QStringLiteral("Sous-titre");
    config.zipAll = true;
    config.badgeLabel = QStringLiteral("Ardelune");
    config.badgeUrl = QStringLiteral("https://example.org/?a=1&b=2");
    config.contactEmail = QStringLiteral("studio@example.org");
    config.allowReject = false;
    config.allowComments = false;
    config.downloadMode = 1;
    config.title = QStringLiteral("@DATA_JSON@");  // a token name in a text is not expanded
    site = generate(config, {photo("a.jpg")}, {}, {});
    page = fileOf(site, "index.html")->data;
    // The title must come out literally, which requires replacement in a single pass or an
    // equivalent: expanding tokens again over inserted texts would paste the whole JSON into the
    // title. The studio name is appended after a comma in this element only, not in the h1.
    EXPECT_TRUE(page.contains("<title>@DATA_JSON@, Atelier &amp; Co</title>"));
    EXPECT_TRUE(page.contains("<p class=\"studio\">Atelier &amp; Co</p>\n  <h1>@DATA_JSON@</h1>\n  <p class=\"sub\">Sous-titre</p>"));
    EXPECT_TRUE(page.contains("<a href=\"gallery.zip\" download>Tout télécharger</a>"));
    // The address goes into an attribute, so its "&" is written as "&amp;"; the browser decodes it
    // back when the link is followed.
    EXPECT_TRUE(page.contains("Galerie créée avec <a href=\"https://example.org/?a=1&amp;b=2\">Ardelune</a>"));
    EXPECT_TRUE(page.contains("id=\"selsend\""));
    EXPECT_FALSE(page.contains("selhiderej"));
    EXPECT_FALSE(page.contains("boxrej"));
    EXPECT_FALSE(page.contains("boxnote"));
    EXPECT_TRUE(page.contains("id=\"boxdl\""));
    config.showBadge = false;
    // The temporary site lives until the end of this statement, long enough for its bytes to be
    // copied into page. Keeping the pointer returned by fileOf() would leave it dangling.
    page = fileOf(generate(config, {photo("a.jpg")}, {}, {}), "index.html")->data;
    EXPECT_TRUE(page.contains("<footer class=\"foot\"></footer>"));
}

// Balanced elements (void ones and self-closed SVG shapes aside), raw text of
// script elements skipped, every id once; the ids found into *ids.
bool wellFormed(const QByteArray& html, QStringList* ids, std::string* why) {
    // Void elements have no end tag, so they must never be pushed on the stack of open elements.
    static const QSet<QByteArray> voids = {"meta", "link", "img", "input", "br", "hr", "source", "wbr"};
    QList<QByteArray> open;
    const QRegularExpression idAttr(QStringLiteral("\\bid=\"([^\"]*)\""));
    qsizetype i = 0;
    while ((i = html.indexOf('<', i)) >= 0) {
        if (html.mid(i, 4) == "<!--") {
            i = html.indexOf("-->", i);
            // The comma expression stores the reason and then returns false, so *why is set on
            // each failing path and left untouched on success.
            if (i < 0) return *why = "unclosed comment", false;
            continue;
        }
        // A tag is taken to end at the first ">", so a raw ">" inside an attribute value would cut
        // it short. The page has to write it as an entity for this scan to hold.
        const qsizetype end = html.indexOf('>', i);
        if (end < 0) return *why = "unclosed tag", false;
        const QByteArray tag = html.mid(i + 1, end - i - 1);
        i = end + 1;
        if (tag.startsWith('!')) continue;  // doctype
        if (tag.startsWith('/')) {
            const QByteArray name = tag.mid(1).trimmed().toLower();
            // An end tag may close only the innermost open element: "<b><i></b>" fails at "</b>"
            // because "i" is on top of the stack.
            if (open.isEmpty() || open.last() != name) return *why = "</" + name.toStdString() + "> out of place", false;
            open.removeLast();
            continue;
        }
        const QByteArray name = tag.left(tag.indexOf(' ') < 0 ? tag.size() : tag.indexOf(' ')).toLower();
        // The ids are gathered before the void and script cases leave the loop body, so those
        // elements count too; "arl-data" sits on a script element and would be missed otherwise.
        QRegularExpressionMatchIterator m = idAttr.globalMatch(QString::fromUtf8(tag));
        while (m.hasNext()) {
            const QString id = m.next().captured(1);
            // The list also serves as the record of ids already seen, so the caller must pass it
            // empty.
            if (ids->contains(id)) return *why = "id twice: " + id.toStdString(), false;
            ids->append(id);
        }
        if (voids.contains(name) || tag.endsWith('/')) continue;
        if (name == "script") {  // raw text up to its end tag
            const qsizetype close = html.indexOf("</script>", i);
            if (close < 0) return *why = "unclosed script", false;
            // Resumes after the nine characters of the end tag. The content is never scanned, so a
            // "<" in script code cannot be mistaken for a tag.
            i = close + 9;
            continue;
        }
        open.append(name);
    }
    if (!open.isEmpty()) return *why = "unclosed <" + open.last().toStdString() + ">", false;
    return true;
}

TEST(GalleryPage, WellFormedWithEveryOption) {
    // Six bits give the 64 combinations. Bits 1 and 16 each drive two options at once. Mask 41,
    // for example, is 32 + 8 + 1: original downloads, a contact address, and a studio name with a
    // badge label.
    for (int mask = 0; mask < 64; ++mask) {
        SCOPED_TRACE(mask);
        GalleryConfig config;
        config.title = QStringLiteral("Noces <b>\"d'or\"</b> & fête");
        // The texts hold an end tag and a comment opener, which would unbalance the page or
        // swallow its remainder if one of them were inserted unescaped.
        if (mask & 1) config.studioName = QStringLiteral("Atelier </p>");
        if (mask & 2) config.subtitle = QStringLiteral("<!-- sous-titre");
        config.zipAll = mask & 4;
        config.contactEmail = (mask & 8) ? QStringLiteral("a@b.c") : QString();
        config.allowReject = mask & 16;
        config.allowComments = mask & 16;
        config.downloadMode = (mask & 32) ? 2 : 0;
        config.badgeLabel = (mask & 1) ? QStringLiteral("Ardelune") : QString();
        const GeneratedSite site = generate(config, {photo("a.jpg", 1, 1, QStringLiteral("a<!--<script>b")), photo("b.jpg")}, {}, {});
        ASSERT_TRUE(site.error.isEmpty());
        QStringList ids;
        std::string why;
        EXPECT_TRUE(wellFormed(fileOf(site, "index.html")->data, &ids, &why)) << why;
        // These ids must be present under each mask, whatever blocks the options remove.
        for (const char* id : {"count", "grid", "selbar", "selchips", "selcount", "selview", "selclear", "box", "boxcount",
                               "boxlists", "boxfav", "boxplay", "boxclose", "boxprev", "boximg", "boxcap", "boxnext",
                               "recap", "recapbody", "recapname", "recapacts", "toast", "arl-data"})
            EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
        EXPECT_EQ(ids.contains(QStringLiteral("selsend")), bool(mask & 8));
        EXPECT_EQ(ids.contains(QStringLiteral("selfinish")), !(mask & 8));
    }
}

// The order of the list is part of the contract: the page first, then its assets, the font with
// its licence, and the access files last. Trailing slashes of the server path are dropped, so
// "/srv/www/g//" gives "/srv/www/g/.htpasswd".
TEST(GallerySite, FileOrderAndFont) {
    GalleryConfig config;
    config.passwordEnabled = true;
    config.password = QStringLiteral("secret");
    config.serverPath = QStringLiteral("/srv/www/g//");
    const GeneratedSite site = generate(config, {photo("a.jpg")}, "TTF", "OFL");
    QStringList paths;
    for (const SiteFile& f : site.files) paths << f.path;
    EXPECT_EQ(paths, (QStringList{"index.html", "assets/style.css", "assets/gallery.js", "assets/fonts/HankenGrotesk.ttf",
                                  "assets/fonts/OFL.txt", ".htaccess", ".htpasswd"}));
    EXPECT_EQ(fileOf(site, "assets/fonts/HankenGrotesk.ttf")->data, "TTF");
    EXPECT_EQ(fileOf(site, "assets/fonts/OFL.txt")->data, "OFL");
    EXPECT_TRUE(fileOf(site, "assets/style.css")->data.startsWith("@font-face{font-family:\"Hanken Grotesk\""));
    EXPECT_TRUE(fileOf(site, ".htaccess")->data.contains("AuthUserFile \"/srv/www/g/.htpasswd\"\n"));
    // Only the start is compared: "$apr1$" names Apache's MD5 password scheme, and what follows
    // depends on the salt. The clear password is not expected in the file.
    EXPECT_TRUE(fileOf(site, ".htpasswd")->data.startsWith("client:$apr1$"));
    EXPECT_TRUE(fileOf(site, "assets/gallery.js")->data.contains("arl-sel-"));

    const GeneratedSite plain = generate(GalleryConfig{}, {photo("a.jpg")}, {}, {});
    // The size is asserted first because the next lines index the list. Without a font or a
    // password only the page, the style sheet and the script remain, and index 1 is the style
    // sheet.
    ASSERT_EQ(plain.files.size(), 3);
    EXPECT_FALSE(plain.files[1].data.contains("@font-face"));
    // With no font the placeholder must be replaced by nothing, not left in the style sheet.
    EXPECT_FALSE(plain.files[1].data.contains("@FONT_FACE@"));
}

// Each row repairs the problem reported by the row before, which fixes the order of the checks:
// photos, password, server path, font licence. The first row breaks all four and reports only the
// missing photo. The last one shows that the licence is required without a password as well.
TEST(GallerySite, RefusalsInOrder) {
    GalleryConfig all;
    all.passwordEnabled = true;
    const QString noPhoto = QStringLiteral("Aucune photo à publier.");
    const QString emptyPassword = QStringLiteral("Mot de passe activé mais vide.");
    const QString noPath = QStringLiteral(
        "Le mot de passe nécessite le chemin absolu du dossier sur le serveur (champ « Chemin serveur » du profil de "
        "publication).");
    const QString noLicence = QStringLiteral("Police embarquée sans sa licence (OFL.txt manquant).");
    GalleryConfig withPassword = all;
    withPassword.password = QStringLiteral("x");
    GalleryConfig complete = withPassword;
    complete.serverPath = QStringLiteral("/srv");
    const struct {
        GalleryConfig config;
        int photos;
        QString error;
    } cases[] = {
        {all, 0, noPhoto},
        {all, 1, emptyPassword},
        {withPassword, 1, noPath},
        {complete, 1, noLicence},
        {GalleryConfig{}, 1, noLicence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        QList<GalleryPhoto> photos;
        for (int i = 0; i < c.photos; ++i) photos << photo("a.jpg");
        // The font is given without its licence in every row, so the final check is always waiting
        // behind the earlier ones.
        const GeneratedSite site = generate(c.config, photos, "TTF", {});
        EXPECT_EQ(site.error, c.error);
        // A refusal must leave nothing that could be published by mistake, not even the files that
        // do not depend on the faulty option.
        EXPECT_TRUE(site.files.isEmpty());
    }
}

}  // namespace
}  // namespace vantorel::gallery
