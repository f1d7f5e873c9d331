#include "export/webp_chunks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "tests/export/export_test_support.h"

namespace vantorel::exporter {
namespace {

using namespace vantorel::testexport;
using namespace std::string_literals;

std::vector<std::string> fourccs(const std::string& octets) {
    std::vector<ChunkWebP> chunks;
    std::string erreur;
    EXPECT_TRUE(lireChunksWebP(octets, chunks, &erreur)) << erreur;
    std::vector<std::string> noms;
    for (const ChunkWebP& c : chunks) noms.push_back(c.fourcc);
    return noms;
}

const ChunkWebP* chunk(const std::vector<ChunkWebP>& chunks, const char* fourcc) {
    for (const ChunkWebP& c : chunks)
        if (c.fourcc == fourcc) return &c;
    return nullptr;
}

int drapeaux(const std::string& octets) {
    std::vector<ChunkWebP> chunks;
    EXPECT_TRUE(lireChunksWebP(octets, chunks, nullptr));
    const ChunkWebP* vp8x = chunk(chunks, "VP8X");
    return vp8x != nullptr && vp8x->donnees.size() >= 10 ? uint8_t(vp8x->donnees[0]) : -1;
}

uint32_t le24(const std::string& s, std::size_t i) {
    return uint32_t(uint8_t(s[i])) | uint32_t(uint8_t(s[i + 1])) << 8 | uint32_t(uint8_t(s[i + 2])) << 16;
}

std::string conteneur(const std::string& chunks) {
    std::string s = "RIFF";
    const uint32_t n = uint32_t(chunks.size() + 4);
    for (int i = 0; i < 4; ++i) s += char((n >> (8 * i)) & 0xFF);
    return s + "WEBP" + chunks;
}

// The chunks of a WebP written by Qt (empty when Qt has no WebP writer).
std::vector<ChunkWebP> chunksQt(const QImage& image, int qualite) {
    std::vector<ChunkWebP> chunks;
    const QByteArray octets = encoderQt(image, "webp", qualite);
    if (!octets.isEmpty()) lireChunksWebP(enChaine(octets), chunks, nullptr);
    return chunks;
}

class WebpFichiers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qtEcrit("webp")) GTEST_SKIP() << "pas d'écrivain WebP dans Qt (qt6-image-formats-plugins)";
        ASSERT_TRUE(dossier_.isValid());
    }
    std::string chemin(const char* nom, const std::string& octets) {
        const QString c = dossier_.filePath(QString::fromUtf8(nom));
        ecrireOctets(c, enOctets(octets));
        return QFile::encodeName(c).toStdString();
    }
    static std::string lire(const std::string& chemin) { return enChaine(lireOctets(QString::fromStdString(chemin))); }

    // webpinfo finds no error; dwebp decodes both files to the same pixels.
    void verifierAvecOutils(const std::string& avant, const std::string& apres) {
        const QString info = outil("webpinfo"), dwebp = outil("dwebp");
        if (info.isEmpty() || dwebp.isEmpty()) {
            std::cout << "webpinfo/dwebp absents : vérification externe sautée\n";
            return;
        }
        const Sortie s = lancer(info, {QString::fromStdString(apres)});
        EXPECT_EQ(s.code, 0) << s.sortie.toStdString();
        EXPECT_TRUE(s.sortie.contains("No error detected")) << s.sortie.toStdString();
        const QString pamAvant = QString::fromStdString(avant) + ".pam", pamApres = QString::fromStdString(apres) + ".pam";
        ASSERT_EQ(lancer(dwebp, {QString::fromStdString(avant), "-pam", "-o", pamAvant}).code, 0);
        ASSERT_EQ(lancer(dwebp, {QString::fromStdString(apres), "-pam", "-o", pamApres}).code, 0);
        EXPECT_EQ(lireOctets(pamAvant), lireOctets(pamApres));
    }
    QTemporaryDir dossier_;
};

