// Published sets, offscreen, with a double of the gallery service: the set
// recorded with its name, profile and options, one row and fingerprint per
// photo, the log line, the gallery already recorded, and photo rows that
// fail, counted and said; recorded on the catalogue's writer, the window
// going on while another program holds the catalogue's write lock.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_sorties.h"
#include "tests/support/delai_evenement.h"

#include "ui/shell/service_publication.h"

#include <QElapsedTimer>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using FA = FusionsTestAccess;

// Makes what the window records predictable: the options become a short JSON text, the rendered
// profile is that same text wrapped in std::any, and the fingerprint is built from the text's
// length and three photo fields. A test can so recompute each stored value from the options and
// the photo read back from the catalogue.
class PublicationDouble : public ServicePublication {
public:
    QList<ProfilGalerie> profilsEnregistres;
    // Only the long edge and the title enter the text, so 2048 and Mariage give
    // {"bord":2048,"titre":"Mariage"}, the exact string the first test expects in the set's
    // options.
    QString optionsEnsemble(const OptionsGaleriePubliee& o) override {
        return QStringLiteral("{\"bord\":%1,\"titre\":\"%2\"}").arg(o.grandCote).arg(o.titre);
    }
    // The std::any must hold a QString: empreinte casts it back to that type, and std::any_cast
    // throws on any other.
    std::any profilRendu(const QString& options) override { return options; }
    // Example: the 31-character text above, with a photo of id 7 rated 4 and an empty colour
    // label, gives 31|7|4| as fingerprint. Only the length of the profile text counts, so two
    // texts of equal length give the same result.
    QString empreinte(const std::any& profil, const PhotoRecord& photo) override {
        // Depends on the profile and on the photo's published state.
        return QStringLiteral("%1|%2|%3|%4")
            .arg(std::any_cast<QString>(profil).size())
            .arg(photo.id)
            .arg(photo.rating)
            .arg(QString::fromStdString(photo.color_label.str()));
    }
    QList<ProfilGalerie> profils() override { return profilsEnregistres; }
};

class PublicationTest : public testsfusions::FenetreCatalogue {
protected:
    // The fixture and the services share one object, so profiles a test sets after ouvrir are
    // still those the double returns.
    void SetUp() override {
        FenetreCatalogue::SetUp();
        double_ = std::make_shared<PublicationDouble>();
        services.publication = double_;
    }
    // The long edge is the same for each set; tests vary the title, the slug and the public base,
    // which is what the recorded profile is matched on.
    OptionsGaleriePubliee options(const QString& titre, const QString& slug, const QString& base) {
        OptionsGaleriePubliee o;
        o.titre = titre;
        o.slug = slug;
        o.grandCote = 2048;
        o.basePubliqueCible = base;
        return o;
    }
    // Takes row numbers, not photo ids, and keeps the records as they were at the call; a later
    // catalogue change does not reach a list already built.
    QList<PhotoRecord> photos(std::initializer_list<int> lignes) {
        QList<PhotoRecord> r;
        for (int l : lignes) r << ligne(l);
        return r;
    }
    // The writes asked are back on the interface thread.
    bool attendreEcritures() { return arl_attente::attendreQue([this] { return !f->ecrituresEnCours(); }, 15000); }
    std::shared_ptr<PublicationDouble> double_;
};

