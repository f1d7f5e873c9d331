// Batch HDR: capture times, series detection, output names and the batch
// loop with its stop flag (a replacement step for the loop's rules, the
// real merge on fixture brackets for the file written and removed).

#include "merge/series_hdr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "merge/dng_fusion.h"

namespace vantorel::merge {
namespace {

namespace fs = std::filesystem;

// Gives a test its own empty folder, so the output names it expects don't depend on what earlier
// runs left. The destructor also runs when a failed ASSERT returns early from the test.
struct DossierSeries {
    fs::path chemin;
    DossierSeries() {
        // mkdtemp rewrites the X characters in place, so the template has to live in a writable
        // string; chemin copies the result before modele goes away.
        std::string modele = (fs::temp_directory_path() / "series-hdr-XXXXXX").string();
        chemin = ::mkdtemp(modele.data());
    }
    ~DossierSeries() {
        // The overload with an error_code reports a failed removal in ec instead of throwing a
        // filesystem_error out of the destructor. It deletes a symbolic link as a link, without
        // following it.
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

TEST(SeriesHdr, CaptureTimes) {
    struct Cas {
        const char* texte;
        double attendu;
    };
    // Times count as UTC: 1 May 2024 is day 19844, so 10:00 is 19844 * 86400 + 36000 = 1714557600.
    // Hour 25 is not refused but runs on into the next day, 15 hours after 10:00. A month or day
    // out of range, missing seconds or another separator gives -1, which stays apart from 0, the
    // valid time of the epoch.
    const Cas cas[] = {
        {"2024-05-01T10:00:00", 1714557600},
        {"2024-05-01 10:00:00", 1714557600},
        {"2024-05-01T10:00:00,5", 1714557600.5},
        {"2024-05-01T10:00:00.5Z", 1714557600.5},
        {"2024-05-01T10:00:00.25", 1714557600.25},
        {"1970-01-01T00:00:00", 0},
        {"2000-02-29T00:00:00", 951782400},
        {"2024-05-01T25:00:00", 1714557600 + 15 * 3600},
        {"2024-13-01T10:00:00", -1},
        {"2024-00-01T10:00:00", -1},
        {"2024-05-32T10:00:00", -1},
        {"2024-05-01", -1},
        {"2024-05-01T10:00", -1},
        {"2024/05/01T10:00:00", -1},
        {"2024-05-01X10:00:00", -1},
        {"", -1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_DOUBLE_EQ(c.attendu, secondesIso(c.texte));
    }
}

// Aperture and ISO are fixed, so exposures differ through vitesse alone: 0.25 to 1.0 is a factor
// of four, a step of 2 EV.
CandidatSerie candidat(const char* chemin, const char* date, float vitesse, const char* boitier = "Canon R5") {
    CandidatSerie c;
    c.chemin = chemin;
    c.dateCapture = date;
    c.vitesse = vitesse;
    c.boitier = boitier;
    c.ouverture = 8;
    c.iso = 100;
    return c;
}

TEST(SeriesHdr, Detection) {
    using Series = std::vector<std::vector<int>>;
    struct Cas {
        const char* nom;
        std::vector<CandidatSerie> candidats;
        // Indices into candidats as given, listed in capture order, hence {1, 2, 0} for the
        // shuffled input.
        Series attendu;
    };
    // In the 0.2 EV case, d is 1.9 EV from its neighbour c but only log2(1.07) = 0.1 EV from b, so
    // a new frame is compared with the whole series and not just its last frame. There c also
    // joins 2 s after a, because the gap is taken from the previous frame. In the camera case, x
    // closes the series: c has the camera of a and b and comes 1 s after b, yet is not added back.
    const Cas cas[] = {
        {"2.0 s apart splits",
         {candidat("a", "2024-05-01T10:00:00", 0.25f), candidat("b", "2024-05-01T10:00:02", 1.0f)},
         {}},
        {"1.999 s apart joins",
         {candidat("a", "2024-05-01T10:00:00", 0.25f), candidat("b", "2024-05-01T10:00:01.999", 1.0f)},
         {{0, 1}}},
        {"a step under 0.2 EV splits",
         {candidat("a", "2024-05-01T10:00:00", 0.25f), candidat("b", "2024-05-01T10:00:01", 1.0f),
          candidat("c", "2024-05-01T10:00:02", 4.0f), candidat("d", "2024-05-01T10:00:03", 1.07f),
          candidat("e", "2024-05-01T10:00:04", 0.25f)},
         {{0, 1, 2}, {3, 4}}},
        {"another camera splits",
         {candidat("a", "2024-05-01T10:00:00", 0.25f), candidat("b", "2024-05-01T10:00:01", 1.0f),
          candidat("x", "2024-05-01T10:00:01.5", 2.0f, "Nikon Z8"), candidat("c", "2024-05-01T10:00:02", 4.0f)},
         {{0, 1}}},
        {"unusable frames are skipped without breaking",
         {candidat("a", "2024-05-01T10:00:00", 0.25f), candidat("z", "bad", 2.0f), candidat("y", "2024-05-01T10:00:00.5", 0),
          candidat("b", "2024-05-01T10:00:01", 1.0f)},
         {{0, 3}}},
        {"equal times by path, any input order",
         {candidat("c", "2024-05-01T10:00:00", 4.0f), candidat("a", "2024-05-01T10:00:00", 0.25f),
          candidat("b", "2024-05-01T10:00:00", 1.0f)},
         {{1, 2, 0}}},
        {"a lone frame between series belongs to none",
         {candidat("a", "2024-05-01T10:00:00", 0.25f), candidat("b", "2024-05-01T10:00:01", 1.0f),
          candidat("c", "2024-05-01T10:00:10", 1.0f), candidat("d", "2024-05-01T10:00:20", 0.25f),
          candidat("e", "2024-05-01T10:00:21", 1.0f)},
         {{0, 1}, {3, 4}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The gap limit is exclusive: 2.0 s splits and 1.999 s joins.
        EXPECT_EQ(c.attendu, detecterSeriesHdr(c.candidats, 2.0));
    }
}

TEST(SeriesHdr, OutputNameSkipsTakenAndReservedNames) {
    DossierSeries d;
    const std::string source = (d.chemin / "IMG_1.CR3").string();
    EXPECT_EQ((d.chemin / "IMG_1-HDR.dng").string(), cheminSortieHdr(source, {}));
    std::ofstream((d.chemin / "IMG_1-HDR.dng").string()) << "x";
    // "-HDR" is taken on disk and "-HDR-2" only by the reserved list, so both sources of names
    // must be consulted to reach "-HDR-3". The list covers names promised to other tasks whose
    // files don't exist yet.
    EXPECT_EQ((d.chemin / "IMG_1-HDR-3.dng").string(),
              cheminSortieHdr(source, {(d.chemin / "IMG_1-HDR-2.dng").string()}));
}

// A name whose status cannot be read (a folder that links to itself) is
// never offered as free.
TEST(SeriesHdr, AnUnreadableStatusCountsAsTaken) {
    DossierSeries d;
    // Resolving a path through this link fails with an error that differs from "not found", so a
    // check that reads failure as absence would offer the name.
    fs::create_symlink(d.chemin / "boucle", d.chemin / "boucle");
    const std::string source = (d.chemin / "boucle" / "IMG_1.CR3").string();
    EXPECT_NE((d.chemin / "boucle" / "IMG_1-HDR.dng").string(), cheminSortieHdr(source, {}));
}

TEST(SeriesHdr, APreRaisedStopReportsEveryTaskWithOneProgressCall) {
    const std::vector<TacheHdr> taches{{{"a", "b"}, "x.dng"}, {{"c", "d"}, "y.dng"}, {{"e", "f"}, "z.dng"}};
    // The token is raised before the call, so the step must not run even once; etapes counts its
    // runs.
    CancelToken arret(true);
    int appels = 0, etapes = 0;
    const auto r = fusionnerSeriesHdr(
        taches, HdrOptions{},
        [&](int fait, int total, const std::string& texte) {
            ++appels;
            EXPECT_EQ(3, fait);
            EXPECT_EQ(3, total);
            EXPECT_TRUE(texte.empty());
        },
        &arret, [&](const TacheHdr&, std::string*, const CancelToken*) { return ++etapes > 0; });
    // A stopped batch still returns one result per task, so a caller can match results to tasks by
    // index.
    ASSERT_EQ(3u, r.size());
    for (const ResultatHdr& x : r) {
        EXPECT_TRUE(x.annule);
        EXPECT_FALSE(x.ok);
        EXPECT_EQ("fusion annulée", x.erreur);
    }
    EXPECT_EQ(1, appels);
    EXPECT_EQ(0, etapes);
}

TEST(SeriesHdr, AFailedTaskReportsItsTextAndTheNextRuns) {
    const std::vector<TacheHdr> taches{{{"a"}, "x.dng"}, {{"b"}, "y.dng"}, {{"c"}, "z.dng"}};
    int i = 0;
    const auto r = fusionnerSeriesHdr(taches, HdrOptions{}, {}, nullptr,
                                      [&](const TacheHdr&, std::string* e, const CancelToken*) {
                                          ++i;
                                          // The first run fails with a text, the second fails
                                          // without one and the third succeeds, so a failure of
                                          // either kind must not end the batch.
                                          if (i == 1) *e = "pas de chance";
                                          return i == 3;
                                      });
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ("pas de chance", r[0].erreur);
    EXPECT_FALSE(r[1].ok);
    EXPECT_TRUE(r[2].ok);
    // The real driver's own text for sources that do not decode.
    const auto vrai = fusionnerSeriesHdr({{{"/nonexistent/a.CR2", "/nonexistent/b.CR2"}, "/nonexistent/x.dng"}},
                                         HdrOptions{}, {}, nullptr, {});
    ASSERT_EQ(1u, vrai.size());
    EXPECT_FALSE(vrai[0].ok);
    EXPECT_FALSE(vrai[0].erreur.empty());
}

// Brackets written from one real photo; the stop raised during the merge
// removes the file the merge created and nothing else.
TEST(SeriesHdr, RealMergeWritesItsFileAndAStopRemovesOnlyItsOwn) {
    DossierSeries d;
    std::string e;
    auto photo = decodeSource(std::string(ARL_TESTDATA_DIR) + "/raw/Canon_PowerShot_G2_CRW_0305.CRW", true, &e);
    ASSERT_TRUE(photo) << e;
    std::vector<std::string> sources;
    for (int k = 0; k < 3; ++k) {
        // Each bracket starts from a fresh copy of the photo; scaling one image repeatedly would
        // compound the gains.
        MergeImage m = photo->image;
        // The gains are 1, 4 and 16, or 0, 2 and 4 EV, clipped at 1.0 like a saturated sensor: 0.1
        // becomes 0.1, 0.4 and 1.0.
        for (float& v : m.pixels) v = std::min(1.0f, v * float(1 << (2 * k)));
        sources.push_back((d.chemin / ("b" + std::to_string(k) + ".dng")).string());
        ASSERT_TRUE(writeLinearFloatDng(sources.back(), m, DngOptions{}, &e)) << e;
    }
    const std::string sortie = cheminSortieHdr(sources[0], {});
    const auto ok = fusionnerSeriesHdr({{sources, sortie}}, HdrOptions{}, {}, nullptr, {});
    ASSERT_EQ(1u, ok.size());
    ASSERT_TRUE(ok[0].ok) << ok[0].erreur;
    EXPECT_EQ(sortie, ok[0].sortie);
    EXPECT_GT(fs::file_size(sortie), 1000u);

    // The first name is taken now: the next run writes "-HDR-2" and, stopped
    // midway, removes it and leaves "-HDR" alone.
    CancelToken arret;
    const auto arrete = fusionnerSeriesHdr(
        {{sources, sortie}}, HdrOptions{},
        [&](int, int, const std::string& texte) {
            // The stop waits for a progress call that carries a text, since a call with an empty
            // text can be the closing one, as in the pre-raised case above.
            if (!texte.empty()) arret.cancel();
        },
        &arret, {});
    ASSERT_EQ(1u, arrete.size());
    EXPECT_TRUE(arrete[0].annule);
    EXPECT_EQ("fusion annulée", arrete[0].erreur);
    // The name is computed again after the run: it is "-HDR-2" only if that file is gone, as a
    // leftover would push the answer to "-HDR-3".
    EXPECT_EQ(cheminSortieHdr(sources[0], {}), arrete[0].sortie);
    EXPECT_FALSE(fs::exists(arrete[0].sortie));
    EXPECT_GT(fs::file_size(sortie), 1000u);
}

}  // namespace
}  // namespace vantorel::merge
