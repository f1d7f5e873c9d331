/*
 * Checks how catalogue photos are paired with Lightroom cloud photos by file name, EXIF capture
 * date and SHA-256 of the original. Each test builds cloud photos and catalogue records by hand,
 * lets readCatalogue index the records and hash the originals it needs, then calls identify for
 * one record at a time. The order matters, since identify relies on what readCatalogue gathered. A
 * match gives a pointer to the cloud photo and the kind of proof; a refusal gives a message, and
 * sometimes the identity that was found but not accepted.
 */
#include "import/lightroom/cloud_identify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/import/lightroom/cloud_fixture.h"
#include "tests/support/octets_fichier.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;

const fs::path kJpeg = fs::path(ARL_TESTDATA_DIR) / "jpeg";

std::string lire(const fs::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

class CloudIdentify : public ::testing::Test {
protected:
    void SetUp() override {
        dossier = fs::temp_directory_path() /
                  ("arl-identify-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dossier);
        fs::create_directories(dossier);
    }
    void TearDown() override { fs::remove_all(dossier); }

    // A master photo whose original is a copy of a real camera file.
    PhotoRecord maitre(std::int64_t id, const std::string& sousDossier, const std::string& nom,
                       const std::string& source, const std::string& date) {
        fs::create_directories(dossier / sousDossier);
        const fs::path chemin = dossier / sousDossier / nom;
        // An empty source leaves the record pointing at a file that does not exist. Overwriting is
        // needed because tests reuse a path: the table below writes a/DSC_0010.JPG several times,
        // and the twins replace a Canon file with a Nikon one.
        if (!source.empty()) fs::copy_file(kJpeg / source, chemin, fs::copy_options::overwrite_existing);
        PhotoRecord r;
        r.id = id;
        r.file_path = SharedText(chemin.string());
        r.file_name = SharedText(nom);
        r.captured_at = SharedText(date);
        return r;
    }

    // sha may be empty, which stands for a cloud photo that carries no digest.
    static CloudPhoto nuage(const std::string& nom, const std::string& date, bool exif, const std::string& sha) {
        CloudPhoto c;
        c.id = "asset-" + nom;
        c.fileName = nom;
        c.captureDate = date;
        c.captureDateFromExif = exif;
        c.sha256 = sha;
        return c;
    }

    fs::path dossier;
};

// Two camera files with different bytes. The dates given to the records below are not those in the
// files' own EXIF, so the matching shown here rests on the record's date.
const std::string kNikon = "Nikon_D90_DSC_0010.JPG";
const std::string kCanon = "Canon_EOS_RP__MG_0633.JPG";

// Names match without regard to case, and the date is compared to the second: "2012:05:06
// 10:11:12.5" and "2012-05-06T10:11:12Z" both meet 2012-05-06T10:11:12, while 10:11:13 does not. A
// leading "20120506_" in the catalogue name is tolerated. A date without EXIF origin or a wrong
// digest still reports the name identity, but with an error and no photo.
TEST_F(CloudIdentify, ByNameAndExifDate) {
    const std::string shaNikon = testcloud::sha256(lire(kJpeg / kNikon));
    // Has the length of a SHA-256 in hex but is not the digest of the Nikon file.
    const std::string autre(64, 'a');
    const struct {
        const char* nomCatalogue;
        const char* dateCatalogue;
        CloudPhoto cloud;
        const char* identite;
        const char* erreur;  // "" : matched
    } cas[] = {
        {"DSC_0010.JPG", "2012-05-06T10:11:12", nuage("dsc_0010.jpg", "2012:05:06 10:11:12.5", true, ""),
         "filename-exif-date", ""},
        {"DSC_0010.JPG", "2012-05-06T10:11:12", nuage("DSC_0010.JPG", "2012-05-06T10:11:12Z", true, shaNikon),
         "filename-exif-date", ""},
        {"20120506_DSC_0010.JPG", "2012-05-06T10:11:12", nuage("DSC_0010.JPG", "2012-05-06T10:11:12", true, ""),
         "filename-exif-date", ""},
        {"DSC_0010.JPG", "2012-05-06T10:11:12", nuage("DSC_0010.JPG", "2012-05-06T10:11:12", false, shaNikon),
         "filename-exif-date", "Date Lightroom sans provenance EXIF valide, remplacement refusé"},
        {"DSC_0010.JPG", "2012-05-06T10:11:12", nuage("DSC_0010.JPG", "2012-05-06T10:11:12", true, autre),
         "filename-exif-date", "Empreinte de l'original différente ou non vérifiable"},
        {"DSC_0010.JPG", "", nuage("DSC_0010.JPG", "2012-05-06T10:11:12", true, ""), "",
         "Date de prise de vue absente ou invalide"},
        {"DSC_0010.JPG", "2012-05-06T10:11:13", nuage("DSC_0010.JPG", "2012-05-06T10:11:12", true, ""), "",
         "Aucune identité Lightroom prouvée"},
    };
    for (const auto& c : cas) {
        const std::vector<CloudPhoto> cloud{c.cloud};
        const std::vector<PhotoRecord> catalogue{maitre(1, "a", c.nomCatalogue, kNikon, c.dateCatalogue)};
        CloudIdentifier id(cloud);
        ASSERT_TRUE(id.readCatalogue(catalogue, {}, {}));
        const CloudMatch m = id.identify(catalogue[0]);
        EXPECT_EQ(m.identity, c.identite) << c.nomCatalogue << " " << c.cloud.captureDate;
        EXPECT_EQ(m.error, c.erreur) << c.nomCatalogue << " " << c.cloud.captureDate;
        // On success the pointer leads into the caller's own vector, so that vector must stay
        // alive and unmoved while matches are in use. A non-empty error means no photo.
        EXPECT_EQ(m.photo, *c.erreur ? nullptr : &cloud[0]);
    }
}

TEST_F(CloudIdentify, DigestDecidesBetweenNamesakesAndRefusesTwins) {
    const std::string date = "2012-05-06T10:11:12";
    const std::string shaNikon = testcloud::sha256(lire(kJpeg / kNikon));
    const std::vector<CloudPhoto> cloud{nuage("Lightroom.JPG", date, true, shaNikon),
                                        nuage("DSC_0010.JPG", date, true, shaNikon)};
    // Two masters named alike: the name proves nothing, the digest does.
    const std::vector<PhotoRecord> catalogue{maitre(1, "a", "DSC_0010.JPG", kNikon, date),
                                             maitre(2, "b", "DSC_0010.JPG", kCanon, date)};
    CloudIdentifier id(cloud);
    ASSERT_TRUE(id.readCatalogue(catalogue, {}, {}));
    // The digest key is shared by both cloud photos.
    EXPECT_EQ(id.identify(catalogue[0]).error, "Correspondance Lightroom ambiguë");
    EXPECT_TRUE(id.identify(catalogue[0]).ambiguous);
    // The Canon bytes match no cloud digest, yet this master is ambiguous too: its name and date
    // lead to a cloud photo that the first master also claims.
    EXPECT_EQ(id.identify(catalogue[1]).error, "Correspondance Lightroom ambiguë");

    // With the namesake gone from the cloud side, no name matches any more and the digest alone
    // links the Nikon master, which is why the label has to show Lightroom's differing name.
    const std::vector<CloudPhoto> seul{nuage("Lightroom.JPG", date, true, shaNikon)};
    CloudIdentifier parDigest(seul);
    ASSERT_TRUE(parDigest.readCatalogue(catalogue, {}, {}));
    const CloudMatch m = parDigest.identify(catalogue[0]);
    EXPECT_EQ(m.photo, &seul[0]);
    EXPECT_EQ(m.identity, "sha256-exif-date");
    EXPECT_EQ(m.labelSuffix, " [SHA256 + date EXIF\u00a0; nom Lightroom\u00a0: Lightroom.JPG]");
    EXPECT_EQ(parDigest.identify(catalogue[1]).error, "Aucune identité Lightroom prouvée");

    // Two identical copies of one file: both refused.
    const std::vector<PhotoRecord> jumeaux{maitre(1, "a", "DSC_0010.JPG", kNikon, date),
                                           maitre(2, "b", "DSC_0010.JPG", kNikon, date)};
    // The Nikon file has now replaced the Canon one in folder b, so two masters hold the digest of
    // the single cloud photo and neither can be preferred.
    CloudIdentifier deux(seul);
    ASSERT_TRUE(deux.readCatalogue(jumeaux, {}, {}));
    for (const PhotoRecord& r : jumeaux) EXPECT_EQ(deux.identify(r).error, "Correspondance Lightroom ambiguë");
}

TEST_F(CloudIdentify, ReadsOnlyTheOriginalsOfACloudDate) {
    const std::vector<CloudPhoto> cloud{nuage("DSC_0010.JPG", "2012-05-06T10:11:12", true, "")};
    // The first date has a +02:00 offset and still meets the cloud date, so the offset does not
    // shift the time. Records 2 and 3 have a date found on no cloud photo; 3 and 4 have no file.
    std::vector<PhotoRecord> catalogue{maitre(1, "a", "DSC_0010.JPG", kNikon, "2012-05-06T10:11:12+02:00"),
                                       maitre(2, "a", "MG_0633.JPG", kCanon, "2019-01-01T00:00:00"),
                                       maitre(3, "a", "absent.JPG", "", "2019-01-01T00:00:00"),
                                       maitre(4, "b", "DSC_0010.JPG", "", "2012-05-06T10:11:12")};
    PhotoRecord copie = catalogue[1];
    copie.id = 5;
    copie.master_id = 2;  // a virtual copy: its master's file, never read for it
    catalogue.push_back(copie);
    CloudIdentifier id(cloud);
    std::vector<int> etapes;
    ASSERT_TRUE(id.readCatalogue(
        catalogue,
        [&](int done, int total, const std::string& label) {
            etapes.push_back(done);
            EXPECT_EQ(total, 5);
            EXPECT_EQ(label, "Identification des originaux Lightroom");
        },
        {}));
    // Progress counts each record, the virtual copy and the missing files included, even when
    // nothing is hashed for it.
    EXPECT_EQ(etapes, (std::vector<int>{1, 2, 3, 4, 5}));
    // Exactly one file's size: the Canon original is present but its date meets no cloud photo, so
    // it is not read.
    EXPECT_EQ(id.bytesHashed(), std::int64_t(fs::file_size(kJpeg / kNikon)));
    ASSERT_NE(id.fingerprint(1), nullptr);
    EXPECT_EQ(id.fingerprint(1)->sha256, testcloud::sha256(lire(kJpeg / kNikon)));
    EXPECT_EQ(id.fingerprint(2), nullptr);
    // Missing files are listed whatever their date: record 3 appears although its date meets no
    // cloud photo.
    EXPECT_EQ(id.missingOriginals(), (std::vector<std::string>{catalogue[2].file_path.str(),
                                                                catalogue[3].file_path.str()}));
    // Two masters share the name key, so the present one falls to its digest,
    // which the cloud photo does not carry; the missing one cannot be proven.
    EXPECT_EQ(id.identify(catalogue[0]).error, "Correspondance Lightroom ambiguë");
    EXPECT_EQ(id.identify(catalogue[3]).error, "Aucune identité Lightroom prouvée");
    EXPECT_EQ(id.identify(catalogue[1]).error, "Aucune identité Lightroom prouvée");

    CloudIdentifier arrete(cloud);
    int appels = 0;
    // The third poll is the first to answer true. The Nikon original was hashed before that, and
    // its bytes stay counted after the stop.
    EXPECT_FALSE(arrete.readCatalogue(catalogue, {}, [&] { return ++appels > 2; }));
    EXPECT_EQ(arrete.bytesHashed(), std::int64_t(fs::file_size(kJpeg / kNikon)));
}

// The name and date are unique here, so the identity is found, but without a file to hash it
// cannot be confirmed. The cloud photo has no digest either, which does not lift the refusal.
TEST_F(CloudIdentify, MissingOriginalIsRefusedOnAName) {
    const std::vector<CloudPhoto> cloud{nuage("DSC_0010.JPG", "2012-05-06T10:11:12", true, "")};
    const std::vector<PhotoRecord> catalogue{maitre(1, "a", "DSC_0010.JPG", "", "2012-05-06T10:11:12")};
    CloudIdentifier id(cloud);
    ASSERT_TRUE(id.readCatalogue(catalogue, {}, {}));
    EXPECT_EQ(id.identify(catalogue[0]).error, "Empreinte de l'original différente ou non vérifiable");
    EXPECT_EQ(id.identify(catalogue[0]).identity, "filename-exif-date");
}

}  // namespace
}  // namespace vantorel::lrcat
