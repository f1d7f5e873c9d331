/*
 * Brings the content of a Lightroom catalogue, read through LrcatReader, into a Catalog in one
 * call to importInto. The photo list is read first and an optional recovery archive is made before
 * anything is written; then the phases run in a fixed order on a single Import object: master
 * photos, virtual copies, keywords, collections, stacks, develop texts. The first two phases fill
 * state.catalogIds, the map from Lightroom ids to catalogue ids through which the later ones find
 * their photos, and the set nouvelles, which separates photos created now from those already
 * present. A photo without an entry in that map is passed over by the later phases. A cancellation
 * or a failed photo insertion ends the run early with report.error set, and this code does not
 * roll back what earlier steps wrote.
 */
#include "import/lightroom/lrcat_import.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "import/lightroom/photo_context.h"
#include "import/lightroom/recovery_archive.h"
#include "import/lightroom/smart_rules_translation.h"

namespace vantorel::lrcat {

namespace {

constexpr const char* kAnnule = "Import annulé.";

// Progress of one phase: the items whose running count is a multiple of 16
// or the phase total.
struct Phase {
    // Holds a reference to the caller's callback, so a Phase must not outlive it; here each one is
    // a local of the phase method it reports for.
    const LrProgress& progress;
    std::string label;
    int total = 0;
    int done = 0;
    void item() {
        ++done;
        // With a total of 40 the callback runs at 16, 32 and 40. An empty callback is tested first
        // because calling an empty function would fail.
        if (progress && (done % 16 == 0 || done == total)) progress(done, total, label);
    }
    // Closes the bar even when some entries were skipped without item(), as happens for virtual
    // copies whose master has no catalogue id. A phase with a total of 0 reports nothing.
    void fin() {
        if (progress && total >= 1) progress(total, total, label);
    }
};

// Identity of a collection for reuse between imports: same parent, same kind, same name. Parent
// 12, kind 0 and name "Mer" give "12", "0" and "Mer" joined by the 0x1F separator. The name comes
// last, so whatever characters it contains cannot be confused with the two numbers before it.
std::string cleCollection(std::int64_t parent, int kind, const std::string& name) {
    return std::to_string(parent) + '\x1f' + std::to_string(kind) + '\x1f' + name;
}

std::string joindre(const std::vector<std::string>& l, const std::string& sep) {
    std::string s;
    for (std::size_t i = 0; i < l.size(); ++i) s += (i ? sep : "") + l[i];
    return s;
}

// State of one import run. The first four members are references to importInto's arguments, and
// importInto initialises the struct by position, so adding or reordering members means changing
// that initialiser too.
struct Import {
    Catalog& catalog;
    const LrImportOptions& options;
    const LrProgress& progress;
    const LrCancel& cancel;
    LrImportReport report;
    LrImportState state;
    std::unordered_set<std::int64_t> nouvelles;  // Lightroom ids whose catalogue photo this call created

    // Records the cancellation in the report itself, so a phase only has to return false and
    // importInto can hand the report back as it is.
    bool annule() {
        if (cancel && cancel()) {
            report.error = kAnnule;
            return true;
        }
        return false;
    }
    // Null means the photo was skipped, refused or could not be created; callers test for it and
    // move on. The pointer refers to the map's own entry, not to a copy.
    const std::int64_t* idCatalogue(std::int64_t lrId) const {
        const auto it = state.catalogIds.find(lrId);
        return it == state.catalogIds.end() ? nullptr : &it->second;
    }

    // Values Lightroom has that the catalogue lacks (every one for a new photo).
    void metadonnees(const LrPhoto& p, std::int64_t id, bool nouvelle) {
        if (!options.metadata) return;
        // For a new photo this record stays blank and is never consulted, since each test below
        // accepts on nouvelle first. For a photo already present it holds the current values,
        // which win: a rating of 3 in the catalogue stays 3 even if Lightroom says 5.
        PhotoRecord existant;
        if (!nouvelle) {
            auto r = catalog.photoById(id);
            if (!r) return;
            existant = std::move(*r);
        }
        // Only ratings from 1 up are written, so an unrated Lightroom photo never clears anything.
        // As with the flags and labels below, the counter moves only when the catalogue accepts
        // the write.
        if (p.rating >= 1 && (nouvelle || existant.rating == 0) && catalog.setRating(id, p.rating)) ++report.ratings;
        if (p.pick != 0 && (nouvelle || existant.flag == 0) && catalog.setFlag(id, p.pick)) ++report.flags;
        if (!p.colorLabel.empty() && (nouvelle || existant.color_label.empty()) &&
            catalog.setColorLabel(id, p.colorLabel))
            ++report.colorLabels;
        // Restricted to new photos, so that importing again does not count the same unusable
        // labels a second time.
        if (nouvelle && p.colorLabel.empty() && !p.unknownColorLabel.empty()) ++report.unknownColorLabels;
        IptcFields champs{p.title, p.caption, p.copyright, p.creator};
        // The four fields are decided one by one: a photo that already has a title but no caption
        // gets the caption flag alone. With no flag set the catalogue is not called.
        IptcMask masque;
        masque.title = !p.title.empty() && (nouvelle || existant.title.empty());
        masque.caption = !p.caption.empty() && (nouvelle || existant.caption.empty());
        masque.copyright = !p.copyright.empty() && (nouvelle || existant.copyright.empty());
        masque.creator = !p.creator.empty() && (nouvelle || existant.creator.empty());
        if ((masque.title || masque.caption || masque.copyright || masque.creator) &&
            catalog.setIptcOnPhotos({id}, champs, masque))
            ++report.photosWithIptc;
    }