TEST_F(PublicationTest, RecordsTheSetItsPhotosAndTheInitialLogLine) {
    ouvrir(4);
    double_->profilsEnregistres = {{QStringLiteral("p1"), QStringLiteral("https://a.example/")},
                                   {QStringLiteral("vide"), QString()},
                                   {QStringLiteral("p2"), QStringLiteral("https://b.example/")},
                                   {QStringLiteral("p3"), QStringLiteral("https://b.example/")}};
    // Gives one of the published photos a rating of its own, so that the fingerprints depend on
    // more than the id.
    ASSERT_TRUE(cat().setRating(ligne(1).id, 4));
    const QList<PhotoRecord> liste = photos({0, 1, 3});
    QList<PhotoRecord> relues;
    // Read again from the catalogue because the fingerprint includes the rating: a record from
    // before the change would give another value than the one recomputed below. The dereference
    // relies on each id being present.
    for (const PhotoRecord& p : liste) relues << *cat().photoById(p.id);
    f->sorties().recordPublishedSet(options(QStringLiteral("Mariage"), QStringLiteral("mariage-2026"),
                                  QStringLiteral("https://b.example/")),
                          relues, QStringLiteral("https://b.example/mariage-2026/"));
    // recordPublishedSet only asks for the writes; reading the catalogue before they are back
    // could find no set yet.
    ASSERT_TRUE(attendreEcritures());

    const auto ensembles = cat().listPublishedSets();
    ASSERT_EQ(ensembles.size(), 1u);
    const auto& e = ensembles[0];
    EXPECT_EQ(e.name, "Mariage");
    EXPECT_EQ(e.type, "galerie");
    EXPECT_EQ(e.profileId, "p2") << "first profile with the target's public base";
    EXPECT_EQ(e.remotePath, "mariage-2026");
    EXPECT_EQ(e.publicUrl, "https://b.example/mariage-2026/");
    EXPECT_EQ(e.sourceCollectionId, -1);
    EXPECT_EQ(e.options, "{\"bord\":2048,\"titre\":\"Mariage\"}");
    const auto lignes = cat().publishedPhotos(e.id);
    ASSERT_EQ(lignes.size(), 3u);
    // Each row is matched to its photo by id, so the check does not depend on the order of the
    // rows. The expected fingerprint comes from the options text as stored.
    for (const auto& l : lignes) {
        const auto p = cat().photoById(l.photoId);
        ASSERT_TRUE(p);
        EXPECT_EQ(l.remoteName, p->file_name.str());
        EXPECT_EQ(QString::fromStdString(l.fingerprint), double_->empreinte(QString::fromStdString(e.options), *p));
    }
    const auto journal = cat().publishedLog(e.id, 10);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "Publication initiale\u00a0: 3 photos");
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Ensemble publié créé\u00a0: Mariage (3 photos)"));

    // Published again under the same slug: nothing written, nothing said.
    f->zoneEtat().updateStatus(QStringLiteral("témoin"));
    // Title, base, photo and address all differ and only the slug is the same, so a write would
    // show as a second set, a fourth row or a changed status.
    f->sorties().recordPublishedSet(options(QStringLiteral("Autre titre"), QStringLiteral("mariage-2026"), QString()),
                          photos({2}), QStringLiteral("https://b.example/x/"));
    ASSERT_TRUE(attendreEcritures());
    EXPECT_EQ(cat().listPublishedSets().size(), 1u);
    EXPECT_EQ(cat().publishedPhotos(e.id).size(), 3u);
    EXPECT_EQ(FA::etat(*f), QStringLiteral("témoin"));
}

TEST_F(PublicationTest, UntitledGalleryTakesItsSlugAndNoMatchingProfileLeavesItEmpty) {
    ouvrir(2);
    // The empty base of the second profile is the trap for the case without a base: comparing
    // empty with empty would select it, while the set must have no profile.
    double_->profilsEnregistres = {{QStringLiteral("p1"), QStringLiteral("https://a.example/")},
                                   {QStringLiteral("vide"), QString()}};
    struct Cas {
        const char* slug;
        const char* base;
    } cas[] = {{"sans-titre", "https://c.example/"}, {"sans-base", ""}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.slug);
        f->sorties().recordPublishedSet(options(QString(), QString::fromLatin1(k.slug), QString::fromLatin1(k.base)), {},
                              QStringLiteral("https://c.example/g/"));
        ASSERT_TRUE(attendreEcritures());
        std::optional<Catalog::PublishedSetRecord> trouve;
        // Both cases write to the same catalogue, so the second pass finds two sets; the slug
        // picks out the right one.
        for (const auto& e : cat().listPublishedSets())
            if (e.remotePath == k.slug) trouve = e;
        ASSERT_TRUE(trouve);
        EXPECT_EQ(trouve->name, k.slug);
        EXPECT_EQ(trouve->profileId, "");
        EXPECT_TRUE(cat().publishedPhotos(trouve->id).empty());
        ASSERT_EQ(cat().publishedLog(trouve->id, 5).size(), 1u);
        // In French zero takes the singular, hence "0 photo" here and in the status.
        EXPECT_EQ(cat().publishedLog(trouve->id, 5)[0].summary, "Publication initiale\u00a0: 0 photo");
        EXPECT_EQ(FA::etat(*f), QStringLiteral("Ensemble publié créé\u00a0: %1 (0 photo)").arg(QLatin1String(k.slug)));
    }
}