TEST_F(WebpFichiers, SimpleLossyGetsVp8xAndXmpAfterTheImage) {
    const std::string original = enChaine(encoderQt(imageEssai(37, 21), "webp", 80));
    ASSERT_EQ(fourccs(original), std::vector<std::string>({"VP8 "}));
    const std::string f = chemin("simple.webp", original);
    const std::string avant = chemin("simple-avant.webp", original);
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";  // odd length: padded
    ASSERT_EQ(xmp.size() % 2, 1u);
    std::string erreur;
    ASSERT_TRUE(injecterMetadonneesWebP(f, xmp, "", &erreur)) << erreur;
    const std::string apres = lire(f);
    EXPECT_EQ(fourccs(apres), std::vector<std::string>({"VP8X", "VP8 ", "XMP "}));
    EXPECT_EQ(drapeaux(apres), 0x04);
    std::vector<ChunkWebP> chunks;
    ASSERT_TRUE(lireChunksWebP(apres, chunks, nullptr));
    EXPECT_EQ(le24(chunks[0].donnees, 4) + 1, 37u);
    EXPECT_EQ(le24(chunks[0].donnees, 7) + 1, 21u);
    EXPECT_EQ(chunks[2].donnees, xmp);
    // RIFF size counts the padding byte, and the file ends with it.
    EXPECT_EQ(uint32_t(uint8_t(apres[4]) | uint8_t(apres[5]) << 8 | uint8_t(apres[6]) << 16 | uint8_t(apres[7]) << 24) + 8,
              apres.size());
    EXPECT_EQ(apres.back(), '\0');
    std::vector<ChunkWebP> avantChunks;
    ASSERT_TRUE(lireChunksWebP(original, avantChunks, nullptr));
    EXPECT_EQ(chunks[1].donnees, avantChunks[0].donnees);  // image data copied byte for byte
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f + ".webpmeta")));
    verifierAvecOutils(avant, f);
}

TEST_F(WebpFichiers, KeptIccAndCanvasWhenMetadataIsAdded) {
    std::string octets = enChaine(encoderQt(imageEssai(40, 30), "webp", 70));
    const std::string profil = enChaine(profilSysteme("AdobeRGB1998.icc"));
    ASSERT_FALSE(profil.empty());
    ASSERT_TRUE(poserProfilIccWebP(octets, profil, nullptr));
    ASSERT_EQ(drapeaux(octets), 0x20);
    const std::string f = chemin("icc.webp", octets);
    ASSERT_TRUE(injecterMetadonneesWebP(f, "<xmp/>", "Exif\0\0MM"s, nullptr));
    const std::string apres = lire(f);
    EXPECT_EQ(fourccs(apres), std::vector<std::string>({"VP8X", "ICCP", "VP8 ", "EXIF", "XMP "}));
    EXPECT_EQ(drapeaux(apres), 0x20 | 0x08 | 0x04);
    EXPECT_EQ(profilIccWebP(apres), profil);
    verifierAvecOutils(chemin("icc-avant.webp", octets), f);

    // The canvas comes from the kept VP8X, not from the picture.
    std::vector<ChunkWebP> chunks;
    ASSERT_TRUE(lireChunksWebP(octets, chunks, nullptr));
    std::string corps;
    for (ChunkWebP c : chunks) {
        if (c.fourcc == "VP8X") c.donnees.replace(4, 6, std::string("\x63\x00\x00\x31\x00\x00", 6));
        ecrireChunkWebP(corps, c.fourcc, c.donnees);
    }
    const std::string g = chemin("canevas.webp", conteneur(corps));
    ASSERT_TRUE(injecterMetadonneesWebP(g, "<xmp/>", "", nullptr));
    ASSERT_TRUE(lireChunksWebP(lire(g), chunks, nullptr));
    EXPECT_EQ(le24(chunks[0].donnees, 4), 0x63u);
    EXPECT_EQ(le24(chunks[0].donnees, 7), 0x31u);
}

