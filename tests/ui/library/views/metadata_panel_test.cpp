/*
 * Checks how the metadata panel merges the fields of several photos, and that applying writes only
 * what the user edited. The fixture fills a catalogue with five photos whose fields partly agree;
 * a test selects some of them, types into the fields and calls applyToSelection(). The write
 * finishes later, so each test waits for ecrituresEnCours() to clear before reading the signals or
 * the catalogue.
 */
#include "ui/library/views/metadata_panel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/catalog.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

using namespace arl_vues;

class MetadataTest : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        chemin = dossier.filePath(QStringLiteral("meta.vtcat")).toStdString();
        std::string erreur;
        catalogue = Catalog::open(chemin, &erreur);
        ASSERT_TRUE(catalogue) << erreur;
        for (int i = 0; i < 5; ++i) {
            PhotoRecord r;
            r.file_name = "m" + std::to_string(i) + ".nef";
            r.file_path = dossier.filePath(QString::fromStdString(r.file_name.str())).toStdString();
            r.ext = "nef";
            // Divided by 1,048,576 this is 1.5, which the panel shows as "1.50 Mo".
            r.file_size = 1572864;  // 1.5 x 2^20
            const auto id = catalogue->addPhoto(r);
            ASSERT_TRUE(id);
            ids << *id;
            IptcFields champs;
            champs.title = i < 2 ? "Titre " + std::to_string(i) : std::string("Commun");
            champs.creator = "Anne";
            champs.copyright = i == 4 ? "© autre" : "© Anne";
            ASSERT_TRUE(catalogue->setIptcOnPhotos({*id}, champs, IptcMask{true, false, true, true}, nullptr));
        }
    }
    QTemporaryDir dossier;
    std::string chemin;
    std::shared_ptr<Catalog> catalogue;
    QList<qint64> ids;
};

TEST_F(MetadataTest, CommonValuesShowAndDifferentOnesAskForAPlaceholder) {
    MetadataPanel panneau;
    EXPECT_FALSE(panneau.boutonAppliquer()->isEnabled());
    // The third id is not in the catalogue. The two real photos have different titles but one
    // author, so the title shows the placeholder and the author its value.
    panneau.setPhotos(catalogue, {ids[0], ids[1], 999999});
    EXPECT_TRUE(panneau.champTitre()->text().isEmpty());
    EXPECT_EQ(panneau.champTitre()->placeholderText(), QStringLiteral("(valeurs multiples)"));
    EXPECT_EQ(panneau.champAuteur()->text(), QStringLiteral("Anne"));
    EXPECT_TRUE(panneau.champAuteur()->placeholderText().isEmpty());
    EXPECT_EQ(panneau.compte()->text(), QStringLiteral("2 photos sélectionnées")) << "unknown ids are not counted";
    EXPECT_TRUE(panneau.infos()->text().isEmpty());
    EXPECT_TRUE(panneau.filet()->isHidden());

    // The file details appear for a single photo only; with two selected they were empty and the
    // separator was hidden.
    panneau.setPhotos(catalogue, {ids[0]});
    EXPECT_EQ(panneau.compte()->text(), QStringLiteral("1 photo sélectionnée"));
    EXPECT_TRUE(panneau.infos()->text().contains(QStringLiteral("Taille\u00a0: 1.50 Mo")));
    EXPECT_TRUE(panneau.infos()->text().contains(QStringLiteral("Format\u00a0: NEF")));
    EXPECT_FALSE(panneau.filet()->isHidden());
}

