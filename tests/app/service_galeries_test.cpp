// The program's gallery service as the window calls it: a selection file as
// the gallery page writes it, read and applied to a real catalogue.
#include "app/service_galeries_programme.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "tests/support/catalog_generator.h"
#include "ui/shell/service_galeries.h"

namespace vantorel {
namespace {

TEST(ServiceGaleriesProgramme, SelectionDeLaPageLueEtAppliquee) {
    testsupport::TempDir dossier;
    std::unique_ptr<Catalog> catalogue = Catalog::open(dossier.file("g.vtcat"));
    ASSERT_TRUE(catalogue);
    // The order of insertion matters: the selection below refers to ids 1 and 2 together with the
    // names IMG_0001 and IMG_0002.
    for (const char* nom : {"IMG_0001.CR3", "IMG_0002.CR3"}) {
        PhotoRecord r;
        r.file_path = dossier.file(nom);
        r.file_name = nom;
        r.ext = "cr3";
        ASSERT_TRUE(catalogue->addPhoto(r));
    }
    const std::shared_ptr<ServiceGaleries> service = serviceGaleriesProgramme();
    // Three photos in one list. The second one's file name, IMG_0002-2.jpg, differs from the
    // catalogue's, so its id has to identify it; the third has a name but no id.
    const SelectionGalerie lue = service->lireSelection(
        R"({"arl":"selection","v":1,"slug":"ete","title":"Été","client":"Léa","date":"2026-06-01T10:00:00.000Z",)"
        R"("lists":[{"name":"Favoris","quota":0,"photos":[{"id":1,"n":1,"f":"IMG_0001.jpg","c":"Très belle"},)"
        R"({"id":2,"n":2,"f":"IMG_0002-2.jpg"},{"f":"IMG_0003.jpg"}]}]})");
    ASSERT_TRUE(lue.erreur.isEmpty()) << lue.erreur.toStdString();
    // The entry without an id is counted here and left out of the import, hence 1 here and 2
    // imported below.
    EXPECT_EQ(lue.sansIdentifiant, 1);
    const RapportSelection r = service->appliquerSelection(*catalogue, lue);
    ASSERT_TRUE(r.erreur.isEmpty()) << r.erreur.toStdString();
    EXPECT_EQ(r.importees, 2);
    // One line for the list: title, list name, client, then the number of photos. The space before
    // the colon is a no-break space, so an ordinary one would not compare equal.
    EXPECT_EQ(r.resume, QStringList{QStringLiteral("Été · Favoris (Léa)\u00a0: 2 photos")});
    EXPECT_EQ(r.commentaires, QStringList{QStringLiteral("Épreuve 1 (IMG_0001.CR3) · Très belle")});
    // Looks the collection up in the catalogue itself, so the test does not rest on the report
    // alone. The name and the count of 2 must both match.
    bool trouvee = false;
    for (const CollectionRecord& c : catalogue->listCollections(false))
        if (c.name == "Été · Favoris (Léa)") trouvee = c.photoCount == 2;
    EXPECT_TRUE(trouvee);

    // A file that is no selection: its reader's error, and nothing to apply.
    const SelectionGalerie illisible = service->lireSelection("{\"arl\":\"autre\"}");
    EXPECT_FALSE(illisible.erreur.isEmpty());
    EXPECT_FALSE(service->appliquerSelection(*catalogue, illisible).erreur.isEmpty());
    // A default selection has no reader's error to pass on, yet applying it must still give one.
    EXPECT_FALSE(service->appliquerSelection(*catalogue, SelectionGalerie{}).erreur.isEmpty());
}

}  // namespace
}  // namespace vantorel
