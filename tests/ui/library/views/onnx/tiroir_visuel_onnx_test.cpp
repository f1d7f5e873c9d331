// The filter drawer's visual family end to end on the program's tool
// factory: the CLIP test files as the installed model (at their digests),
// a catalogue of red, green and blue pictures, "Indexer", then a description
// that ranks them. No real CLIP model runs here.

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "people/index_visuel.h"
#include "tests/ai/runtime/clip_test_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/filter_drawer.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// A missing child is reported with its object name, but the check is not fatal: ASSERT cannot be
// used in a function that returns a value, so the caller then receives null.
template <class T>
T* enfantVisuel(QWidget& parent, const char* nom) {
    T* w = parent.findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(w, nullptr) << nom;
    return w;
}

// Each test starts from an unindexed catalogue of four pictures, with the model files, their
// digests, the store variable and the tool factory in place before it builds its drawer.
class TiroirVisuelOnnx : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        ASSERT_TRUE(dossier.isValid());
        const std::string racine = dossier.filePath("modeles").toStdString();
        ai::essai::installerClip(racine);
        const ai::ModelStore magasin(racine);
        // The digests are computed from the files just installed, so these graphs match the
        // reference whatever their content. The table is keyed by file name.
        ASSERT_TRUE(ai::poserEmpreintesDeReference(
            {{"vision_model_quantized.onnx", ai::sha256DuFichier(magasin.cheminAmont(ai::kModeleClipImage))},
             {"text_model.onnx", ai::sha256DuFichier(magasin.cheminAmont(ai::kModeleClipTexte))}}));
        qputenv("ARL_VISUEL_MAGASIN", QFile::encodeName(QString::fromStdString(racine)));
        ai::installerFabriqueOutilsIA(&fabrique);
        std::string erreur;
        catalogue = std::shared_ptr<Catalog>(Catalog::open(dossier.filePath("c.vtcat").toStdString(), &erreur));
        ASSERT_TRUE(catalogue) << erreur;
        // The order matters: ids follows it, so ids[0] is green, ids[1] red, ids[2] blue and
        // ids[3] the red copy.
        const struct {
            const char* nom;
            QColor couleur;
        } images[] = {{"vert.jpg", QColor(20, 220, 30)}, {"rouge.jpg", QColor(230, 20, 25)},
                      {"bleu.jpg", QColor(25, 30, 225)}, {"rouge-copie.jpg", QColor(230, 20, 25)}};
        for (const auto& im : images) {
            const QString chemin = dossier.filePath(im.nom);
            // Size, colour and JPEG quality are the same for both red entries, which makes the
            // second file a copy of the first under another name.
            QImage i(480, 320, QImage::Format_RGB888);
            i.fill(im.couleur);
            ASSERT_TRUE(i.save(chemin, "JPG", 95));
            PhotoRecord r;
            r.file_path = chemin.toStdString();
            r.file_name = im.nom;
            r.ext = "jpg";
            r.width = 480;
            r.height = 320;
            const auto id = catalogue->addPhoto(r, &erreur);
            ASSERT_TRUE(id) << erreur;
            ids.push_back(*id);
        }
    }
    void TearDown() override {
        // The factory was installed by address and is a member of this fixture, so it is withdrawn
        // before the members are destroyed. The digests and the variable are process-wide too and
        // would otherwise reach the next test.
        ai::installerFabriqueOutilsIA(nullptr);
        ai::poserEmpreintesDeReference({});
        qunsetenv("ARL_VISUEL_MAGASIN");
        VuesTest::TearDown();
    }

    // Asks for the list under the current filter and waits for the answer carrying the same
    // request number, so that a late answer to an earlier filter is not taken for this one. The
    // spy exists before the request, so no signal is missed. Without any answer the result is an
    // empty list, next to the recorded failure.
    std::vector<PhotoRecord> lister(FilterDrawer& d) {
        QSignalSpy pret(&d, &FilterDrawer::listReady);
        const quint64 g = d.requestList({});
        EXPECT_TRUE(arl_attente::attendreQue([&] { return !pret.isEmpty() && pret.last()[0].value<quint64>() == g; }, 60000));
        if (pret.isEmpty()) return {};
        return *pret.last()[2].value<std::shared_ptr<const std::vector<PhotoRecord>>>();
    }

    // Members are destroyed in reverse order: the fixture's hold on the catalogue goes before the
    // folder that contains its file.
    QTemporaryDir dossier;
    ai::FabriqueOutilsOnnx fabrique;
    std::shared_ptr<Catalog> catalogue;
    std::vector<std::int64_t> ids;
};

