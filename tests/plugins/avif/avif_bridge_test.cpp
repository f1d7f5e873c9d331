// The AVIF plug-in as the program uses it: loaded by Qt from the build's
// plugins/ folder, through QPluginLoader for its handler's own behaviour and
// through QImageReader and QImageWriter for files.

#include <avif/avif.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <memory>

#include "tests/support/chemin_construction.h"

namespace {

// Both loaders of the plug-in use this one path. It is built during static initialisation, before
// avifApplication has made any application object.
const QString kGreffon = vantorel::testsupport::cheminConstruitQt(ARL_PLUGINS_DIR "/imageformats/libavifbridge.so");

// Safe to call from every SetUp: the statics are set up once, and Qt leaves its library path list
// alone when the path is already in it. argc and argv are static because QCoreApplication keeps
// referring to them for as long as it lives.
void avifApplication() {
    static int argc = 1;
    static char nom[] = "vt_plugins_avif_tests";
    static char* argv[] = {nom, nullptr};
    // Stays null when an application object already exists, since a process may hold only one. An
    // object made here is never deleted.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    // QImageReader and QImageWriter search the imageformats folder under each library path, so the
    // tests that go through files depend on this call.
    QCoreApplication::addLibraryPath(vantorel::testsupport::cheminConstruitQt(ARL_PLUGINS_DIR));
}

// The static loader keeps one plug-in object for the whole process; callers must not delete it.
// The result is null when the library does not load or is of another type. SetUp checks for that,
// so the helpers and tests use the pointer unchecked.
QImageIOPlugin* avifGreffon() {
    static QPluginLoader chargeur(kGreffon);
    return qobject_cast<QImageIOPlugin*>(chargeur.instance());
}

// Red rises with x, green with y, blue alternates between 20 and 220 in 8-pixel squares, and alpha
// is 255 on the left half and 128 or more on the right. In a 64 x 40 picture, pixel (60, 30) is
// red 239, green 191, blue 20, alpha 203. The last conversion drops the alpha for formats without
// one, the default included.
QImage avifImageEssai(int w, int h, QImage::Format format = QImage::Format_RGB888) {
    QImage im(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixelColor(x, y, QColor(x * 255 / w, y * 255 / h, ((x / 8 + y / 8) % 2) * 200 + 20,
                                          x < w / 2 ? 255 : 128 + y * 100 / h));
    return im.convertToFormat(format);
}

// Encodes through the plug-in's handler straight into memory and returns an empty array when the
// write fails. A caller that passes garde takes ownership of the handler on success; on failure
// the pointer is left as it was. The buffer the handler wrote to ends with this call, so only its
// options may be used afterwards.
QByteArray avifEcrire(const QImage& image, int qualite = -2, QImageIOHandler** garde = nullptr) {
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    std::unique_ptr<QImageIOHandler> h(avifGreffon()->create(&tampon, "avif"));
    // -2 means the option is never set, which differs from passing a negative quality such as -5:
    // that one does reach setOption.
    if (qualite != -2) h->setOption(QImageIOHandler::Quality, qualite);
    if (!h->write(image)) return {};
    if (garde != nullptr) *garde = h.release();
    return octets;
}

// Creates the handler without naming a format and returns a null image when the read fails, so
// callers test isNull.
QImage avifLire(const QByteArray& octets) {
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> h(avifGreffon()->create(&tampon));
    QImage image;
    return h->read(&image) ? image : QImage();
}

// Largest difference of one channel between two pictures of the same size.
int avifEcartMax(const QImage& a, const QImage& b) {
    // Bringing both to the same unpremultiplied byte order lets an RGB888 source be compared with
    // the premultiplied picture the plug-in returns; a source without alpha counts as 255 there. A
    // null first picture has no rows and gives 0, so a small result means nothing until null has
    // been ruled out.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
    int ecart = 0;
    for (int l = 0; l < x.height(); ++l)
        for (int i = 0; i < x.width() * 4; ++i) ecart = std::max(ecart, std::abs(x.constScanLine(l)[i] - y.constScanLine(l)[i]));
    return ecart;
}

// Empty when the program is not on the PATH; the tests then leave out the checks that need it.
QString avifOutil(const char* nom) { return QStandardPaths::findExecutable(QString::fromUtf8(nom)); }

// Runs a program to its end, for five minutes at most. A crash gives code -1, so it cannot pass
// for a normal exit code.
QByteArray avifLancer(const QString& programme, const QStringList& arguments, int* code = nullptr) {
    QProcess p;
    p.start(programme, arguments);
    p.waitForFinished(300000);
    if (code != nullptr) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Error output follows standard output in the same array. A test that compares the result byte
    // for byte therefore also requires the program to print no warning.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

class AvifBridge : public ::testing::Test {
protected:
    // A fatal failure or a skip here keeps the test body from running, which is what lets the
    // bodies use the plug-in without checks.
    void SetUp() override {
        avifApplication();
        ASSERT_NE(avifGreffon(), nullptr) << QPluginLoader(kGreffon).errorString().toStdString();
        // Most tests make their own input by encoding it, so without an encoder the whole fixture
        // is skipped, the tests that only read included.
        if (!(avifGreffon()->capabilities(nullptr, "avif") & QImageIOPlugin::CanWrite))
            GTEST_SKIP() << "libavif sans encodeur";
    }
};

TEST_F(AvifBridge, MetadataAndOnePluginObject) {
    // A second loader on the same library: metaData reads the embedded JSON, and instance must
    // return the very object the first loader holds.
    QPluginLoader chargeur(kGreffon);
    const QJsonObject meta = chargeur.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "org.qt-project.Qt.QImageIOHandlerFactoryInterface");
    EXPECT_EQ(meta.value("className").toString(), "AvifBridgePlugin");
    // The whole array is compared, so adding a key or a MIME type to the plug-in's metadata means
    // changing these lines too.
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray({"avif"}));
    EXPECT_EQ(meta.value("MetaData").toObject().value("MimeTypes").toArray(), QJsonArray({"image/avif"}));
    EXPECT_EQ(chargeur.instance(), avifGreffon());
    EXPECT_EQ(chargeur.instance(), chargeur.instance());
    // Qt's reader and writer offer it without any environment variable.
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("avif"));
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("avif"));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/avif"));
}

