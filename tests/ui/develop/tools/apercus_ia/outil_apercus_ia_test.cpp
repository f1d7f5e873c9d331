// The AI previews tool on a session, without the view: the denoise preview
// stands in only for a render of the photo, refusal epoch and settings it
// was made for, and goes when the previews are cancelled.

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"

namespace vantorel {
namespace {

class OutilApercusIATest : public arl_dev::DevTest {
protected:
    DevelopSession session;
    OutilApercusIA outil{session};
};

TEST_F(OutilApercusIATest, TheDenoisePreviewStandsInOnlyForWhatItWasMadeFor) {
    engine::DevelopParams faits;
    faits.exposure = 0.5;
    engine::DevelopParams autres = faits;
    autres.exposure = 0.75;
    EXPECT_EQ(outil.apercuDebruitagePour(3, 1, faits), nullptr) << "none made yet";
    EXPECT_FALSE(outil.aUnApercuDebruitage());

    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    outil.poserApercuDebruitage(image, faits, 3, 1);
    ASSERT_TRUE(outil.aUnApercuDebruitage());
    struct Cas {
        quint64 photoGen;
        quint64 epoque;
        const engine::DevelopParams* reglages;
        bool montre;
    };
    const Cas cas[] = {
        {3, 1, &faits, true},
        {4, 1, &faits, false},
        {3, 2, &faits, false},
        {3, 1, &autres, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.photoGen << " " << c.epoque << " " << c.reglages->exposure);
        const QImage* montree = outil.apercuDebruitagePour(c.photoGen, c.epoque, *c.reglages);
        ASSERT_EQ(montree != nullptr, c.montre);
        if (montree != nullptr) EXPECT_EQ(montree->cacheKey(), image.cacheKey());
    }

    outil.annulerApercus();
    EXPECT_FALSE(outil.aUnApercuDebruitage());
    EXPECT_EQ(outil.apercuDebruitagePour(3, 1, faits), nullptr);

    // A null image is no preview.
    outil.poserApercuDebruitage(QImage(), faits, 3, 1);
    EXPECT_EQ(outil.apercuDebruitagePour(3, 1, faits), nullptr);
    outil.poserApercuDebruitage(image, faits, 3, 1);
    outil.invaliderApercuDebruitage();
    EXPECT_EQ(outil.apercuDebruitagePour(3, 1, faits), nullptr);
}

}  // namespace
}  // namespace vantorel
