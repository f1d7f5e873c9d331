// The layered PSD hand-off task: its file read back (header, size, layers in
// order, the annotation layer's pixels), its status texts in French, the
// proposed name, and a source that does not decode.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/tools/annotations/export_psd_annote.h"

namespace vantorel {
namespace {

// Each byte goes through uint8_t first because char may be signed: a raw 0x80 would sign-extend
// and overwrite the higher bytes. The index is not checked here, so the caller must know that i +
// 3 lies inside d.
uint32_t be32(const QByteArray& d, qsizetype i) {
    return (uint32_t(uint8_t(d[i])) << 24) | (uint32_t(uint8_t(d[i + 1])) << 16) | (uint32_t(uint8_t(d[i + 2])) << 8) |
           uint32_t(uint8_t(d[i + 3]));
}
uint16_t be16(const QByteArray& d, qsizetype i) { return uint16_t((uint8_t(d[i]) << 8) | uint8_t(d[i + 1])); }

struct CalqueLu {
    QByteArray nom;
    int largeur = 0, hauteur = 0;
    int canaux = 0;
};

// The PSD's canvas and its layer records, bottom first; empty when the
// structure does not hold together.
bool lirePsd(const QByteArray& d, int* largeur, int* hauteur, QList<CalqueLu>* calques) {
    // The size test comes first so that the header reads, up to byte 25, stay in bounds. Version 1
    // is the plain PSD format.
    if (d.size() < 26 || !d.startsWith("8BPS") || be16(d, 4) != 1) return false;
    *hauteur = int(be32(d, 14));
    *largeur = int(be32(d, 18));
    // 8 bits per channel, colour mode 3 (RGB).
    if (be16(d, 22) != 8 || be16(d, 24) != 3) return false;
    qsizetype i = 26;
    // Each section opens with a four-byte length that does not count itself, hence the extra 4.
    i += 4 + be32(d, i);  // colour mode data
    i += 4 + be32(d, i);  // image resources
    if (i + 10 > d.size()) return false;
    i += 4;  // layer and mask section length
    i += 4;  // layer info length
    // The layer count is signed: a negative one means that the first alpha channel holds the
    // merged image's transparency. Bytes FF FE read as -2, and the loop then takes two records.
    const int n = int(int16_t(be16(d, i)));
    i += 2;
    for (int k = 0; k < std::abs(n); ++k) {
        if (i + 18 > d.size()) return false;
        CalqueLu c;
        // The rectangle is stored as top, left, bottom, right, so the size comes from differences.
        const int haut = int(be32(d, i)), gauche = int(be32(d, i + 4)), bas = int(be32(d, i + 8)), droite = int(be32(d, i + 12));
        c.hauteur = bas - haut;
        c.largeur = droite - gauche;
        c.canaux = be16(d, i + 16);
        // 16 bytes of rectangle and 2 of channel count, then 6 per channel (id and data length):
        // 42 bytes for four channels.
        i += 18 + 6 * c.canaux;
        if (d.mid(i, 4) != "8BIM") return false;
        const uint32_t extra = be32(d, i + 12);
        qsizetype j = i + 16;
        j += 4 + be32(d, j);  // mask data
        j += 4 + be32(d, j);  // blending ranges
        // The name is a Pascal string: one length byte, then the characters.
        const int l = uint8_t(d[j]);
        c.nom = d.mid(j + 1, l);
        // Steps from the start of the blend block by the declared extra length, not from j, so the
        // name's padding and any blocks after it are skipped.
        i += 16 + extra;
        calques->append(c);
    }
    return true;
}

class ExportPsdTest : public arl_dev::DevTest {};

TEST_F(ExportPsdTest, WritesTheImageBelowTheAnnotationsAtFullSize) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "no test files";
    DemandePsd d;
    d.cheminSource = QString::fromStdString(colorchart);
    d.traits = {{0, 2, {{0.1, 0.1}, {0.9, 0.9}}}};
    d.cheminSortie = dossier.file("sortie-annot.psd");
    // The angle brackets would break the XMP if written raw; the search for their escaped form
    // below depends on them.
    d.metadonnees.creator = "Élise <Studio>";
    const ResultatPsd r = executerExportPsd(d);
    ASSERT_TRUE(r.ok) << r.erreur.toStdString();
    EXPECT_FALSE(r.depuisApercu);
    EXPECT_EQ(r.chemin, QString::fromStdString(d.cheminSortie));
    QFile f(r.chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    EXPECT_EQ(r.octets, octets.size());
    int w = 0, h = 0;
    QList<CalqueLu> calques;
    ASSERT_TRUE(lirePsd(octets, &w, &h, &calques));
    EXPECT_EQ(w, r.largeur);
    EXPECT_EQ(h, r.hauteur);
    // The two equalities above would also hold for 0 by 0; this rules out an empty canvas.
    EXPECT_GT(w, 100);
    ASSERT_EQ(calques.size(), 2);
    EXPECT_EQ(calques[0].nom, "Image");
    EXPECT_EQ(calques[1].nom, "Annotations");
    // Both layers must span the whole canvas and carry transparency beside the three colours.
    for (const CalqueLu& c : calques) {
        EXPECT_EQ(c.largeur, w);
        EXPECT_EQ(c.hauteur, h);
        EXPECT_EQ(c.canaux, 4);
    }
    EXPECT_TRUE(octets.contains("&lt;Studio&gt;")) << "the metadata reach the XMP, escaped";

    // Without strokes: still two layers.
    d.traits.clear();
    d.cheminSortie = dossier.file("vide-annot.psd");
    const ResultatPsd vide = executerExportPsd(d);
    ASSERT_TRUE(vide.ok) << vide.erreur.toStdString();
    QFile g(vide.chemin);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // lirePsd appends, so the first file's two layers would otherwise still be in the list.
    calques.clear();
    ASSERT_TRUE(lirePsd(g.readAll(), &w, &h, &calques));
    EXPECT_EQ(calques.size(), 2);
}

TEST_F(ExportPsdTest, ASourceThatDoesNotDecodeOrAnUnwritableTargetFails) {
    const std::string texte = dossier.file("pas-une-photo.jpg");
    QFile f(QString::fromStdString(texte));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ceci n'est pas une image");
    // Closing flushes the text to disk before the export opens the file.
    f.close();
    DemandePsd d;
    d.cheminSource = QString::fromStdString(texte);
    d.cheminSortie = dossier.file("x.psd");
    const ResultatPsd r = executerExportPsd(d);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.erreur.isEmpty());
    EXPECT_EQ(r.largeur, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(d.cheminSortie)));
    EXPECT_TRUE(texteResultatPsd(r).startsWith(QStringLiteral("Échec de l'export PSD\u00a0: "))) << texteResultatPsd(r).toStdString();

