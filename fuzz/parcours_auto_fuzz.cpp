// The Auto panel's run journal beside a catalogue, as any program may have
// left it: read back by a panel on a catalogue of three photos. Every id it
// restores must be one of them, once per list; what it saves again reads
// back to the same targets.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QSet>
#include <QSettings>

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "fuzz_support.h"

namespace {

// Loads an arbitrary run journal into a panel, checks what it restored, then has it saved and
// loaded by a second panel that must show the same photos. The catalogue, its known ids and the
// journal path are built once and shared by all inputs; only the journal file is rewritten for
// each. The checks compare ids with that fixed set, so an id invented by the journal is caught.
struct Banc {
    std::shared_ptr<vantorel::Catalog> catalogue;
    QSet<qint64> ids;
    std::string journal;
};

// Builds the bench on the first call and never frees it, so the application object and the
// catalogue outlive every panel.
Banc& banc() {
    static Banc* b = [] {
        // Set before QApplication is built, because the platform plugin is chosen at that moment;
        // offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Sends the user settings to the scratch folder, so a run neither reads nor changes those
        // of the real account.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((arl_fuzz::scratchDir() / "reglages").string()));
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // locals would dangle once the lambda returns.
        static int argc = 1;
        static char nom[] = "arl_fuzz_parcours_auto";
        static char* argv[] = {nom, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName("ArdeluneFuzz");
        a->setApplicationName("parcoursAuto");
        auto* nouveau = new Banc;
        const std::string chemin = (arl_fuzz::scratchDir() / "parcours.vtcat").string();
        std::string erreur;
        nouveau->catalogue = std::shared_ptr<vantorel::Catalog>(vantorel::Catalog::open(chemin, &erreur));
        if (!nouveau->catalogue) std::abort();
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
            vantorel::PhotoRecord r;
            r.file_path = vantorel::SharedText((arl_fuzz::scratchDir() / n).string());
            r.file_name = vantorel::SharedText(n);
            // A photo that could not be added is left out of ids, so the checks then refuse its id
            // as unknown.
            if (const std::optional<std::int64_t> id = nouveau->catalogue->addPhoto(r, &erreur)) nouveau->ids.insert(*id);
        }
        nouveau->journal = nouveau->catalogue->catalogPath() + ".auto-parcours.json";
        return nouveau;
    }();
    return *b;
}

// Checks every id the panel exposes against the catalogue's. The five lists must also be free of
// duplicates, while writes and flags are checked for membership only.
void verifier(const vantorel::PanneauAuto& p, const QSet<qint64>& ids) {
    for (const QList<qint64>* l : {&p.photosDuDernierPassage(), &p.resultatsPassage(), &p.modifieesPassage(),
                                   &p.echecsPassage(), &p.aVerifierPassage()}) {
        // A set drops repeats, so a size difference reveals one: 1, 1, 2 has three entries but
        // only two distinct ids.
        const QSet<qint64> uniques(l->cbegin(), l->cend());
        if (uniques.size() != l->size()) std::abort();
        for (qint64 id : *l)
            if (!ids.contains(id)) std::abort();
    }
    for (const vantorel::EcritureAuto& w : p.ecrituresPassage())
        if (!ids.contains(w.id)) std::abort();
    for (auto it = p.drapeauxPosesPassage().cbegin(); it != p.drapeauxPosesPassage().cend(); ++it)
        if (!ids.contains(it.key())) std::abort();
    // The restored mode must lie between 0 and 2, whatever number the journal holds.
    if (p.modeCourant() < 0 || p.modeCourant() > 2) std::abort();
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("lot", R"({"version":1,"catalogue":"","interrompu":false,"bilan":"Rendu : 1 photo réglée.",)"
                          R"("mode":2,"dernierMode":2,"dernierEstLot":true,"photos":["1","1",2],"modifiees":["1"],)"
                          R"("ecritures":[{"id":"1","avant":"{}","ecrit":"{}"}],"precedents":[{"mode":7}],)"
                          R"("identites":[{"id":"1","chemin":"a.jpg"}],"groupes":{"x":["1"]},"drapeaux":{"1":-1}})");
    // Texts as changes: from the earlier pass's text, from the write's own
    // before text and from the write just before.
    arl_fuzz::seed("changes", R"({"version":1,"catalogue":"","mode":2,"dernierMode":2,"dernierEstLot":true,)"
                              R"("photos":["1","2"],"precedents":[{"mode":2,"ecritures":[)"
                              R"({"id":"1","avant":"{}","ecrit":"{\"a\":1,\"b\":2}"},)"
                              R"({"id":"2","avant":[1],"ecrit":[1,1,"\"b\":3}"]}]}],)"
                              R"("ecritures":[{"id":"1","avant":[0],"ecrit":[0,0,"{\"a\":2,"]},)"
                              R"({"id":"2","avant":[0],"ecrit":[1]}],)"
                              R"("identites":[{"id":"1","chemin":"a.jpg"},{"id":"2","chemin":"b.jpg"}]})");
    arl_fuzz::seed("vide", "{}");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Banc& b = banc();
    if (!arl_fuzz::writeFile(b.journal, data, size)) return 0;
    vantorel::ContextePanneauAuto contexte;
    // Capturing by reference is sound because the bench is never destroyed.
    contexte.catalogue = [&b] { return b.catalogue.get(); };
    QList<qint64> photos;
    {
        // This panel is destroyed at the end of the block, before the second one is built, so the
        // two are never alive together and the second gets its run from the journal.
        vantorel::PanneauAuto p(contexte, nullptr);
        p.chargerParcoursSiNecessaire();
        verifier(p, b.ids);
        photos = p.photosDuDernierPassage();
        // An empty list is not saved, and the input ends below without a second reading. A failed
        // save also ends it, as there would be nothing reliable to compare.
        if (!photos.isEmpty() && !p.sauverParcours(false)) return 0;
    }
    if (photos.isEmpty()) return 0;
    vantorel::PanneauAuto q(contexte, nullptr);
    q.chargerParcoursSiNecessaire();
    verifier(q, b.ids);
    // Lists are compared, not sets, so the order of the photos must survive the save as well.
    if (q.photosDuDernierPassage() != photos) std::abort();
    return 0;
}