TEST_F(MetadataTest, OnlyEditedFieldsAreWrittenToEveryPhoto) {
    MetadataPanel panneau;
    QSignalSpy messages(&panneau, &MetadataPanel::statusMessage), appliquees(&panneau, &MetadataPanel::metadataApplied);
    panneau.setPhotos(catalogue, ids);
    // Nothing has been edited yet, so this ends in a message and no metadataApplied signal.
    panneau.applyToSelection();
    QTRY_VERIFY_WITH_TIMEOUT(!panneau.ecrituresEnCours(), 10000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Aucun champ modifié\u00a0: rien à appliquer."));
    EXPECT_TRUE(appliquees.isEmpty());

    QTest::keyClicks(panneau.champLegende(), QStringLiteral("Maree basse"));
    panneau.champCopyright()->setText(QStringLiteral("programmatic, not an edit"));
    panneau.applyToSelection();
    QTRY_VERIFY_WITH_TIMEOUT(!panneau.ecrituresEnCours(), 10000);
    ASSERT_EQ(appliquees.size(), 1);
    EXPECT_EQ(messages.last()[0].toString(), QStringLiteral("Métadonnées appliquées à 5 photos."));
    for (int i = 0; i < 5; ++i) {
        const auto r = catalogue->photoById(ids[i]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->caption.str(), "Maree basse");
        EXPECT_EQ(r->title.str(), i < 2 ? "Titre " + std::to_string(i) : std::string("Commun"));
        EXPECT_EQ(r->copyright.str(), i == 4 ? "© autre" : "© Anne");
    }
    // The clear button edits: an empty author for all.
    panneau.champAuteur()->clear();
    // clear() does not emit textEdited either, so the signal is sent by hand. An edited empty
    // field erases the value and is not taken for an untouched one.
    emit panneau.champAuteur()->textEdited(QString());
    panneau.applyToSelection();
    QTRY_VERIFY_WITH_TIMEOUT(!panneau.ecrituresEnCours(), 10000);
    EXPECT_TRUE(catalogue->photoById(ids[3])->creator.str().empty());
}

TEST_F(MetadataTest, ARefusedWriteKeepsTheEditsAndSaysWhy) {
    // Opens the same file a second time without write access, while the fixture's own catalogue
    // stays usable for checking that the title is unchanged.
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(chemin);
    ASSERT_TRUE(lecture);
    MetadataPanel panneau;
    QSignalSpy messages(&panneau, &MetadataPanel::statusMessage);
    panneau.setPhotos(lecture, {ids[0], ids[1]});
    QTest::keyClicks(panneau.champTitre(), QStringLiteral("Nouveau"));
    panneau.applyToSelection();
    QTRY_VERIFY_WITH_TIMEOUT(!panneau.ecrituresEnCours(), 10000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().startsWith(QStringLiteral("Échec de l'écriture des métadonnées\u00a0: ")));
    // The typed text has to survive the refusal, so that the user can try again without entering
    // it anew.
    EXPECT_EQ(panneau.champTitre()->text(), QStringLiteral("Nouveau"));
    EXPECT_EQ(catalogue->photoById(ids[0])->title.str(), "Titre 0");
}

TEST_F(MetadataTest, TheSelectionKeepsItsCatalogueAliveAcrossASwitch) {
    MetadataPanel panneau;
    panneau.setPhotos(catalogue, {ids[0]});
    // The weak pointer does not keep the catalogue alive, so it shows whether the panel's own
    // reference is the one that does.
    std::weak_ptr<Catalog> temoin = catalogue;
    catalogue.reset();  // the window switched catalogues
    ASSERT_FALSE(temoin.expired());
    QTest::keyClicks(panneau.champLegende(), QStringLiteral("apres"));
    panneau.applyToSelection();
    QTRY_VERIFY_WITH_TIMEOUT(!panneau.ecrituresEnCours(), 10000);
    EXPECT_EQ(panneau.catalogue()->photoById(ids[0])->caption.str(), "apres");
    // An empty selection releases the panel's reference. It was the last one, as the finished
    // write holds none, so the catalogue is closed at this point.
    panneau.setPhotos(nullptr, {});
    EXPECT_TRUE(temoin.expired());
    EXPECT_EQ(panneau.compte()->text(), QStringLiteral("Aucune photo sélectionnée"));
    EXPECT_FALSE(panneau.champTitre()->isEnabled());
}

}  // namespace
}  // namespace vantorel