TEST_F(WebpFichiers, OldMetadataIsReplacedAndItsFlagsFollowTheChunksWritten) {
    std::string octets = enChaine(encoderQt(imageEssai(16, 16), "webp", 60));
    const std::string f = chemin("meta.webp", octets);
    ASSERT_TRUE(injecterMetadonneesWebP(f, "<ancien/>", "EXIFANCIEN", nullptr));
    ASSERT_EQ(drapeaux(lire(f)), 0x0C);
    // A new XMP only: the old EXIF goes, and so does its flag.
    std::string erreur;
    ASSERT_TRUE(injecterMetadonneesWebP(f, "<nouveau/>", "", &erreur)) << erreur;
    std::string apres = lire(f);
    EXPECT_EQ(fourccs(apres), std::vector<std::string>({"VP8X", "VP8 ", "XMP "}));
    EXPECT_EQ(drapeaux(apres), 0x04);
    std::vector<ChunkWebP> chunks;
    ASSERT_TRUE(lireChunksWebP(apres, chunks, nullptr));
    EXPECT_EQ(chunks[2].donnees, "<nouveau/>");
    // The profile rebuild keeps the metadata chunks and sets their flags.
    ASSERT_TRUE(injecterMetadonneesWebP(f, "", "EXIF2", nullptr));
    apres = lire(f);
    EXPECT_EQ(drapeaux(apres), 0x08);
    ASSERT_TRUE(poserProfilIccWebP(apres, "ICCBYTES", nullptr));
    EXPECT_EQ(fourccs(apres), std::vector<std::string>({"VP8X", "ICCP", "VP8 ", "EXIF"}));
    EXPECT_EQ(drapeaux(apres), 0x28);
    // Nothing to write: the file is not touched.
    const std::string fige = lire(f);
    EXPECT_TRUE(injecterMetadonneesWebP(f, "", "", nullptr));
    EXPECT_EQ(lire(f), fige);
}

TEST_F(WebpFichiers, LosslessWithAlphaAndAlphaPlanes) {
    const std::vector<ChunkWebP> sansPerte = chunksQt(imageEssai(20, 12, true), 100);
    ASSERT_EQ(sansPerte.size(), 1u);
    ASSERT_EQ(sansPerte[0].fourcc, "VP8L");
    std::string corps;
    ecrireChunkWebP(corps, "VP8L", sansPerte[0].donnees);
    std::string octets = conteneur(corps);
    ASSERT_TRUE(poserProfilIccWebP(octets, "PROFIL", nullptr));
    EXPECT_EQ(drapeaux(octets), 0x30);
    EXPECT_EQ(fourccs(octets), std::vector<std::string>({"VP8X", "ICCP", "VP8L"}));

    // Lossy with alpha: VP8X, ALPH, VP8; ALPH stays in front of the image.
    const std::string avecAlpha = enChaine(encoderQt(imageEssai(20, 12, true), "webp", 75));
    ASSERT_EQ(fourccs(avecAlpha), std::vector<std::string>({"VP8X", "ALPH", "VP8 "}));
    const std::string f = chemin("alpha.webp", avecAlpha);
    ASSERT_TRUE(injecterMetadonneesWebP(f, "<x/>", "", nullptr));
    EXPECT_EQ(fourccs(lire(f)), std::vector<std::string>({"VP8X", "ALPH", "VP8 ", "XMP "}));
    EXPECT_EQ(drapeaux(lire(f)), 0x14);
    std::string avecProfil = lire(f);
    ASSERT_TRUE(poserProfilIccWebP(avecProfil, "P", nullptr));
    EXPECT_EQ(fourccs(avecProfil), std::vector<std::string>({"VP8X", "ICCP", "ALPH", "VP8 ", "XMP "}));
    EXPECT_EQ(drapeaux(avecProfil), 0x34);
    verifierAvecOutils(chemin("alpha-avant.webp", avecAlpha), chemin("alpha-icc.webp", avecProfil));
}