    bool photosEtMetadonnees(const std::vector<LrPhoto>& photos, int maitres);
    bool copiesVirtuelles(const std::vector<LrPhoto>& photos);
    bool motsCles(const std::vector<LrPhoto>& photos, const std::vector<LrKeyword>& motsCles);
    void collections(const std::vector<LrCollection>& collections);
    bool piles(const std::vector<LrPhoto>& photos);
    bool developpement(LrcatReader& reader, const std::vector<LrPhoto>& photos);
    bool texteEtape(const LrcatReader& reader, LrTableTexte table, const LrPhoto& photo, const LrDevelopStep& etape,
                    std::string* texte);
    void ajouterMembres(std::int64_t collection, const LrCollection& c, bool existait);
};

// Works in two passes: the masters are gathered and inserted as one batch, then their metadata is
// applied, because the setters need the catalogue ids that the batch returns. Virtual copies are
// left out here since creating one requires its master's catalogue id.
bool Import::photosEtMetadonnees(const std::vector<LrPhoto>& photos, int maitres) {
    Phase phase{progress, "Photos", maitres};
    std::vector<PhotoRecord> lot;
    // Runs parallel to lot: entry i is the Lightroom photo behind record i. Both are appended
    // together, after the last continue, and the result loop depends on that.
    std::vector<const LrPhoto*> liste;
    for (const auto& p : photos) {
        if (p.masterId != 0) continue;
        if (annule()) return false;
        phase.item();
        std::error_code ec;
        // The error_code form does not throw on an unreachable path. A file that exists but whose
        // attributes cannot be read comes back as unknown and counts as present; only not_found
        // and none count as missing.
        const auto st = std::filesystem::status(p.path, ec);
        const bool present = !(st.type() == std::filesystem::file_type::not_found ||
                               st.type() == std::filesystem::file_type::none);
        if (!present) {
            ++report.missingOriginals;
            report.missingOriginalPaths.push_back(p.path);
            // A missing original is inserted anyway unless this option is set. When it is skipped
            // it gets no catalogue id, so its keywords, collection links, stack membership and
            // virtual copies are left out too.
            if (options.ignoreMissingOriginals) {
                ++report.missingOriginalsSkipped;
                continue;
            }
        }
        PhotoRecord r;
        r.file_path = p.path;
        r.file_name = p.fileName;
        r.ext = p.extension;
        r.captured_at = p.captureTime;
        r.width = p.fileWidth;
        r.height = p.fileHeight;
        // The orientation obtained for the file takes precedence when it is 1 or more; a result of
        // 0, also used when the file is missing, falls back to the value Lightroom stored.
        const int o = present ? fileOrientation(state, p) : 0;
        r.orientation = o >= 1 ? o : p.orientation;
        lot.push_back(std::move(r));
        liste.push_back(&p);
    }
    std::string erreur;
    // A failure of the batch as a whole ends the import, whereas an error on a single item below
    // only produces a warning.
    const auto res = catalog.addPhotosBatch(lot, &erreur);
    if (!res.ok) {
        report.error = "Insertion des photos dans le catalogue : " + (erreur.empty() ? "transaction non validée" : erreur);
        return false;
    }
    // Results are matched to photos by position. The double bound keeps the index inside both
    // lists should their sizes differ.
    for (std::size_t i = 0; i < res.items.size() && i < liste.size(); ++i) {
        const auto& it = res.items[i];
        if (!it.error.empty()) {
            report.warnings.push_back("Photo ignorée (" + liste[i]->fileName + ") : " + it.error);
            continue;
        }
        // Photos already present are mapped as well, so they still receive missing metadata,
        // keywords and collection links; they just stay out of nouvelles.
        state.catalogIds[liste[i]->id] = it.id;
        if (it.existing) {
            ++report.photosAlreadyPresent;
        } else {
            ++report.photosAdded;
            nouvelles.insert(liste[i]->id);
        }
    }
    // Sent once more after the insertion, because the items above were counted while the batch was
    // still being prepared.
    if (maitres != 0 && progress) progress(maitres, maitres, "Photos");

    // A separate count over the photos kept for insertion, advanced only when metadata is wanted.
    // The loop below still polls for cancellation either way.
    Phase meta{progress, "Métadonnées", int(liste.size())};
    for (const LrPhoto* p : liste) {
        if (annule()) return false;
        if (options.metadata) meta.item();
        if (const auto* id = idCatalogue(p->id)) metadonnees(*p, *id, nouvelles.count(p->id) != 0);
    }
    return true;
}

bool Import::copiesVirtuelles(const std::vector<LrPhoto>& photos) {
    // Catalogue copies already attached to each master, keyed by the master's catalogue id, so
    // that a repeated import can pair with them instead of adding more.
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> existantes;
    for (const auto& r : catalog.listPhotos(PhotoFilter{}))
        if (r.master_id > 0) existantes[r.master_id].push_back(r.id);
    // Pairing goes by rank, so both sides are sorted by id. If Lightroom has copies 20, 25 and 31
    // and the catalogue already has two, then 20 and 25 take those two and only 31 is created.
    for (auto& [m, ids] : existantes) std::sort(ids.begin(), ids.end());
    // An ordered map, so masters are handled by ascending Lightroom id and copies are created in
    // the same order from one run to the next.
    std::map<std::int64_t, std::vector<const LrPhoto*>> groupes;
    int total = 0;
    for (const auto& p : photos)
        if (p.masterId != 0) {
            groupes[p.masterId].push_back(&p);
            ++total;
        }
    Phase phase{progress, "Copies virtuelles", total};
    for (auto& [maitre, copies] : groupes) {
        if (annule()) return false;
        std::stable_sort(copies.begin(), copies.end(), [](const LrPhoto* a, const LrPhoto* b) { return a->id < b->id; });
        const auto* idMaitre = idCatalogue(maitre);
        // Without its master in the catalogue the whole group is dropped; its copies are not
        // counted by item(), which is why the phase ends with fin().
        if (!idMaitre) continue;
        const auto e = existantes.find(*idMaitre);
        const std::size_t deja = e == existantes.end() ? 0 : e->second.size();
        for (std::size_t i = 0; i < copies.size(); ++i) {
            phase.item();
            if (i < deja) {
                state.catalogIds[copies[i]->id] = e->second[i];
                metadonnees(*copies[i], e->second[i], false);
                continue;
            }
            const auto nouvelle = catalog.createVirtualCopy(*idMaitre);
            if (!nouvelle) continue;
            state.catalogIds[copies[i]->id] = *nouvelle;
            nouvelles.insert(copies[i]->id);
            ++report.virtualCopies;
            metadonnees(*copies[i], *nouvelle, true);
        }
    }
    phase.fin();
    return true;
}

bool Import::motsCles(const std::vector<LrPhoto>& photos, const std::vector<LrKeyword>& lus) {
    std::unordered_map<std::int64_t, const LrKeyword*> parId;
    // The pointers refer to the elements of lus, which must stay unchanged for the length of this
    // method.
    for (const auto& k : lus) parId[k.id] = &k;
    std::unordered_map<std::int64_t, std::string> chemins;  // keyword id -> path
    // Builds the full path of a keyword by climbing to its root, once per keyword id. The returned
    // reference stays valid while other paths are added, because unordered_map does not move its
    // elements on insertion.
    auto cheminDe = [&](std::int64_t id) -> const std::string& {
        auto it = chemins.find(id);
        if (it != chemins.end()) return it->second;
        std::vector<std::string> noms;
        std::unordered_set<std::int64_t> vus;
        for (std::int64_t k = id; k != 0;) {
            const auto f = parId.find(k);
            // An unknown parent or a keyword already seen on the way up ends the climb, so a loop
            // in the parent links cannot hang it. The path is then made of the names gathered so
            // far.
            if (f == parId.end() || !vus.insert(k).second) break;
            noms.push_back(f->second->name);
            k = f->second->parentId;
        }
        std::string chemin;
        // Names were collected from leaf to root and are joined in reverse: "Héron", "Oiseaux",
        // "Animaux" becomes "Animaux/Oiseaux/Héron". A root with an empty name adds no leading
        // slash.
        for (auto n = noms.rbegin(); n != noms.rend(); ++n) chemin += (chemin.empty() ? "" : "/") + *n;
        return chemins.emplace(id, std::move(chemin)).first->second;
    };
    // Keyed by path rather than keyword id, so two Lightroom keywords that yield the same path
    // share one catalogue keyword and count once in the report. A failed lookup is not stored, so
    // the next photo tries it again.
    std::unordered_map<std::string, std::int64_t> idsParChemin;
    int total = 0;
    for (const auto& p : photos) total += p.keywordIds.empty() ? 0 : 1;
    Phase phase{progress, "Mots-clés", total};
    for (const auto& p : photos) {
        if (annule()) return false;
        if (!p.keywordIds.empty()) phase.item();
        const auto* id = idCatalogue(p.id);
        if (!id || p.keywordIds.empty()) continue;
        // Paths the photo had before this run. A photo created now starts with none, which saves
        // the query.
        std::unordered_set<std::string> avant;
        if (!nouvelles.count(p.id))
            for (auto& c : catalog.keywordPathsForPhoto(*id)) avant.insert(std::move(c));
        for (const std::int64_t k : p.keywordIds) {
            const std::string& chemin = cheminDe(k);
            if (chemin.empty()) continue;
            std::int64_t idMot = -1;
            if (const auto c = idsParChemin.find(chemin); c != idsParChemin.end()) {
                idMot = c->second;
            } else {
                const auto cree = catalog.ensureKeywordPath(chemin);
                if (!cree) continue;
                idMot = *cree;
                idsParChemin.emplace(chemin, idMot);
                ++report.keywordPaths;
            }
            // The insertion into avant decides the count: an assignment the photo already had, or
            // a second keyword with the same path, is passed to the catalogue but not counted as
            // new.
            if (catalog.assignKeyword(*id, idMot) && avant.insert(chemin).second) ++report.keywordAssignments;
        }
    }
    if (total != 0 && progress) progress(total, total, "Mots-clés");
    return true;
}

void Import::ajouterMembres(std::int64_t collection, const LrCollection& c, bool existait) {
    std::unordered_set<std::int64_t> membres;
    // Current members are loaded only for a reused collection; a new one has none. The set is used
    // for counting alone: links already there, or an image listed twice, do not raise
    // collectionLinks.
    if (existait) {
        PhotoFilter f;
        f.collectionId = collection;
        for (const auto& r : catalog.listPhotos(f)) membres.insert(r.id);
    }
    for (const std::int64_t image : c.imageIds) {
        const auto* id = idCatalogue(image);
        if (!id) continue;
        if (catalog.addToCollection(collection, *id) && membres.insert(*id).second) ++report.collectionLinks;
    }
}

// Places plain collections and sets first, parents before children, then the smart ones, which may
// sit inside those sets. Cancellation is not polled here, hence no result to return.
void Import::collections(const std::vector<LrCollection>& lues) {
    std::unordered_map<std::string, std::int64_t> cles;
    // If two existing collections share a key, emplace keeps the first one listed, and that is the
    // one reused.
    for (const auto& r : catalog.listCollections(false)) cles.emplace(cleCollection(r.parentId, r.kind, r.name), r.id);
    std::vector<const LrCollection*> intelligentes, attente;
    for (const auto& c : lues) {
        // Tested before systemOnly, so a smart collection goes through the smart path and its
        // report lines even when it is also marked as a system one.
        if (c.kind == 2)
            intelligentes.push_back(&c);
        else if (c.systemOnly)
            ++report.systemCollectionsSkipped;
        else
            attente.push_back(&c);
    }
    std::unordered_map<std::int64_t, std::int64_t> versCatalogue;  // Lightroom collection id -> catalogue id
    Phase phase{progress, "Collections", int(attente.size())};
    // One entry under its catalogue parent: an existing collection of that
    // key is reused, else it is created.
    auto traiter = [&](const LrCollection& c, std::int64_t parent) {
        // The two sides number kinds differently: Lightroom's 0 is stored as 2, a set, and the
        // rest of this list as 0, an ordinary collection. Smart collections, kind 2 in Lightroom,
        // are written below as kind 1.
        const int kind = c.kind == 0 ? 2 : 0;
        const std::string cle = cleCollection(parent, kind, c.name);
        bool existait = true;
        std::int64_t id = -1;
        if (const auto it = cles.find(cle); it != cles.end()) {
            id = it->second;
        } else {
            const auto cree = catalog.createCollection(c.name, kind, parent, "");
            // A failed creation leaves no entry in versCatalogue, so the children of this
            // collection stay waiting and finally land at the top level.
            if (!cree || *cree < 0) return;
            id = *cree;
            existait = false;
            cles.emplace(cle, id);
        }
        versCatalogue[c.id] = id;
        // Sets hold other collections, so they return before any member is added.
        if (kind == 2) {
            if (!existait) ++report.collectionSets;
            return;
        }
        if (!existait) ++report.collections;
        ajouterMembres(id, c, existait);
    };
    // Repeats over the waiting entries until a pass places none. Listed as B (in C), C (in A), A,
    // the first pass places A, the second C, the third B. Entries whose parents form a loop never
    // advance, which is what ends the repetition.
    for (bool avance = true; avance && !attente.empty();) {
        avance = false;
        std::vector<const LrCollection*> reste;
        for (const LrCollection* c : attente) {
            std::int64_t parent = -1;
            if (c->parentId != 0) {
                const auto it = versCatalogue.find(c->parentId);
                if (it == versCatalogue.end()) {
                    reste.push_back(c);
                    continue;
                }
                parent = it->second;
            }
            traiter(*c, parent);
            avance = true;
            phase.item();
        }
        attente.swap(reste);
    }
    // Parents that never resolved (a smart or system collection, a missing
    // row): at the top level, reusing the one a former import made there.
    for (const LrCollection* c : attente) {
        // The parent is not looked up again here, so a child whose parent is itself among these
        // leftovers also goes to the top level instead of below it.
        traiter(*c, -1);
        phase.item();
    }
    phase.fin();

    for (const LrCollection* c : intelligentes) {
        std::string raison;
        if (!options.smartCollections) {
            raison = "option décochée";
        } else {
            const SmartRulesTranslation t = translateSmartRules(c->smartRules);
            if (!t.ok) {
                raison = joindre(t.unsupported, " ; ");
            } else {
                // A parent that was not placed leaves -1, the top level, as for ordinary
                // collections.
                std::int64_t parent = -1;
                if (c->parentId != 0)
                    if (const auto it = versCatalogue.find(c->parentId); it != versCatalogue.end()) parent = it->second;
                const std::string cle = cleCollection(parent, 1, c->name);
                // A smart collection with the same parent and name is kept with the rules it has;
                // it still counts as imported and appears in the list of those taken.
                if (cles.find(cle) == cles.end()) {
                    std::string erreur;
                    const auto cree = catalog.createCollection(c->name, 1, parent, t.json, &erreur);
                    if (!cree) {
                        ++report.smartCollectionsNotImported;
                        report.smartCollectionsRefused.push_back("« " + c->name + " » : création refusée (" + erreur +
                                                                 ")");
                        // Skips the shared refusal lines at the end of the loop, which would count
                        // this collection a second time.
                        continue;
                    }
                    cles.emplace(cle, *cree);
                }
                ++report.smartCollectionsImported;
                std::string ligne = "« " + c->name + " »";
                if (!t.approximated.empty()) ligne += " (approché : " + joindre(t.approximated, " ; ") + ")";
                report.smartCollectionsTaken.push_back(std::move(ligne));
                continue;
            }
        }
        // Reached when the option is off or when the rules could not be translated, with raison
        // listing the unsupported criteria.
        ++report.smartCollectionsNotImported;
        report.smartCollectionsRefused.push_back("« " + c->name + " » : " + raison);
    }
}

bool Import::piles(const std::vector<LrPhoto>& photos) {
    // Starts from the stacks the catalogue has now and is updated as new ones are made, so each
    // group is judged against the current state.
    std::unordered_map<std::int64_t, std::int64_t> pileDe;  // catalogue photo -> its stack
    for (const auto& r : catalog.listPhotos(PhotoFilter{}))
        if (r.stack_id > 0) pileDe[r.id] = r.stack_id;
    std::map<std::int64_t, std::vector<const LrPhoto*>> groupes;
    for (const auto& p : photos)
        if (p.stackId != 0) groupes[p.stackId].push_back(&p);
    Phase phase{progress, "Piles", int(groupes.size())};
    for (auto& [pile, membres] : groupes) {
        if (annule()) return false;
        phase.item();
        // This order is the one handed to createStack. The stable sort keeps photos with equal
        // positions in the order they were read.
        std::stable_sort(membres.begin(), membres.end(),
                         [](const LrPhoto* a, const LrPhoto* b) { return a->stackPosition < b->stackPosition; });
        std::vector<std::int64_t> ids;
        for (const LrPhoto* p : membres)
            if (const auto* id = idCatalogue(p->id)) ids.push_back(*id);
        // Photos without a catalogue id have dropped out, so a Lightroom stack of three with a
        // single photo imported makes no stack.
        if (ids.size() < 2) continue;
        std::int64_t commune = 0;
        bool memePile = true, dejaEmpilee = false;
        // Looks at the stack each photo is in, 0 meaning none. Stacks 7, 7 are one and the same,
        // so nothing is left to do; 7, 0 or 7, 9 clash with existing stacking and give a warning;
        // 0, 0 leads to a new stack.
        for (const std::int64_t id : ids) {
            const auto it = pileDe.find(id);
            const std::int64_t s = it == pileDe.end() ? 0 : it->second;
            if (s != 0) dejaEmpilee = true;
            if (s == 0 || (commune != 0 && s != commune)) memePile = false;
            if (commune == 0) commune = s;
        }
        // The usual outcome of a repeated import: the stack made last time is recognised and
        // passed over without a warning.
        if (memePile) continue;
        // Stacking would take photos out of the stacks they already belong to.
        if (dejaEmpilee) {
            report.warnings.push_back("Pile Lightroom " + std::to_string(pile) +
                                      " non reprise : une de ses photos est déjà dans une pile du catalogue");
            continue;
        }
        const auto cree = catalog.createStack(ids);
        if (!cree) continue;
        ++report.stacks;
        for (const std::int64_t id : ids) pileDe[id] = *cree;
    }
    phase.fin();
    return true;
}

std::string libellePhoto(const LrPhoto& p) {
    return p.copyName.empty() ? p.fileName : p.fileName + " (" + p.copyName + ")";
}

std::string libelleMio(std::size_t octets) {
    // Divides by 1048576 and keeps one decimal below 10 only, with a decimal comma: 1572864 bytes
    // give "1,5 Mo" and 20971520 give "20 Mo". Even the largest 64-bit size has 14 digits here, so
    // the buffer is long enough.
    const double mio = double(octets) / double(1 << 20);
    char t[32];
    std::snprintf(t, sizeof t, mio < 10 ? "%.1f" : "%.0f", mio);
    std::string r = t;
    for (char& c : r)
        if (c == '.') c = ',';
    return r + " Mo";
}

// Why a develop text was not read, for the report; empty for a text that is
// simply absent.
std::string raisonTexteRefuse(EtatTexteColonne e, std::size_t longueur) {
    // The values are listed without a default so that compilers can warn about an unhandled one.
    // An empty result tells the callers that there is nothing to report.
    switch (e) {
    case EtatTexteColonne::tropLong:
        return "texte de " + libelleMio(longueur) + ", au-delà de la borne de " + libelleMio(kTexteColonneMax);
    case EtatTexteColonne::illisible: return "texte compressé illisible";
    case EtatTexteColonne::memoire: return "mémoire insuffisante pour le texte";
    case EtatTexteColonne::ok:
    case EtatTexteColonne::vide: break;
    }
    return {};
}

// One history step or snapshot text, read alone; a refused one is noted in
// the warnings. False when there is no text to translate.
bool Import::texteEtape(const LrcatReader& reader, LrTableTexte table, const LrPhoto& photo,
                        const LrDevelopStep& etape, std::string* texte) {
    // Filled by the reader and needed only for the message about a text over the size limit.
    std::size_t longueur = 0;
    const EtatTexteColonne e = reader.readText(table, etape.row, texte, &longueur);
    if (e == EtatTexteColonne::ok) return true;
    if (const std::string raison = raisonTexteRefuse(e, longueur); !raison.empty()) {
        // Two full phrases rather than one shared ending, because the French participle agrees
        // with the noun: "étape" takes "reprise", "instantané" takes "repris".
        const std::string quoi = table == LrTableTexte::historique
                                     ? "étape d'historique « " + etape.name + " » non reprise"
                                     : "instantané « " + etape.name + " » non repris";
        report.warnings.push_back("Photo « " + libellePhoto(photo) + " » : " + quoi + " (" + raison + ")");
    }
    return false;
}

bool Import::developpement(LrcatReader& reader, const std::vector<LrPhoto>& photos) {
    // Indexes only: each text is read, translated and let go in turn, so a
    // catalogue of large texts never holds more than one of them.
    std::map<std::int64_t, std::vector<std::int64_t>> reglages;
    // An option that is off leaves its index empty, so the lookups further down simply find
    // nothing for it.
    if (options.developSettings) reglages = reader.indexDevelopSettings();
    std::unordered_map<std::int64_t, std::vector<const LrDevelopStep*>> instantanes, historique;
    // These vectors own the steps and the maps above point into them, so they must not grow or be
    // reordered once the maps are filled.
    std::vector<LrDevelopStep> lusInstantanes, lusHistorique;
    if (options.snapshots) lusInstantanes = reader.indexSnapshots(&report.snapshotsRead);
    if (options.history) lusHistorique = reader.indexHistory(&report.historyRead);
    for (const auto& s : lusInstantanes) instantanes[s.imageId].push_back(&s);
    for (const auto& s : lusHistorique) historique[s.imageId].push_back(&s);

    std::vector<const LrPhoto*> choisies;
    // Keeps only photos that have a catalogue id and at least one indexed text; the first
    // condition is what allows the id to be dereferenced directly in the loop.
    for (const auto& p : photos)
        if (idCatalogue(p.id) && (reglages.count(p.id) || instantanes.count(p.id) || historique.count(p.id)))
            choisies.push_back(&p);
    Phase phase{progress, "Développement", int(choisies.size())};
    std::string texte, json;
    for (const LrPhoto* p : choisies) {
        if (annule()) return false;
        phase.item();
        const std::int64_t id = *idCatalogue(p->id);
        // A photo that was already in the catalogue gets settings, history and snapshots only if
        // it is still unedited there, so existing edits are kept.
        if (!nouvelles.count(p->id) && !isUnedited(catalog, id)) continue;
        // Each step must be read, translated and stored before it counts; the chain stops at the
        // first of these that fails.
        if (const auto h = historique.find(p->id); h != historique.end())
            for (const LrDevelopStep* s : h->second)
                if (texteEtape(reader, LrTableTexte::historique, *p, *s, &texte) &&
                    translateStep(state, p->id, texte, &json) &&
                    catalog.appendDevelopHistory(id, json, "Lightroom : " + (s->name.empty() ? "étape" : s->name)))
                    ++report.historySteps;
        if (const auto r = reglages.find(p->id); r != reglages.end()) {
            // The latest row whose text reads; an empty or damaged one gives
            // way to the one before it, a refused one is the photo's.
            std::string refus;
            // Starting from vide means that rows which are all empty, or no rows at all, produce
            // no report entry.
            EtatTexteColonne e = EtatTexteColonne::vide;
            // Damaged then good uses the good row and forgets the damage. Damaged then empty ends
            // with e at vide but refus set, so the refusal is reported. Too long stops at once,
            // even if an earlier row could be read.
            for (const std::int64_t rangee : r->second) {
                std::size_t longueur = 0;
                e = reader.readText(LrTableTexte::reglages, rangee, &texte, &longueur);
                if (e == EtatTexteColonne::ok) break;
                // Keeps the reason of the first damaged row met; only a size or memory refusal
                // replaces it.
                if (e == EtatTexteColonne::illisible && refus.empty()) refus = raisonTexteRefuse(e, longueur);
                if (e == EtatTexteColonne::tropLong || e == EtatTexteColonne::memoire) {
                    refus = raisonTexteRefuse(e, longueur);
                    break;
                }
            }
            if (e == EtatTexteColonne::ok || !refus.empty()) {
                LrImportItem item;
                item.label = libellePhoto(*p);
                if (e != EtatTexteColonne::ok) {
                    item.error = "Réglages de développement non repris (" + refus + ")";
                    ++report.refusedOrFailed;
                } else if (DevelopTranslation t = translatePhotoSettings(state, p->id, texte); t.ok) {
                    // These moves empty the three report lists only; t.params and t.masquesIA are
                    // still needed just below.
                    item.faithful = std::move(t.mapped);
                    item.approximated = std::move(t.approximated);
                    item.ignored = std::move(t.ignored);
                    if (catalog.setDevelopParams(id, engine::toJson(t.params))) {
                        ++report.applied;
                        // Masks are queued only once the settings have been stored, with the
                        // catalogue id and path of the photo they belong to.
                        if (!t.masquesIA.empty())
                            report.pendingMasks.push_back({id, p->path, item.label, 0, std::move(t.masquesIA)});
                    }
                } else {
                    item.error = t.error;
                    ++report.refusedOrFailed;
                }
                report.photos.push_back(std::move(item));
            }
        }
        if (const auto s = instantanes.find(p->id); s != instantanes.end())
            for (const LrDevelopStep* step : s->second)
                if (texteEtape(reader, LrTableTexte::instantanes, *p, *step, &texte) &&
                    translateStep(state, p->id, texte, &json) &&
                    catalog.createSnapshot(id, step->name.empty() ? "Instantané Lightroom" : step->name, json))
                    ++report.snapshots;
        // Assigning a fresh string gives the memory back, where clear() would normally keep the
        // capacity of the largest text read so far.
        texte = std::string();
    }
    phase.fin();
    return true;
}

// Four forms in order: French singular, French plural, English singular, English plural, with %1
// standing for the count.
const PluralForms kIntelligentes{
    "Collections intelligentes : %1 non reprise (au moins un critère sans équivalent ; détail plus haut).",
    "Collections intelligentes : %1 non reprises (au moins un critère sans équivalent ; détail plus haut).",
    "Smart collections: %1 not imported (at least one unsupported criterion; see details above).",
    "Smart collections: %1 not imported (at least one unsupported criterion; see details above)."};
const PluralForms kSysteme{"%1 collection système Lightroom ignorée.", "%1 collections système Lightroom ignorées.",
                           "%1 Lightroom system collection ignored.", "%1 Lightroom system collections ignored."};
const PluralForms kLibelles{
    "%1 libellé couleur non standard ignoré (seuls rouge/jaune/vert/bleu/violet sont repris).",
    "%1 libellés couleur non standard ignorés (seuls rouge/jaune/vert/bleu/violet sont repris).",
    "%1 nonstandard color label ignored (only red/yellow/green/blue/purple are imported).",
    "%1 nonstandard color labels ignored (only red/yellow/green/blue/purple are imported)."};

}  // namespace

LrImportReport importInto(Catalog& catalog, LrcatReader& reader, const LrImportOptions& options,
                          const LrProgress& progress, const LrCancel& cancel) {
    Import im{catalog, options, progress, cancel, {}, {}, {}};
    // An alias to the report inside im, so the phases and this function write to the same object.
    LrImportReport& report = im.report;
    // Rejected before anything is read or written.
    if (options.replaceExistingSettings) {
        report.error = "Le remplacement des réglages est limité au catalogue Lightroom cloud";
        return report;
    }
    std::string erreur;
    const std::vector<LrPhoto> photos = reader.readPhotos(&erreur, &report.skipped);
    if (!erreur.empty()) {
        report.error = "Lecture des photos : " + erreur;
        return report;
    }
    // Must come before the first phase, as the archive is meant to hold the catalogue as it was.
    // An empty path means it could not be made, and the import does not start.
    if (options.recoveryArchive) {
        report.archive = createRecoveryArchive(catalog, options.archiveDir, &erreur);
        if (report.archive.empty()) {
            report.error = "Archive de récupération impossible, import non lancé : " + erreur;
            return report;
        }
    }
    const std::vector<LrKeyword> motsCles = reader.readKeywords();
    const std::vector<LrCollection> collections = reader.readCollections();
    int maitres = 0;
    for (const auto& p : photos) {
        // Copies the photos into the state, where the orientation and translation helpers receive
        // them along with an id. If an id appeared twice, emplace would keep the first.
        im.state.photos.emplace(p.id, p);
        if (p.masterId == 0) ++maitres;
    }
    // The state has to be complete before the first phase, since the photo phase already passes it
    // to fileOrientation.
    im.state.catalog = &catalog;
    im.state.looks = options.looks;
    im.state.orientationProvider = options.orientationProvider;
    im.state.photoContextProvider = options.photoContextProvider;

    // The move is needed because report is a reference: returning it plainly would copy the whole
    // report. These early exits carry the counts reached so far and never set ok or save the
    // report.
    if (!im.photosEtMetadonnees(photos, maitres)) return std::move(report);
    if (options.virtualCopies && !im.copiesVirtuelles(photos)) return std::move(report);
    if (options.keywords && !im.motsCles(photos, motsCles)) return std::move(report);
    if (options.collections && !collections.empty()) {
        im.collections(collections);
    } else if (!options.collections) {
        // With collections switched off, each smart one is still listed as refused, so that the
        // count added to the notes below has its details.
        for (const auto& c : collections)
            if (c.kind == 2) {
                ++report.smartCollectionsNotImported;
                report.smartCollectionsRefused.push_back("« " + c.name + " » : collections non importées");
            }
    }
    if (options.stacks && !im.piles(photos)) return std::move(report);
    if ((options.developSettings || options.snapshots || options.history) && !im.developpement(reader, photos))
        return std::move(report);

    // Assigns the fixed notes, replacing whatever the list held, so the counted lines have to be
    // appended after it.
    report.notImported = {
        "Masques\u00a0: dégradés, pinceau, plages de luminance, Sujet, Ciel et profondeur repris (Sujet, Ciel et profondeur "
        "recalculés par Ardelune)\u00a0; plages de couleur et autres masques IA signalés photo par photo.",
        "Retouches (correcteur) et yeux rouges\u00a0: non repris.",
        "Profils Adobe et profils créatifs : non appliqués (le rendu part du décodage neutre de Ardelune) ; signalés « "
        "approché » photo par photo.",
        "Collections de publication (services d'export)\u00a0: non reprises.",
        "Reconnaissance des visages\u00a0: non reprise.",
        "Géolocalisation (coordonnées GPS)\u00a0: non reprise.",
    };
    auto compte = [&](const PluralForms& f, std::int64_t n) {
        // A count of zero adds no line.
        if (n >= 1) report.notImported.push_back(countPhrase(f, int(n)).toStdString());
    };
    compte(kIntelligentes, report.smartCollectionsNotImported);
    compte(kSysteme, report.systemCollectionsSkipped);
    compte(kLibelles, report.unknownColorLabels);
    // Checked only when the option is on: otherwise the index was never requested and the flag
    // says nothing about the table.
    if (options.snapshots && !report.snapshotsRead)
        report.notImported.push_back("Instantanés : table non reconnue dans ce catalogue, non repris.");
    if (options.history && !report.historyRead)
        report.notImported.push_back("Historique de développement : table non reconnue dans ce catalogue, non repris.");
    // Set before the report is saved, so that the stored version also records the success.
    report.ok = true;
    if (options.persistReport && !catalog.catalogPath().empty())
        persistImportReport(report, catalog.catalogPath(), options.sourcePath);
    if (progress) progress(1, 1, "Terminé");
    return std::move(report);
}

}  // namespace vantorel::lrcat
