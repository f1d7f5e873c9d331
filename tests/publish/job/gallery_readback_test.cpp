#include "publish/job/gallery_readback.h"

#include "tests/publish/gui_application.h"

#include <QImage>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vantorel::gallery {
namespace relecture_test {

// A photo-like picture: gradients and edges.
QImage scene(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, ((x / 37 + y / 23) % 2) * 200 + 20));
    return image;
}

double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

struct Case {
    int longEdge;
    int expectedWidth;  // of a 1600 x 1000 file
};

class ReadBack : public ::testing::TestWithParam<Case> {};

TEST_P(ReadBack, TheSmallestScaleThatReachesTheLongEdge) {
    testing_tools::guiApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    const QImage source = scene(1600, 1000);
    ASSERT_TRUE(source.save(path, "JPEG", 92));
    const QImage full(path);
    const QImage read = readBackJpeg(path, GetParam().longEdge);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.width(), GetParam().expectedWidth);
    EXPECT_EQ(read.height(), GetParam().expectedWidth * 1000 / 1600);
    EXPECT_EQ(read.format(), QImage::Format_RGB32);
    // The same picture as Qt's full-size reading brought to that size.
    const QImage reference = full.scaled(read.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // DCT scaling and Qt's filter differ a little at the scene's hard edges;
    // swapped channels or a shifted picture differ by tens of levels.
    EXPECT_LT(meanDifference(read, reference), read.width() == 1600 ? 0.5 : 4.0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ReadBack,
                         ::testing::Values(Case{0, 1600}, Case{5000, 1600}, Case{1600, 1600}, Case{800, 800},
                                           Case{801, 1000}, Case{600, 600}, Case{100, 200}));

TEST(ReadBackJpeg, AnOrientedOrBrokenFileGoesThroughQtsReader) {
    testing_tools::guiApplication();
    QTemporaryDir dir;
    // A 300 x 200 file whose EXIF orientation 6 turns it a quarter clockwise.
    const QString oriented = dir.filePath(QStringLiteral("o.jpg"));
    {
        QByteArray jpeg;
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(scene(300, 200).save(&b, "JPEG", 90));
        const QByteArray tiff = QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
        const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray app1("\xff\xe1", 2);
        app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
        jpeg.insert(2, app1);
        QFile f(oriented);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    const QImage upright = readBackJpeg(oriented, 100);
    EXPECT_EQ(upright.size(), QSize(200, 300));
    // Its top-right corner came from the source's top-left one (no green),
    // its top-left one from the source's bottom-left one (full green).
    EXPECT_LT(qGreen(upright.pixel(199, 0)), 30);
    EXPECT_GT(qGreen(upright.pixel(0, 0)), 200);

    const QString broken = dir.filePath(QStringLiteral("b.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xd8\xff\xe0 not a picture");
    f.close();
    EXPECT_TRUE(readBackJpeg(broken, 100).isNull());
    EXPECT_TRUE(readBackJpeg(dir.filePath(QStringLiteral("absent.jpg")), 100).isNull());
}

TEST(ReadBackJpeg, ARaisedTokenReadsNothing) {
    testing_tools::guiApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(scene(640, 480).save(path, "JPEG", 90));
    CancelToken down, raised;
    raised.cancel();
    EXPECT_EQ(readBackJpeg(path, 0, &down).size(), QSize(640, 480));
    EXPECT_TRUE(readBackJpeg(path, 0, &raised).isNull());
}

}  // namespace relecture_test
}  // namespace vantorel::gallery