TEST_F(WebpFichiers, UnknownChunksKeepTheirPlaceAndTrailingBytesGo) {
    const std::vector<ChunkWebP> image = chunksQt(imageEssai(8, 8), 50);
    ASSERT_EQ(image.size(), 1u);
    std::string corps;
    ecrireChunkWebP(corps, "ABCD", "1");
    ecrireChunkWebP(corps, "VP8 ", image[0].donnees);
    ecrireChunkWebP(corps, "WXYZ", "22");
    ecrireChunkWebP(corps, "ICCP", "ancien");
    const std::string f = chemin("inconnus.webp", conteneur(corps) + "queue");
    ASSERT_TRUE(injecterMetadonneesWebP(f, "", "E", nullptr));
    const std::string apres = lire(f);
    EXPECT_EQ(fourccs(apres), std::vector<std::string>({"VP8X", "ICCP", "ABCD", "WXYZ", "VP8 ", "EXIF"}));
    EXPECT_EQ(drapeaux(apres), 0x28);
    EXPECT_EQ(apres.find("queue"), std::string::npos);
    std::string profil = conteneur(corps);
    ASSERT_TRUE(poserProfilIccWebP(profil, "neuf", nullptr));
    EXPECT_EQ(fourccs(profil), std::vector<std::string>({"VP8X", "ICCP", "ABCD", "WXYZ", "VP8 "}));
    EXPECT_EQ(profilIccWebP(profil), "neuf");
}

TEST_F(WebpFichiers, AnimationsAndUnreadableFilesAreRefusedUntouched) {
    const std::vector<ChunkWebP> image = chunksQt(imageEssai(8, 8), 50);
    ASSERT_EQ(image.size(), 1u);
    std::string vp8;
    ecrireChunkWebP(vp8, "VP8 ", image[0].donnees);
    std::string anmf(16, '\0');
    anmf += vp8;
    std::string anime;
    ecrireChunkWebP(anime, "VP8X", std::string("\x02\0\0\0\x07\0\0\x07\0\0", 10));
    ecrireChunkWebP(anime, "ANIM", std::string(6, '\0'));
    ecrireChunkWebP(anime, "ANMF", anmf);
    std::string imageEtAnim;
    ecrireChunkWebP(imageEtAnim, "ANIM", std::string(6, '\0'));
    imageEtAnim += vp8;

    std::string tronque = conteneur(vp8);
    tronque.resize(tronque.size() - 3);
    std::string chunkTronque = conteneur(vp8);
    chunkTronque[16] = char(0x7F);  // payload length far beyond the container
    std::string codeDepart = conteneur(vp8);
    codeDepart[8 + 12 + 3] = 0;
    std::string vp8l;
    ecrireChunkWebP(vp8l, "VP8L", "\x2E\0\0\0\0"s);

    struct Case {
        const char* nom;
        std::string octets;
        const char* message;
    };
    const Case cases[] = {
        {"anime", conteneur(anime), "WebP illisible : aucun chunk image (ni VP8 ni VP8L)"},
        {"entete", "RIFX" + conteneur(vp8).substr(4), "WebP illisible : en-tete RIFF/WEBP absent"},
        {"court", "RIFF\0\0\0"s, "WebP illisible : en-tete RIFF/WEBP absent"},
        {"taille", tronque, "WebP illisible : taille RIFF plus grande que le fichier"},
        {"chunk", chunkTronque, "WebP illisible : chunk tronque"},
        {"vide", conteneur(""), "WebP illisible : aucun chunk"},
        {"depart", codeDepart, "WebP illisible : trame VP8 sans code de depart"},
        {"signature", conteneur(vp8l), "WebP illisible : trame VP8L sans signature"},
        {"rien", "", "WebP illisible : fichier vide ou introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const std::string f = chemin(c.nom, c.octets);
        std::string erreur;
        EXPECT_FALSE(injecterMetadonneesWebP(f, "<x/>", "", &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(lire(f), c.octets);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f + ".webpmeta")));
        if (!c.octets.empty()) {
            std::string octets = c.octets;
            erreur.clear();
            EXPECT_FALSE(poserProfilIccWebP(octets, "P", &erreur));
            EXPECT_EQ(erreur, c.message);
            EXPECT_EQ(octets, c.octets);
            EXPECT_EQ(profilIccWebP(c.octets), "");
        }
    }
    std::string erreur;
    EXPECT_FALSE(injecterMetadonneesWebP(QFile::encodeName(dossier_.filePath("absent.webp")).toStdString(), "x", "",
                                         &erreur));
    EXPECT_EQ(erreur, "WebP illisible : fichier vide ou introuvable");

    // A top-level image with an animation: no profile, but metadata goes in.
    std::string octets = conteneur(imageEtAnim);
    EXPECT_FALSE(poserProfilIccWebP(octets, "P", &erreur));
    EXPECT_EQ(erreur, "WebP anime, profil ICC non pose");
    EXPECT_EQ(octets, conteneur(imageEtAnim));
    octets = conteneur(vp8);
    EXPECT_FALSE(poserProfilIccWebP(octets, "", &erreur));
    EXPECT_EQ(erreur, "profil ICC vide");
    const std::string f = chemin("image-anim.webp", conteneur(imageEtAnim));
    ASSERT_TRUE(injecterMetadonneesWebP(f, "<x/>", "", nullptr));
    EXPECT_EQ(fourccs(lire(f)), std::vector<std::string>({"VP8X", "ANIM", "VP8 ", "XMP "}));
    EXPECT_EQ(drapeaux(lire(f)), 0x06);
}