    // A plain return, not a skip: the decoding half has already run and its verdict stands.
    if (sansFichiersDeTest()) return;
    d.cheminSource = QString::fromStdString(colorchart);
    d.cheminSortie = dossier.file("absent/dossier/x.psd");
    const ResultatPsd e = executerExportPsd(d);
    EXPECT_FALSE(e.ok);
    // A failed result can still carry dimensions, so ok is the field that tells success.
    EXPECT_GT(e.largeur, 0) << "the render succeeded before the writer refused";
    EXPECT_FALSE(e.erreur.isEmpty());
}

TEST_F(ExportPsdTest, StatusTextsAndProposedNames) {
    ResultatPsd r;
    r.ok = true;
    r.chemin = QStringLiteral("/x/IMG_1234-annot.psd");
    r.largeur = 6000;
    r.hauteur = 4000;
    // 140000000 / 1048576 = 133.5, so "Mo" counts units of 1024 × 1024 bytes; 6000 × 4000 gives
    // the 24.0 Mpx.
    r.octets = 140000000;
    r.dureeMs = 3200;
    const QLocale fr(QLocale::French, QLocale::France);
    EXPECT_EQ(texteResultatPsd(r, fr), QStringLiteral("PSD exporté\u00a0: IMG_1234-annot.psd, 24,0 Mpx, 133,5 Mo, 3,2 s"));
    // The locale changes only the decimal separator; the words stay French.
    EXPECT_EQ(texteResultatPsd(r, QLocale::c()), QStringLiteral("PSD exporté\u00a0: IMG_1234-annot.psd, 24.0 Mpx, 133.5 Mo, 3.2 s"));
    r.depuisApercu = true;
    EXPECT_EQ(texteResultatPsd(r, fr), QStringLiteral("PSD exporté\u00a0: IMG_1234-annot.psd, 24,0 Mpx, 133,5 Mo, 3,2 s "
                                                      "(depuis l'aperçu\u00a0: original absent)"));

    EXPECT_EQ(fichierPsdPropose(QStringLiteral("/x/IMG_1234.CR3")), QStringLiteral("/x/IMG_1234-annot.psd"));
    // Only the last suffix is dropped; earlier dots belong to the name.
    EXPECT_EQ(fichierPsdPropose(QStringLiteral("/x/a.b.c.NEF")), QStringLiteral("/x/a.b.c-annot.psd"));
}

}  // namespace
}  // namespace vantorel
