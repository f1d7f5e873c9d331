#include "tests/ui/develop/core_support.h"

#include "ui/develop/schemas_palette.h"

#include <QImage>
#include <QPixmap>

namespace vantorel {
namespace {

class SchemasPaletteTest : public arl_dev::DevTest {};

// The pixmap of the icon at a side of 20 or 40 device pixels.
QImage image(const QIcon& icone, int cote) {
    return icone.pixmap(QSize(20, 20), cote / 20.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

int pixelsOpaques(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 128;
    return n;
}

TEST_F(SchemasPaletteTest, NamesOfTheNineSchemesAndNoneOutside) {
    const char* noms[] = {"Aucune", "Monochrome", "Nuances", "Analogue", "Complémentaire", "Complémentaire divisée",
                          "Triade", "Carré", "Composé"};
    for (int s = 0; s <= 8; ++s) EXPECT_EQ(nomSchemaPalette(s), QString::fromUtf8(noms[s]));
    EXPECT_TRUE(nomSchemaPalette(9).isNull());
    EXPECT_TRUE(nomSchemaPalette(-1).isNull());
}

TEST_F(SchemasPaletteTest, IconsComeInTwoScalesOfOneDrawing) {
    const QImage anneauSeul = image(iconeSchemaPalette(9), 20);
    ASSERT_FALSE(anneauSeul.isNull());
    // Outside 0..8 only the faint ring: nothing opaque at the centre.
    EXPECT_EQ(qAlpha(anneauSeul.pixel(10, 10)), 0);
    EXPECT_EQ(pixelsOpaques(anneauSeul), 0);
    for (int s = 0; s <= 8; ++s) {
        const QIcon icone = iconeSchemaPalette(s);
        const QImage petite = image(icone, 20);
        const QImage grande = image(icone, 40);
        ASSERT_EQ(petite.size(), QSize(20, 20)) << s;
        ASSERT_EQ(grande.size(), QSize(40, 40)) << s;
        EXPECT_GT(pixelsOpaques(petite), 0) << s;
        // Same geometry: the large one shrunk matches the small one closely.
        const QImage reduite = grande.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int ecarts = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ecarts += std::abs(qAlpha(reduite.pixel(x, y)) - qAlpha(petite.pixel(x, y))) > 110;
        EXPECT_LE(ecarts, 6) << s;
    }
    // Complementary: a vertical diameter, dots at top and bottom, nothing at the sides' rim.
    const QImage comp = image(iconeSchemaPalette(4), 40);
    EXPECT_GT(qAlpha(comp.pixel(20, 5)), 128);
    EXPECT_GT(qAlpha(comp.pixel(20, 35)), 128);
    EXPECT_LT(qAlpha(comp.pixel(35, 20)), 128);
    // Shades: the spoke goes to the right.
    const QImage nuances = image(iconeSchemaPalette(2), 40);
    EXPECT_GT(qAlpha(nuances.pixel(35, 20)), 128);
    EXPECT_LT(qAlpha(nuances.pixel(20, 5)), 128);
}

}  // namespace
}  // namespace vantorel