TEST_F(PublicationTest, FailedPhotoRowsAreCountedInTheStatus) {
    ouvrir(3);
    // The catalogue refuses the rows of two photos.
    {
        testsupport::RawDb db(chemin.toStdString());
        std::string erreur;
        // RAISE(ABORT) makes only the refused INSERT fail, so the rows of photos 0 and 2 are
        // rejected while the set and the row of photo 1 can still be stored.
        ASSERT_TRUE(db.exec("CREATE TRIGGER refus BEFORE INSERT ON published_photos WHEN NEW.photo_id IN (" +
                                std::to_string(ligne(0).id) + "," + std::to_string(ligne(2).id) +
                                ") BEGIN SELECT RAISE(ABORT, 'refus'); END;",
                            &erreur))
            << erreur;
    }
    f->sorties().recordPublishedSet(options(QStringLiteral("Portraits"), QStringLiteral("portraits"), QString()),
                          photos({0, 1, 2}), QStringLiteral("https://d.example/portraits/"));
    ASSERT_TRUE(attendreEcritures());
    const auto ensembles = cat().listPublishedSets();
    ASSERT_EQ(ensembles.size(), 1u);
    EXPECT_EQ(cat().publishedPhotos(ensembles[0].id).size(), 1u);
    // The first number is the photos asked for, the second the rows refused: 3 and 2, with one row
    // left in the catalogue.
    EXPECT_EQ(FA::bulle(*f),
              QStringLiteral("Ensemble publié créé\u00a0: Portraits (3 photos), 2 photos en échec d'enregistrement"));
}

// While another program holds the catalogue's write lock, recording a set
// returns at once and the window goes on handling its events; the set lands
// once the lock goes, and only then is it said.
TEST_F(PublicationTest, RecordingWhileAnotherProgramHoldsTheLockKeepsTheWindowResponsive) {
    ouvrir(2);
    f->zoneEtat().updateStatus(QStringLiteral("témoin"));
    {
        testsupport::RawDb autre(chemin.toStdString());
        std::string erreur;
        // BEGIN IMMEDIATE takes the write lock at once, without writing; a plain BEGIN would take
        // none before the first write.
        ASSERT_TRUE(autre.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
        QElapsedTimer horloge;
        horloge.start();
        f->sorties().recordPublishedSet(options(QStringLiteral("Verrou"), QStringLiteral("verrou"), QString()), photos({0, 1}),
                              QStringLiteral("https://e.example/verrou/"));
        // Times the call alone: a write made on the interface thread would have to wait for the
        // lock here.
        EXPECT_LT(horloge.elapsed(), 100);
        EXPECT_TRUE(f->ecrituresEnCours());
        const qint64 delai = testsupport::delaiEvenement(f.get());
        // Checked apart from the upper bound, which a negative delay would also satisfy.
        EXPECT_GE(delai, 0);
        EXPECT_LT(delai, 100) << "an event posted now is handled within 100 ms";
        // Counted through the connection that holds the lock, before it lets go.
        EXPECT_EQ(autre.text("SELECT COUNT(*) FROM published_sets;"), "0");
        EXPECT_EQ(FA::etat(*f), QStringLiteral("témoin"));
        ASSERT_TRUE(autre.exec("COMMIT;", &erreur)) << erreur;
    }
    ASSERT_TRUE(attendreEcritures());
    const auto ensembles = cat().listPublishedSets();
    ASSERT_EQ(ensembles.size(), 1u);
    EXPECT_EQ(cat().publishedPhotos(ensembles[0].id).size(), 2u);
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Ensemble publié créé\u00a0: Verrou (2 photos)"));
}

// A set the catalogue refuses is said, never reported as created.
TEST_F(PublicationTest, ARefusedSetIsSaidNotReportedAsCreated) {
    ouvrir(1);
    {
        testsupport::RawDb db(chemin.toStdString());
        std::string erreur;
        // Refuses the set's own row, so there is no set for photo rows or a log line to belong to.
        ASSERT_TRUE(db.exec("CREATE TRIGGER refus BEFORE INSERT ON published_sets BEGIN SELECT RAISE(ABORT, "
                            "'ensemble refusé'); END;",
                            &erreur))
            << erreur;
    }
    f->sorties().recordPublishedSet(options(QStringLiteral("Refus"), QStringLiteral("refus"), QString()), photos({0}),
                          QStringLiteral("https://e.example/refus/"));
    ASSERT_TRUE(attendreEcritures());
    EXPECT_TRUE(cat().listPublishedSets().empty());
    // The status must hold both the fixed wording and the trigger's message, so the user learns
    // the catalogue's reason.
    EXPECT_TRUE(FA::bulle(*f).startsWith(QStringLiteral("Ensemble publié\u00a0: échec de l'enregistrement ("))) << FA::bulle(*f).toStdString();
    EXPECT_TRUE(FA::bulle(*f).contains(QStringLiteral("ensemble refusé"))) << FA::bulle(*f).toStdString();
}

}  // namespace
}  // namespace vantorel