TEST_F(WebpFichiers, TemporaryFileThatCannotBeMade) {
    const std::string original = enChaine(encoderQt(imageEssai(8, 8), "webp", 50));
    const std::string f = chemin("bloque.webp", original);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(f + ".webpmeta")));  // a folder in the way
    std::string erreur;
    EXPECT_FALSE(injecterMetadonneesWebP(f, "<x/>", "", &erreur));
    EXPECT_EQ(erreur, "ecriture impossible (" + f + ".webpmeta)");
    EXPECT_EQ(lire(f), original);
}

TEST(WebpChunks, WebpSignatureAndPictureSizes) {
    QTemporaryDir dossier;
    struct Case {
        std::string octets;
        bool webp;
    };
    const Case cases[] = {{"RIFF\x10\0\0\0WEBPVP8 "s, true}, {"RIFF\0\0\0\0WEBP"s, true}, {"RIFF\0\0\0\0WEB"s, false},
                          {"RIFX\0\0\0\0WEBP"s, false},       {"", false}};
    int i = 0;
    for (const Case& c : cases) {
        const QString chemin = dossier.filePath(QString::number(i++));
        ecrireOctets(chemin, enOctets(c.octets));
        EXPECT_EQ(estUnWebP(QFile::encodeName(chemin).toStdString()), c.webp) << i;
    }
    EXPECT_FALSE(estUnWebP(QFile::encodeName(dossier.filePath("absent")).toStdString()));

    // VP8: 14 bits each side; VP8L: 14 bits packed after the signature.
    int l = 0, h = 0;
    const std::string vp8("\0\0\0\x9D\x01\x2A\xFF\xFF\x01\x40", 10);
    ASSERT_TRUE(dimensionsWebP({{"ALPH", "x"}, {"VP8 ", vp8}}, l, h, nullptr));
    EXPECT_EQ(l, 0x3FFF);
    EXPECT_EQ(h, 1);
    const std::string vp8l("\x2F\xFF\xFF\xFF\xFF", 5);
    ASSERT_TRUE(dimensionsWebP({{"VP8L", vp8l}}, l, h, nullptr));
    EXPECT_EQ(l, 16384);
    EXPECT_EQ(h, 16384);
    std::string erreur;
    EXPECT_FALSE(dimensionsWebP({{"VP8 ", vp8.substr(0, 9)}}, l, h, &erreur));
    EXPECT_EQ(erreur, "WebP illisible : trame VP8 sans code de depart");
}

}  // namespace
}  // namespace vantorel::exporter
