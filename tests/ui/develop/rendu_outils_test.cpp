/*
 * Checks the helpers around a develop render with small hand-made inputs and no view. Buffer
 * identities feed the tile signatures, so both draw on one sequence of numbers. A computed tile
 * gives the box into which heal spots are mapped, and separate rules decide whether a finished
 * tile may replace the displayed one and how render bytes become a picture. The master store is a
 * shared state passed to static functions; it ties each kept render to the master it came from, so
 * replacing or evicting the master removes both. Each test builds its own objects and depends on
 * no other test.
 */
#include "ui/develop/develop_view_rendu_outils.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <set>
#include <unordered_set>

namespace vantorel::rendu {
namespace {

// Makes a buffer the master store accepts: three samples per pixel, so 2x2 needs 12. The store
// refuses a buffer whose sample count does not match its size.
std::shared_ptr<ImageBuffer> tampon(int w, int h) {
    auto b = std::make_shared<ImageBuffer>();
    b->width = w;
    b->height = h;
    // The casts come before the products, so the count is computed as size_t and not as int.
    b->pixels.assign(size_t(w) * size_t(h) * 3, 1000);
    return b;
}

TEST(RenduIdentites, FreedBuffersNeverLendTheirIdentityToTheNextAtTheSameAddress) {
    // `vues` collects identities and `adresses` collects raw addresses. The test means something
    // only if an address comes back while its identity does not.
    std::set<uint64_t> vues;
    std::unordered_set<const void*> adresses;
    int reutilisees = 0;
    for (int i = 0; i < 200; ++i) {
        // Separate allocations, so the object's memory is freed at once and
        // the allocator hands the same address to the next buffer.
        std::shared_ptr<const ImageBuffer> b(new ImageBuffer());
        // insert() reports false for an address already seen, which counts one reuse by the
        // allocator.
        if (!adresses.insert(b.get()).second) ++reutilisees;
        const uint64_t id = identiteImage(b);
        // Zero is kept for "no image", as the null case at the end shows, so a real buffer must
        // not receive it.
        EXPECT_NE(id, 0u);
        EXPECT_EQ(identiteImage(b), id) << "stable while the buffer lives";
        EXPECT_TRUE(vues.insert(id).second) << "identity given twice at iteration " << i;
    }
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine never hands an address back this soon
    EXPECT_GT(reutilisees, 0) << "the allocator reused no address: the case is not exercised";
#endif
    EXPECT_EQ(identiteImage(nullptr), 0u);
}

TEST(RenduIdentites, DesigneFollowsTheObjectNotItsAddress) {
    std::shared_ptr<const ImageBuffer> a(new ImageBuffer());
    std::weak_ptr<const ImageBuffer> ref = a;
    EXPECT_TRUE(designe(ref, a));
    std::shared_ptr<const ImageBuffer> b(new ImageBuffer());
    EXPECT_FALSE(designe(ref, b));
    // Frees the object while `ref` still watches it. The next allocation may land on the same
    // address, and a comparison of bare pointers would then take `c` for `a`.
    a.reset();
    std::shared_ptr<const ImageBuffer> c(new ImageBuffer());
    EXPECT_FALSE(designe(ref, c));
    // An expired reference does not match a null pointer either, although locking it would give
    // null.
    EXPECT_FALSE(designe(ref, nullptr));
}

// A tile box must not be packed into a key by shifts, because its values are wider than the gaps
// between them. Here (1 << 16) ^ (512 << 8) and 768 << 8 both give 196608.
TEST(RenduSignaturesTuiles, BoxesThatCollideUnderShiftedXorGetTheirOwnSignatures) {
    SignaturesTuiles s;
    std::shared_ptr<const ImageBuffer> maitre(new ImageBuffer());
    const uint64_t id = identiteImage(maitre);
    // id ^ (10 << 32) ^ (1 << 16) ^ (512 << 8) ^ 400 equals
    // id ^ (10 << 32) ^ (0 << 16) ^ (768 << 8) ^ 400.
    const auto xorDecale = [](uint64_t i, int a, int b, int c, int d) {
        return i ^ (uint64_t(a) << 32) ^ (uint64_t(b) << 16) ^ (uint64_t(c) << 8) ^ uint64_t(d);
    };
    // Checks first that the two boxes really collide under the packed form; without that, the
    // inequality below would prove little.
    ASSERT_EQ(xorDecale(id, 10, 1, 512, 400), xorDecale(id, 10, 0, 768, 400));
    const uint64_t a = s.signature(id, 10, 1, 512, 400);
    const uint64_t b = s.signature(id, 10, 0, 768, 400);
    EXPECT_NE(a, b);
    // A signature has to be stable as well as unique, otherwise the same tile could not be found
    // again under its key.
    EXPECT_EQ(s.signature(id, 10, 1, 512, 400), a) << "the same box keeps its signature";
    std::shared_ptr<const ImageBuffer> autre(new ImageBuffer());
    const uint64_t idAutre = identiteImage(autre);
    const uint64_t c = s.signature(idAutre, 10, 1, 512, 400);
    EXPECT_NE(c, a) << "another image, same box";
    // Signatures and image identities come from one sequence: a tile never
    // shares a render cache key with a reduced base.
    EXPECT_NE(a, id);
    EXPECT_NE(a, idAutre);
    EXPECT_NE(c, id);
}

TEST(RenduTuile, RectanglesAndMargins) {
    // Default fractions stand for an uncropped image, so the displayed rectangle covers the whole
    // master.
    const FractionsRecadrage entier;
    // `affiche` is where the image is drawn and `zone` is the visible area. The expected tile is
    // an origin with a size (ax0, ay0, tw, th), while the margin box is given by its two corners
    // (mx0, my0) and (mx1, my1), in master pixels.
    struct Cas {
        const char* nom;
        QRectF affiche, zone;
        FractionsRecadrage rc;
        int w, h;
        bool valide;
        int ax0, ay0, tw, th, mx0, my0, mx1, my1;
    };
    FractionsRecadrage etroit;
    etroit.gauche = 0.5;
    etroit.droite = 0.501;  // 0.1 pixel wide on 100 pixels: widened to 16
    // In the middle case the image is drawn from -100, so the visible part starts at 100. The
    // margin box runs from 100 - 48 = 52 to 300 + 48 = 348 across and to 200 + 48 = 248 down. In
    // the narrow crop, 50 + 16 + 48 = 114 is cut back to the master's 100.
    const Cas cas[] = {
        // The whole 400x300 master drawn at 1:1 inside a larger zone.
        {"entier visible", {0, 0, 400, 300}, {0, 0, 800, 600}, entier, 400, 300, true, 0, 0, 400, 300, 0, 0, 400, 300},
        // Top-left quarter visible: no margin on the top and left sides.
        {"coin haut gauche", {0, 0, 400, 300}, {0, 0, 200, 150}, entier, 400, 300, true, 0, 0, 200, 150, 0, 0, 248,
         198},
        // The middle: 48 pixels on every side.
        {"milieu", {-100, -100, 400, 300}, {0, 0, 200, 100}, entier, 400, 300, true, 100, 100, 200, 100, 52, 52, 348,
         248},
        {"crop plus etroit que 16 px", {0, 0, 100, 100}, {0, 0, 100, 100}, etroit, 100, 100, true, 50, 0, 16, 100, 2,
         0, 100, 100},
        {"aucun recouvrement", {0, 0, 100, 100}, {200, 200, 50, 50}, entier, 100, 100, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"maitre vide", {0, 0, 100, 100}, {0, 0, 100, 100}, entier, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const TuileCalculee t = calculerTuile(c.affiche, c.zone, c.rc, c.w, c.h);
        ASSERT_EQ(t.valide, c.valide);
        // An invalid tile has no meaningful rectangle, so only its `valide` field is compared.
        if (!c.valide) continue;
        EXPECT_EQ(t.ax0, c.ax0);
        EXPECT_EQ(t.ay0, c.ay0);
        EXPECT_EQ(t.tw, c.tw);
        EXPECT_EQ(t.th, c.th);
        EXPECT_EQ(t.mx0, c.mx0);
        EXPECT_EQ(t.my0, c.my0);
        EXPECT_EQ(t.mx1, c.mx1);
        EXPECT_EQ(t.my1, c.my1);
        // Whatever the clamping at the edges, the margin box is at least as wide as the tile, so
        // the tile can be cut out of the render.
        EXPECT_GE(t.mx1 - t.mx0, t.tw);
    }
}

// Spots are stored as fractions of the whole master, but a tile render sees only its margin box.
// Positions are taken to master pixels, shifted by the box origin and divided by the box size;
// lengths are only scaled.
TEST(RenduTuile, HealSpotsAreMappedIntoTheMarginBox) {
    engine::DevelopParams s;
    engine::HealSpot spot;
    spot.cx = 0.5;
    spot.cy = 0.5;
    spot.radius = 0.01;
    spot.dx = 0.02;
    spot.dy = -0.01;
    spot.stroke = {{0.25, 0.75}};
    s.heals.push_back(spot);
    TuileCalculee t;
    t.mx0 = 100;
    t.my0 = 50;
    t.mx1 = 300;  // 200 wide on a 400-wide master: lengths double
    t.my1 = 250;
    // The first settings carry no spots and the second carry one, so the spot in the result comes
    // from `s`.
    const engine::DevelopParams r = reglagesTuileAvecRetouches(engine::DevelopParams{}, s, t, 400, 300);
    ASSERT_EQ(r.heals.size(), 1u);
    // 0.5 x 400 = 200, less the origin 100, over 200 gives 0.5.
    EXPECT_DOUBLE_EQ(r.heals[0].cx, (0.5 * 400 - 100) / 200.0);
    EXPECT_DOUBLE_EQ(r.heals[0].cy, (0.5 * 300 - 50) / 200.0);
    // A radius is relative to the width: 0.01 x 400 = 4 pixels, which is 0.02 of a box 200 wide.
    EXPECT_DOUBLE_EQ(r.heals[0].radius, 0.02);
    EXPECT_DOUBLE_EQ(r.heals[0].dx, 0.04);
    // The vertical offset is scaled by the width too: -0.01 x 400 / 200 = -0.02. Scaling by the
    // height would give -0.015.
    EXPECT_DOUBLE_EQ(r.heals[0].dy, -0.02);
    // The stroke point lies exactly on the left edge of the box: 0.25 x 400 - 100 = 0.
    EXPECT_DOUBLE_EQ(r.heals[0].stroke[0].x, 0.0);
    EXPECT_DOUBLE_EQ(r.heals[0].stroke[0].y, (0.75 * 300 - 50) / 200.0);
    // A default tile yields no spots at all, although `s` still holds one.
    TuileCalculee vide;
    EXPECT_TRUE(reglagesTuileAvecRetouches(engine::DevelopParams{}, s, vide, 400, 300).heals.empty());
}

// The revision decides first: a newer one is taken and an older one refused. At equal revisions
// the new tile loses only when it is simplified and a faithful one is on screen. With nothing
// displayed, there is no faithful tile to protect.
TEST(RenduTuile, AcceptanceOfAFinishedTile) {
    struct Cas {
        uint64_t rev;
        bool fidele;
        uint64_t revAff;
        bool fideleAff, affichee, attendu;
    };
    const Cas cas[] = {
        {5, false, 4, true, true, true},   // newer request
        {3, true, 4, false, true, false},  // older request
        {4, false, 4, true, true, false},  // same request, simplified over faithful
        {4, true, 4, true, true, true},    // same request, faithful again
        {4, false, 4, false, true, true},  // same request, neither faithful
        {4, false, 4, true, false, true},  // nothing displayed
    };
    for (const Cas& c : cas)
        EXPECT_EQ(accepterTuile(c.rev, c.fidele, c.revAff, c.fideleAff, c.affichee), c.attendu)
            << c.rev << " " << c.fidele << " " << c.revAff;
}

TEST(RenduImages, RenderOutputsAndTileCuts) {
    engine::RenderOutput o;
    o.width = 3;
    o.height = 2;
    // 3 x 2 pixels of three bytes make 18. Pixel (1, 0) starts at byte 3, which is its red.
    o.rgb.assign(18, 0);
    o.rgb[3] = 200;  // pixel (1, 0), red
    const QImage i = imageDepuisRendu(o);
    ASSERT_FALSE(i.isNull());
    EXPECT_EQ(i.pixelColor(1, 0).red(), 200);
    o.rgb.pop_back();
    EXPECT_TRUE(imageDepuisRendu(o).isNull()) << "bytes that do not make the size";
    // Restores the right byte count, so the error text is the only reason left to refuse the
    // render.
    o.rgb.push_back(0);
    o.error = "refus";
    EXPECT_TRUE(imageDepuisRendu(o).isNull());

    // The pixels are left unset because only the sizes of the cuts are compared.
    QImage grand(100, 80, QImage::Format_RGB888);
    EXPECT_EQ(extraireTuile(grand, 48, 48, 30, 20).size(), QSize(30, 20));
    // In a 100x80 render, a 30x20 cut can start no further than (70, 60), so an offset of 200 has
    // to be brought back for the cut to keep its full size.
    EXPECT_EQ(extraireTuile(grand, 200, 200, 30, 20).size(), QSize(30, 20)) << "offset clamped into the render";
    EXPECT_TRUE(extraireTuile(QImage(), 0, 0, 10, 10).isNull());
}

// A picture that adopts the render's bytes shows, converts, scales and paints
// exactly as the copied one, whatever the row length (rows of a width not a
// multiple of 4 end off a 32-bit boundary), and lives on after the render.
TEST(RenduImages, AnAdoptedRenderIsThePictureOfItsCopy) {
    // The widths cover both kinds of row: 3 pixels take 9 bytes and end off a 32-bit boundary,
    // while 64 take 192 and end on one. QImage aligns the rows it allocates itself, so the copy
    // and the adopted picture may have different strides.
    for (const QSize taille : {QSize(1, 1), QSize(3, 2), QSize(5, 7), QSize(64, 9), QSize(1961, 13), QSize(1440, 11)}) {
        engine::RenderOutput o;
        o.width = taille.width();
        o.height = taille.height();
        o.rgb.resize(size_t(o.width) * size_t(o.height) * 3);
        // A fixed seed per width makes the noise repeatable, and unsigned arithmetic wraps by
        // definition. Noise shows a shifted row or channel that a flat colour would hide.
        uint32_t graine = 12345u + uint32_t(o.width);
        for (uint8_t& v : o.rgb) v = uint8_t((graine = graine * 1664525u + 1013904223u) >> 24);
        // The copy has to be made before the move below, which empties the render's bytes.
        const QImage copie = imageDepuisRendu(o);
        const uint8_t* avant = o.rgb.data();
        QImage adoptee = imageDepuisRendu(std::move(o));
        ASSERT_FALSE(adoptee.isNull()) << taille.width();
        // constBits() does not detach a shared image, so the address compared is that of the
        // adopted bytes themselves.
        EXPECT_EQ(adoptee.constBits(), avant) << "no copy";
        EXPECT_TRUE(o.rgb.empty());
        EXPECT_EQ(adoptee.format(), copie.format());
        EXPECT_EQ(adoptee, copie) << taille.width();
        EXPECT_EQ(adoptee.convertToFormat(QImage::Format_RGB32), copie.convertToFormat(QImage::Format_RGB32));
        // The added (1, 3) keeps the scale from being exactly two and makes it differ between the
        // axes.
        const QSize grand = taille * 2 + QSize(1, 3);
        EXPECT_EQ(adoptee.scaled(grand), copie.scaled(grand));
        QImage peinteA(grand + QSize(6, 6), QImage::Format_RGB32), peinteC(peinteA.size(), QImage::Format_RGB32);
        // A new QImage has undefined pixels. Both canvases need the same fill, or the border left
        // around the drawn picture could differ by chance.
        peinteA.fill(Qt::darkGray);
        peinteC.fill(Qt::darkGray);
        {
            // The block ends both painters before the canvases are compared.
            QPainter p(&peinteA);
            p.drawImage(QRect(QPoint(3, 2), grand), adoptee);
            QPainter q(&peinteC);
            q.drawImage(QRect(QPoint(3, 2), grand), copie);
        }
        EXPECT_EQ(peinteA, peinteC) << taille.width();
        // Written through, the adopted picture stays its own.
        QImage partagee = adoptee;
        // `partagee` shares the same data, so this write must detach first. The other handle keeps
        // the original pixels and the comparison below still holds.
        adoptee.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_EQ(partagee, copie);
        EXPECT_EQ(adoptee.pixel(0, 0), qRgb(1, 2, 3));
    }
    engine::RenderOutput court;
    court.width = 2;
    court.height = 2;
    // 2 x 2 pixels need 12 bytes, so 11 are one short.
    court.rgb.assign(11, 0);
    EXPECT_TRUE(imageDepuisRendu(std::move(court)).isNull()) << "bytes that do not make the size";
    engine::RenderOutput refus;
    refus.width = 1;
    refus.height = 1;
    // Three bytes are right for one pixel, so this time the refusal comes from the error text
    // alone.
    refus.rgb.assign(3, 0);
    refus.error = "refus";
    EXPECT_TRUE(imageDepuisRendu(std::move(refus)).isNull());
}

TEST(RenduTextes, WorkInProgressEndsWithAnEllipsis) {
    EXPECT_TRUE(texteEnCours(QStringLiteral("Calcul…")));
    // Three separate dots are not the single ellipsis character, so a text written that way does
    // not count as work in progress.
    EXPECT_FALSE(texteEnCours(QStringLiteral("Calcul...")));
    EXPECT_FALSE(texteEnCours(QString()));
}

TEST(RenduDematricage, KeyOfTheMasterFollowsTheSettings) {
    engine::DevelopParams p;
    p.demosaic = "menon";
    EXPECT_EQ(cleDematricage(p).methode, DecodeOptions::Menon);
    EXPECT_FALSE(cleDematricage(p).correctionCa);
    engine::DevelopParams ca = p;
    ca.demosaic = "menon-ca";
    EXPECT_TRUE(cleDematricage(ca).correctionCa);
    // Both settings use the same method; the correction alone makes the keys differ, so a master
    // decoded without it is not taken for one with it.
    EXPECT_FALSE(cleDematricage(p) == cleDematricage(ca));
    ca.demosaic = "vng";
    EXPECT_EQ(cleDematricage(ca).methode, DecodeOptions::Vng);
}

TEST(RenduMagasinMaitres, KeepsTheThreeMostRecentlyUsed) {
    auto etat = std::make_shared<MagasinMaitres>();
    const QString a = "/a", b = "/b", c = "/c", d = "/d";
    MagasinMaitres::inserer(etat, a, tampon(2, 2));
    MagasinMaitres::inserer(etat, b, tampon(2, 2));
    MagasinMaitres::inserer(etat, c, tampon(2, 2));
    // Reading counts as use. The order of age was a, b, c; after this read b is the oldest, so
    // inserting d evicts b and not a.
    ASSERT_TRUE(MagasinMaitres::lire(etat, a)) << "a becomes the most recent";
    MagasinMaitres::inserer(etat, d, tampon(2, 2));
    EXPECT_TRUE(MagasinMaitres::lire(etat, a));
    EXPECT_FALSE(MagasinMaitres::lire(etat, b)) << "the least recently used goes";
    EXPECT_TRUE(MagasinMaitres::lire(etat, c));
    EXPECT_TRUE(MagasinMaitres::lire(etat, d));
    // The order list and the master table must stay the same size: an entry left in one of them
    // would be a master that is never evicted or a path with nothing behind it.
    EXPECT_EQ(etat->ordre.size(), 3);
    EXPECT_EQ(etat->masters.size(), 3);

    // A buffer whose samples do not make its size leaves the store as it was.
    auto faux = tampon(2, 2);
    // Leaves 11 samples where 2x2 needs 12.
    faux->pixels.pop_back();
    const QList<QString> avant = etat->ordre;
    MagasinMaitres::inserer(etat, "/e", faux);
    MagasinMaitres::inserer(etat, "/f", nullptr);
    EXPECT_EQ(etat->ordre, avant);
    EXPECT_FALSE(MagasinMaitres::lire(etat, "/e"));

    // A new master of a stored path replaces the old one.
    auto neuf = tampon(4, 4);
    // A stored path is replaced in place, so the count stays at three and no other master is
    // evicted.
    MagasinMaitres::inserer(etat, c, neuf);
    EXPECT_EQ(MagasinMaitres::lire(etat, c), neuf);
    EXPECT_EQ(etat->ordre.size(), 3);
}

TEST(RenduMagasinMaitres, AKeptRenderServesOnlyTheMasterSettingsIsoAndEngineItWasMadeWith) {
    auto etat = std::make_shared<MagasinMaitres>();
    const QString a = "/a";
    const auto maitre = tampon(2, 2);
    MagasinMaitres::inserer(etat, a, maitre);
    const auto moteur = std::make_shared<const MoteurRendu>();
    engine::DevelopParams p;
    p.exposure = 0.5;
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(Qt::gray);

    // The buffer in the second field is as large as `maitre` and holds the same samples, but it is
    // another object. The store compares the buffers by identity, not by content.
    MagasinMaitres::garderRendu(etat, a, RenduGarde{image, tampon(2, 2), p, 100, 0, moteur});
    EXPECT_TRUE(MagasinMaitres::renduGarde(etat, a, maitre, p, 100, moteur).isNull())
        << "a render of another buffer than the stored master is not kept";
    MagasinMaitres::garderRendu(etat, a, RenduGarde{image, maitre, p, 100, 0, moteur});
    EXPECT_EQ(MagasinMaitres::renduGarde(etat, a, maitre, p, 100, moteur), image);

    engine::DevelopParams autres = p;
    autres.exposure = 0.6;
    // Each row changes one element of the lookup that has just succeeded, so an empty answer can
    // be traced to that element. The other engine and the other master are new objects built like
    // the accepted ones.
    const struct {
        const char* cas;
        QString chemin;
        std::shared_ptr<const ImageBuffer> base;
        engine::DevelopParams reglages;
        float iso;
        std::shared_ptr<const MoteurRendu> moteur;
    } differents[] = {
        {"other settings", a, maitre, autres, 100, moteur},
        {"other ISO", a, maitre, p, 200, moteur},
        {"other engine", a, maitre, p, 100, std::make_shared<const MoteurRendu>()},
        {"other path", "/b", maitre, p, 100, moteur},
        {"other master", a, tampon(2, 2), p, 100, moteur},
    };
    for (const auto& d : differents)
        EXPECT_TRUE(MagasinMaitres::renduGarde(etat, d.chemin, d.base, d.reglages, d.iso, d.moteur).isNull()) << d.cas;

    // A new decode of the path, or the master pushed out, takes its render.
    const auto neuf = tampon(2, 2);
    MagasinMaitres::inserer(etat, a, neuf);
    // Putting the first master back makes the lookup match on every element again. The empty
    // answer then shows that the render was dropped on replacement and not merely hidden by a
    // different master.
    MagasinMaitres::inserer(etat, a, maitre);
    EXPECT_TRUE(MagasinMaitres::renduGarde(etat, a, maitre, p, 100, moteur).isNull());
    EXPECT_TRUE(etat->rendus.isEmpty());
    MagasinMaitres::garderRendu(etat, a, RenduGarde{image, maitre, p, 100, 0, moteur});
    // The store holds three masters, so three new paths push out "/a", which has not been used
    // since.
    for (const QString& autre : {QString("/b"), QString("/c"), QString("/d")})
        MagasinMaitres::inserer(etat, autre, tampon(2, 2));
    EXPECT_FALSE(MagasinMaitres::lire(etat, a));
    EXPECT_TRUE(etat->rendus.isEmpty()) << "the render leaves with its master";
}

TEST(RenduVoisins, SettingsAreReadAsFaithfulPreviewsReadThem) {
    VoisinPrefetch v;
    v.chemin = "/photos/é.dng";
    v.photoId = 7;
    // Only the exposure is given; the settings must differ from the defaults through it, which
    // shows that the text was really read.
    v.reglagesJson = R"({"v":1,"tone":{"exposure":1.5}})";
    const auto r = reglagesVoisin(v);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(*r == engine::DevelopParams{});
    EXPECT_DOUBLE_EQ(r->exposure, 1.5);
    EXPECT_FALSE(r->hasCatalogResources);
    // The text breaks off before its value. Falling back to defaults here would produce a render
    // that ignores the photo's edits, so the answer has to be empty.
    v.reglagesJson = "{\"v\":1,\"tone\":{\"exposure\": ";
    EXPECT_FALSE(reglagesVoisin(v).has_value()) << "unreadable settings give nothing, never the defaults";
    // An empty object is readable and therefore valid, unlike the broken text above.
    v.reglagesJson = "{}";
    ASSERT_TRUE(reglagesVoisin(v).has_value());
}

}  // namespace
}  // namespace vantorel::rendu

namespace vantorel::rendu {
namespace {

TEST(RenduDrapeaux, RaisingTheFlagCancelsTheTokenTheEnginePolls) {
    const auto d = nouveauDrapeau();
    // The token is a plain pointer that owns nothing, so `d` is kept for as long as `j` is polled.
    // Raising the flag must be seen through this same pointer, without fetching it again.
    const CancelToken* j = jetonDe(d);
    ASSERT_NE(j, nullptr);
    EXPECT_FALSE(cancelRequested(j));
    lever(d);
    EXPECT_TRUE(cancelRequested(j));
    EXPECT_EQ(jetonDe(nullptr), nullptr);
    lever(nullptr);  // no flag: nothing happens
}

}  // namespace
}  // namespace vantorel::rendu