// Builds the start of an ISO media file: a big-endian box size, "ftyp", the major brand at byte 8,
// four zero bytes of minor version, then the compatible brands from byte 16. The size is written
// as given and not computed, so a case can announce a wrong one: 20 becomes 00 00 00 14 whatever
// follows.
QByteArray avifEntete(uint32_t taille, const char* majeure, const QByteArray& compatibles) {
    QByteArray e;
    for (int i = 3; i >= 0; --i) e += char((taille >> (8 * i)) & 0xFF);
    return e + "ftyp" + majeure + QByteArray(4, '\0') + compatibles;
}

TEST_F(AvifBridge, HeaderTest) {
    struct Case {
        const char* nom;
        QByteArray octets;
        bool lu;
    };
    const QByteArray compat = QByteArray("avif") + "mif1";
    // A major brand of avif or avis is enough whatever the size says. Otherwise the brand must lie
    // within the announced size and the first 64 bytes: the first compatible brand fills bytes 16
    // to 19, so size 20 covers it and 19 cuts it. Size 0 means the box runs to the end of the
    // file. After 44 filler bytes the brand ends exactly at 64; after 48 it starts there. Eleven
    // bytes stop one short of a full major brand.
    const Case cases[] = {
        {"majeure avif", avifEntete(8, "avif", {}), true},
        {"majeure avis", avifEntete(0xFFFFFFFF, "avis", {}), true},
        {"compatible, taille 20", avifEntete(20, "mif1", compat), true},
        {"compatible, taille 0", avifEntete(0, "mif1", compat), true},
        {"compatible, taille 19", avifEntete(19, "mif1", compat), false},
        {"compatible, taille 1", avifEntete(1, "mif1", compat), false},
        {"compatible, taille negative", avifEntete(0x80000010, "mif1", compat), false},
        {"deuxieme compatible", avifEntete(24, "mif1", QByteArray("miaf") + "avis"), true},
        {"au-dela de 64 octets", avifEntete(0, "mif1", QByteArray(48, 'x') + "avif"), false},
        {"juste 64 octets", avifEntete(0, "mif1", QByteArray(44, 'x') + "avif"), true},
        {"onze octets", avifEntete(0, "avif", {}).left(11), false},
        {"pas ftyp", avifEntete(8, "avif", {}).replace(4, 4, "ftyq"), false},
        {"heic", avifEntete(24, "heic", QByteArray("mif1") + "heic"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QBuffer tampon;
        tampon.setData(c.octets);
        tampon.open(QIODevice::ReadOnly);
        // With an empty format name the plug-in has to judge by the device's content.
        const auto caps = avifGreffon()->capabilities(&tampon, QByteArray());
        EXPECT_EQ(bool(caps & QImageIOPlugin::CanRead), c.lu);
        EXPECT_FALSE(caps & QImageIOPlugin::CanWrite);
        // The wrong name is deliberate: the handler reports avif all the same, and canRead must
        // agree with what capabilities found in the bytes.
        std::unique_ptr<QImageIOHandler> h(avifGreffon()->create(&tampon, "png"));
        EXPECT_EQ(h->format(), "avif");
        EXPECT_EQ(h->canRead(), c.lu);
        EXPECT_EQ(tampon.pos(), 0);  // only peeked
    }
}

TEST_F(AvifBridge, CapabilitiesByFormatAndDevice) {
    QBuffer tampon;
    const auto lecture = avifGreffon()->capabilities(nullptr, "avif");
    EXPECT_TRUE(lecture & QImageIOPlugin::CanRead);
    // The format name is matched case-sensitively, and with no device an empty name offers
    // nothing.
    EXPECT_EQ(avifGreffon()->capabilities(nullptr, "AVIF"), QImageIOPlugin::Capabilities());
    EXPECT_EQ(avifGreffon()->capabilities(nullptr, "png"), QImageIOPlugin::Capabilities());
    EXPECT_EQ(avifGreffon()->capabilities(nullptr, QByteArray()), QImageIOPlugin::Capabilities());
    EXPECT_EQ(avifGreffon()->capabilities(&tampon, QByteArray()), QImageIOPlugin::Capabilities());  // closed
    tampon.open(QIODevice::WriteOnly);
    // An empty format on a device open only for writing gives CanWrite and nothing else; there is
    // nothing to read a header from.
    EXPECT_EQ(avifGreffon()->capabilities(&tampon, QByteArray()), QImageIOPlugin::CanWrite);
}

TEST_F(AvifBridge, QualityOption) {
    const QImage image = avifImageEssai(48, 32);
    QImageIOHandler* h = nullptr;
    const QByteArray defaut = avifEcrire(image, -2, &h);
    ASSERT_FALSE(defaut.isEmpty());
    // Takes over the handler avifEcrire released, so that it is deleted at the end of the test.
    std::unique_ptr<QImageIOHandler> garde(h);
    EXPECT_FALSE(h->option(QImageIOHandler::Quality).isValid());
    EXPECT_TRUE(h->supportsOption(QImageIOHandler::Quality));
    EXPECT_TRUE(h->supportsOption(QImageIOHandler::Size));
    EXPECT_FALSE(h->supportsOption(QImageIOHandler::ScaledSize));
    h->setOption(QImageIOHandler::Quality, 80);
    EXPECT_EQ(h->option(QImageIOHandler::Quality).toInt(), 80);
    // A negative quality puts the option back to unset, even after 80 was stored, while 0 further
    // down is a real value and reads back as 0.
    h->setOption(QImageIOHandler::Quality, -5);
    EXPECT_FALSE(h->option(QImageIOHandler::Quality).isValid());
    h->setOption(QImageIOHandler::Quality, 0);
    EXPECT_EQ(h->option(QImageIOHandler::Quality).toInt(), 0);
    // The same encoder settings give the same bytes.
    EXPECT_EQ(avifEcrire(image, 75), defaut);
    // Unset, negative and 75 all encode alike, so 75 is the default. Values above 100 act as 100,
    // and 0 acts as 1 although the option still reads back 0.
    EXPECT_EQ(avifEcrire(image, -5), defaut);
    EXPECT_EQ(avifEcrire(image, 150), avifEcrire(image, 100));
    EXPECT_EQ(avifEcrire(image, 0), avifEcrire(image, 1));
    EXPECT_NE(avifEcrire(image, 80), defaut);
    EXPECT_GT(avifEcrire(image, 95).size(), avifEcrire(image, 40).size());
}

TEST_F(AvifBridge, RoundTripThroughQtReaderAndWriter) {
    QTemporaryDir dossier;
    struct Case {
        const char* nom;
        QImage::Format format;
        bool alpha;
    };
    const Case cases[] = {{"rgb888", QImage::Format_RGB888, false},
                          {"rgb32", QImage::Format_RGB32, false},
                          {"argb32", QImage::Format_ARGB32, true},
                          {"argb32 premultiplie", QImage::Format_ARGB32_Premultiplied, true},
                          {"rgba8888", QImage::Format_RGBA8888, true},
                          {"gris", QImage::Format_Grayscale8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const QImage image = avifImageEssai(64, 40, c.format);
        // The suffix matters: the writer is given no format and picks the plug-in from the file
        // name.
        const QString chemin = dossier.filePath(QString::fromUtf8(c.nom) + ".avif");
        QImageWriter w(chemin);
        w.setQuality(100);
        ASSERT_TRUE(w.write(image)) << w.errorString().toStdString();
        QImageReader r(chemin);
        EXPECT_EQ(r.format(), "avif");
        EXPECT_EQ(r.size(), QSize(64, 40));
        const QImage lu = r.read();
        ASSERT_FALSE(lu.isNull()) << r.errorString().toStdString();
        EXPECT_EQ(lu.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(lu.size(), image.size());
        // The remaining difference comes from rounding, in the colour conversion and in the
        // premultiplied pixels.
        EXPECT_LE(avifEcartMax(lu, image), 3);  // 4:4:4 at quantizer 0
        EXPECT_EQ(lu.hasAlphaChannel(), true);
        if (!c.alpha) {
            // This pixel is in the right half, where the test picture had alpha 203 before its
            // conversion. Formats that dropped the alpha must come back opaque.
            EXPECT_EQ(qAlpha(lu.pixel(60, 30)), 255);
        }
        // No resolution in an AVIF: Qt's default stays.
        EXPECT_EQ(lu.dotsPerMeterX(), QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX());
        EXPECT_EQ(lu.colorSpace(), QColorSpace(QColorSpace::SRgb));  // written as sRGB
    }
}

TEST_F(AvifBridge, ProfilesTagPixelsWithoutConvertingThem) {
    QImage p3 = avifImageEssai(32, 32);
    // setColorSpace only attaches the profile; the pixel values stay. The same numbers must
    // therefore come back, with the same profile bytes beside them.
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QImage lu = avifLire(avifEcrire(p3, 100));
    ASSERT_FALSE(lu.isNull());
    EXPECT_LE(avifEcartMax(lu, p3), 3);
    EXPECT_EQ(lu.colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
    EXPECT_EQ(lu.colorSpace().iccProfile(), p3.colorSpace().iccProfile());

    // An ICC profile file's own bytes come back unchanged.
    QFile f(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    // Where this profile is not installed, the rest of the test is passed over without a message.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray adobe = f.readAll();
        QImage image = avifImageEssai(16, 16);
        image.setColorSpace(QColorSpace::fromIccProfile(adobe));
        ASSERT_TRUE(image.colorSpace().isValid());
        // The default quality will do, since only the profile is compared here and not the pixels.
        EXPECT_EQ(avifLire(avifEcrire(image)).colorSpace().iccProfile(), adobe);
        const QString exiftool = avifOutil("exiftool");
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath("adobe.avif");
        ASSERT_TRUE(QImageWriter(chemin, "avif").write(image));
        if (!exiftool.isEmpty()) {
            EXPECT_EQ(avifLancer(exiftool, {"-icc_profile", "-b", chemin}), adobe);
        }
    }
}

TEST_F(AvifBridge, XmpTextGoesIntoTheFile) {
    QTemporaryDir dossier;
    const QString xmp = QStringLiteral(
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator><rdf:Seq>"
        "<rdf:li>Élodie Ardelune</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>");
    QImage image = avifImageEssai(24, 24);
    image.setText("XML:com.adobe.xmp", xmp);
    const QString avecXmp = dossier.filePath("xmp.avif");
    QImageWriter w(avecXmp, "avif");
    ASSERT_TRUE(w.write(image));
    const QByteArray octets = [&] {
        QFile f(avecXmp);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(octets.contains(xmp.toUtf8()));
    // A text that does not parse is left out; the image is still written.
    image.setText("XML:com.adobe.xmp", "<x:xmpmeta><non fermé");
    const QByteArray sansXmp = avifEcrire(image);
    ASSERT_FALSE(sansXmp.isEmpty());
    // Searches for the part of the text before the accented letter, so the check does not depend
    // on how that letter is encoded.
    EXPECT_FALSE(sansXmp.contains("non ferm"));
    // Equal bytes with a picture that never had the text show that nothing of the rejected one is
    // left. This relies on the encoder giving the same output for the same input.
    EXPECT_EQ(sansXmp, avifEcrire(avifImageEssai(24, 24)));

    const QString exiftool = avifOutil("exiftool"), avifdec = avifOutil("avifdec");
    if (!exiftool.isEmpty()) {
        EXPECT_TRUE(avifLancer(exiftool, {"-XMP-dc:Creator", "-s3", avecXmp}).contains("Élodie Ardelune"));
        EXPECT_TRUE(avifLancer(exiftool, {"-ImageWidth", "-s3", avecXmp}).startsWith("24"));
    }
    if (!avifdec.isEmpty()) {
        int code = -1;
        const QByteArray info = avifLancer(avifdec, {"--info", avecXmp}, &code);
        EXPECT_EQ(code, 0) << info.toStdString();
        EXPECT_TRUE(info.contains("Resolution     : 24x24")) << info.toStdString();
        // The size is counted in UTF-8 bytes, not characters: the É of the name takes two.
        EXPECT_TRUE(info.contains("XMP Metadata   : Present (" + QByteArray::number(xmp.toUtf8().size()) + " bytes)"))
            << info.toStdString();
        // Besides reading the header, a complete decode by another program has to succeed.
        EXPECT_EQ(avifLancer(avifdec, {avecXmp, dossier.filePath("xmp.png")}, &code).isEmpty(), false);
        EXPECT_EQ(code, 0);
    }
    if (exiftool.isEmpty() || avifdec.isEmpty()) std::cout << "exiftool/avifdec absents : vérification externe sautée\n";
}

TEST_F(AvifBridge, SameFileAsAvifencAtTheSameQuantizer) {
    const QString avifenc = avifOutil("avifenc");
    if (avifenc.isEmpty()) GTEST_SKIP() << "avifenc absent (libavif-bin)";
    QTemporaryDir dossier;
    const QImage image = avifImageEssai(96, 64);
    // PNG is lossless, so avifenc starts from the same pixels as the plug-in.
    const QString png = dossier.filePath("source.png"), sortie = dossier.filePath("avifenc.avif");
    ASSERT_TRUE(image.save(png));
    // The arguments below have to match the plug-in's own encoder settings; changing its speed,
    // chroma format or quantizer can break the exact comparison at the end.
    int code = -1;
    // Quality 75 is quantizer 16 (round(63 x 25 / 100)).
    const QByteArray journal = avifLancer(avifenc, {"-s", "6", "-j", QString::number(QThread::idealThreadCount()), "-y",
                                                    "444", "--min", "16", "--max", "16", "--minalpha", "16",
                                                    "--maxalpha", "16", png, sortie},
                                          &code);
    ASSERT_EQ(code, 0) << journal.toStdString();
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Both files are decoded by the plug-in, so a difference can only come from the encoding.
    // Pixels are compared, not file bytes.
    const QImage deAvifenc = avifLire(f.readAll());
    const QImage deNous = avifLire(avifEcrire(image, 75));
    ASSERT_FALSE(deAvifenc.isNull());
    EXPECT_EQ(avifEcartMax(deAvifenc, deNous), 0);
    // Shows that the comparison can fail: by the same formula quality 70 is quantizer 19 (63 x 30
    // / 100 = 18.9), and the pixels must differ from those at 16.
    EXPECT_GT(avifEcartMax(avifLire(avifEcrire(image, 70)), deNous), 0);
}

TEST_F(AvifBridge, TenBitFilesComeBackAsEightBits) {
    // Made with libavif directly, because the test pictures of the other helpers have 8 bits per
    // channel.
    avifImage* image = avifImageCreate(8, 4, 10, AVIF_PIXEL_FORMAT_YUV444);
    image->yuvRange = AVIF_RANGE_FULL;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.depth = 10;
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    avifRGBImageAllocatePixels(&rgb);
    // Above 8 bits libavif keeps each channel in 16 bits. The allocated rows follow each other
    // without padding, so one index can run over all 32 pixels.
    auto* px = reinterpret_cast<uint16_t*>(rgb.pixels);
    for (uint32_t i = 0; i < 8 * 4; ++i) {
        px[4 * i] = 1023;
        // 512 of 1023 scales to 512 x 255 / 1023 = 127.6, hence the 128 expected below; 1023
        // becomes 255.
        px[4 * i + 1] = 512;
        px[4 * i + 2] = 0;
        px[4 * i + 3] = 1023;
    }
    ASSERT_EQ(avifImageRGBToYUV(image, &rgb), AVIF_RESULT_OK);
    avifEncoder* enc = avifEncoderCreate();
    enc->speed = 10;
    // Quantizer 0 keeps the loss low enough for the tolerance of 2.
    enc->minQuantizer = enc->maxQuantizer = 0;
    avifRWData sortie = AVIF_DATA_EMPTY;
    ASSERT_EQ(avifEncoderWrite(enc, image, &sortie), AVIF_RESULT_OK);
    // QByteArray copies the bytes, so the encoder's output can be freed right after.
    const QByteArray octets(reinterpret_cast<const char*>(sortie.data), qsizetype(sortie.size));
    avifRWDataFree(&sortie);
    avifEncoderDestroy(enc);
    avifRGBImageFreePixels(&rgb);
    avifImageDestroy(image);

    const QImage lu = avifLire(octets);
    ASSERT_FALSE(lu.isNull());
    EXPECT_EQ(lu.format(), QImage::Format_RGBA8888_Premultiplied);
    const QRgb p = lu.pixel(3, 2);
    EXPECT_NEAR(qRed(p), 255, 2);
    EXPECT_NEAR(qGreen(p), 128, 2);
    EXPECT_NEAR(qBlue(p), 0, 2);
}

TEST_F(AvifBridge, BadInputsFailQuietly) {
    const QByteArray bon = avifEcrire(avifImageEssai(16, 16));
    struct Case {
        const char* nom;
        QByteArray octets;
    };
    const Case cases[] = {{"vide", {}},
                          {"entete seul", bon.left(40)},
                          {"coupe", bon.left(bon.size() / 2)},
                          {"png", QByteArray("\x89PNG\r\n\x1a\n")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QBuffer tampon;
        tampon.setData(c.octets);
        tampon.open(QIODevice::ReadOnly);
        std::unique_ptr<QImageIOHandler> h(avifGreffon()->create(&tampon));
        EXPECT_FALSE(h->option(QImageIOHandler::Size).isValid());
        // A new image for each case: if it is still null afterwards, the failed read left nothing
        // in it.
        QImage image;
        EXPECT_FALSE(h->read(&image));
        EXPECT_TRUE(image.isNull());
    }
    // Size comes from the header alone; two reads decode the same bytes.
    QBuffer tampon;
    tampon.setData(bon);
    tampon.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> h(avifGreffon()->create(&tampon));
    EXPECT_EQ(h->option(QImageIOHandler::Size).toSize(), QSize(16, 16));
    QImage a, b;
    EXPECT_TRUE(h->read(&a));
    // The second read must not depend on where the first one left the device.
    EXPECT_TRUE(h->read(&b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(h->read(nullptr));
    // Nothing to write to, or nothing to write.
    std::unique_ptr<QImageIOHandler> sansPeripherique(avifGreffon()->create(nullptr));
    // create returns a handler even without a device; the failure shows only when writing.
    EXPECT_FALSE(sansPeripherique->write(avifImageEssai(4, 4)));
    // For a null image the handler's write returns false, which avifEcrire turns into an empty
    // array.
    EXPECT_TRUE(avifEcrire(QImage()).isEmpty());
}

}  // namespace