TEST_F(TiroirVisuelOnnx, IndexesTheCatalogueThenRanksADescription) {
    FilterDrawer d;
    d.setCatalog(catalogue);
    d.show();
    QLabel* etat = enfantVisuel<QLabel>(d, "filterdrawer.visuel.etat");
    QTRY_VERIFY_WITH_TIMEOUT(etat->text().startsWith(QStringLiteral("0 photo indexée sur 4")), 30000);
    EXPECT_TRUE(enfantVisuel<QWidget>(d, "filterdrawer.visuel.installer")->isHidden());
    QPushButton* indexer = enfantVisuel<QPushButton>(d, "filterdrawer.visuel.indexer");
    ASSERT_TRUE(indexer->isEnabled());
    // Created after the initial count has settled, so that the changes counted below come from the
    // indexing.
    QSignalSpy etats(&d, &FilterDrawer::visualStateChanged);
    QTest::mouseClick(indexer, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(etat->text().contains(QStringLiteral("Indexation terminée")), 120000);
    EXPECT_TRUE(etat->text().contains(QStringLiteral("4 photos indexées")));
    // The end message gives way to the plain count, hence a second wait, on the start of the text
    // this time.
    QTRY_VERIFY_WITH_TIMEOUT(etat->text().startsWith(QStringLiteral("4 photos indexées sur 4")), 30000);
    EXPECT_GE(etats.size(), 3);
    // The identical copy shares the red picture's vector.
    {
        // The block closes this second reader before the index is deleted further down.
        visuel::IndexVisuel index;
        std::string erreur;
        ASSERT_TRUE(index.ouvrirLecture(d.cheminIndexVisuel().toStdString(), &erreur)) << erreur;
        EXPECT_EQ(index.nombreVecteurs(), 3);
        EXPECT_EQ(index.modele().size(), 64u);
    }
    // "rouge" ranks the two red pictures, the others fall under the threshold.
    FilterDrawer::Filter f;
    f.visualText = QStringLiteral("rouge");
    d.setFilter(f);
    ASSERT_TRUE(d.visualActive());
    std::vector<PhotoRecord> classees = lister(d);
    ASSERT_EQ(classees.size(), 2u);
    // Both pictures share one vector and so tie; the expected order is that of their insertion.
    EXPECT_EQ(classees[0].id, ids[1]);
    EXPECT_EQ(classees[1].id, ids[3]);
    QLabel* resultat = enfantVisuel<QLabel>(d, "filterdrawer.visuel.resultat");
    EXPECT_FALSE(resultat->isHidden());
    EXPECT_TRUE(resultat->text().startsWith(QStringLiteral("2 photos au-dessus du seuil"))) << resultat->text().toStdString();
    // An English word with a capital must find its picture as the French one did.
    f.visualText = QStringLiteral("Blue");
    d.setFilter(f);
    classees = lister(d);
    ASSERT_EQ(classees.size(), 1u);
    EXPECT_EQ(classees[0].id, ids[2]);
    // Deleting the index: the ranking asks for it again.
    QString erreur;
    // The filter is set again after the deletion, so the next list is computed without an index:
    // it is empty and the label gives the reason.
    ASSERT_TRUE(d.deleteVisualIndex(&erreur)) << erreur.toStdString();
    f.visualText = QStringLiteral("rouge");
    d.setFilter(f);
    EXPECT_TRUE(lister(d).empty());
    EXPECT_TRUE(resultat->text().startsWith(QStringLiteral("Ressemblance non calculée"))) << resultat->text().toStdString();
    EXPECT_TRUE(resultat->text().contains(QStringLiteral("index visuel absent"))) << resultat->text().toStdString();
}

TEST_F(TiroirVisuelOnnx, AGraphOutsideTheReferenceDigestsIsRefused) {
    // Empties the table that SetUp filled. The model files stay as they were, so only the missing
    // reference can cause the refusal.
    ASSERT_TRUE(ai::poserEmpreintesDeReference({}));
    FilterDrawer d;
    d.setCatalog(catalogue);
    d.show();
    QLabel* etat = enfantVisuel<QLabel>(d, "filterdrawer.visuel.etat");
    QTRY_VERIFY_WITH_TIMEOUT(etat->text().startsWith(QStringLiteral("0 photo indexée sur 4")), 30000);
    // Starting still succeeds: the digest is refused during the run, and the refusal shows only in
    // the status text.
    ASSERT_TRUE(d.startVisualIndexing());
    QTRY_VERIFY_WITH_TIMEOUT(etat->text().contains(QStringLiteral("Indexation impossible")), 60000);
    EXPECT_TRUE(etat->text().contains(QStringLiteral("empreinte inattendue"))) << etat->text().toStdString();
}

}  // namespace
}  // namespace vantorel
