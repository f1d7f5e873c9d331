/*
 * Merges the metadata of one catalogue's photos with the records other machines keep in a store.
 * Photos are matched by a stable key and each field goes to its newest time stamp. A snapshot of
 * the catalogue is compared with this machine's previous record, which gives a new record where
 * changed values carry the current stamp. `push` writes that record; `pull` lays newer entries of
 * the other machines over it, then writes the winners to the catalogue, the conflicts and the
 * record, in that order; `status` only compares. `push` leaves its snapshot and record in `kept_`,
 * which the next `pull` uses up if neither the catalogue nor this machine's file has changed
 * since.
 */
#include "upkeep/sync_engine.h"

#include "upkeep/json_compact.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"

#include <nlohmann/json.hpp>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <tuple>
#include <unordered_map>

namespace vantorel::sync {

namespace {

using nlohmann::json;

// Returns false in every case, so a caller can write `call || echecMoteur(...)` and get the
// outcome and the message in one expression. A null `error` is accepted.
bool echecMoteur(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// One line without spaces. Invalid UTF-8 is replaced instead of making `dump` throw, so a badly
// encoded text in the catalogue does not end the run.
std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Values are compared as plain text later on, so the same set of keywords must give the same text
// whatever its order: b, a, b gives ["a","b"], and no keyword gives [].
std::string keywordsText(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return compact(json(paths));
}

// Brings texts that differ only in their spacing to one form, so that they do not count as a
// change. A text that is not JSON is kept as it stands.
std::string developText(const std::string& stored) {
    // Most stored texts are already in the compact form: no parse then.
    if (isCompactJsonText(stored)) return stored;
    json parsed = json::parse(stored, nullptr, false, false);
    if (parsed.is_discarded()) return stored;
    return compact(parsed);
}

// strtol's reading: leading blanks and a sign, digits up to the first other
// character; no digits or a value outside int gives 0.
int integerOf(const std::string& text) {
    // strtoll sets errno on overflow but never clears it: an ERANGE left by an earlier call would
    // turn a good number into 0.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // "3abc" gives 3 and "abc" gives 0. "99999999999" fits a long long without ERANGE, so the int
    // bounds are what turn it into 0.
    if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    return int(v);
}

// The records of a large catalogue leave much of the heap free between the
// two halves of a run: handed back to the system, the next half's peak does
// not stack on it.
void giveBackFreedMemory() { ::malloc_trim(0); }

// A stamped entry of the photo (null for none).
const FieldValue* entryOf(const PhotoDelta* photo, Field field) {
    if (photo == nullptr) return nullptr;
    const auto entry = photo->fields.find(field);
    // An entry without a stamp counts as absent, here as in `pull`. The pointer returned leads
    // into the photo's own map and lasts as long as that entry.
    if (entry == photo->fields.end() || entry->second.t.empty()) return nullptr;
    return &entry->second;
}

// A record's photos walked beside ascending keys (the snapshot's order).
class Walk {
public:
    // Keeps iterators into the record, which must outlive the walk and keep its photos meanwhile.
    explicit Walk(const MachineDelta& delta) : it_(delta.photos.begin()), end_(delta.photos.end()) {}
    // Keys must be asked for in ascending order, since the walk never goes back; a whole pass then
    // costs one reading of the record. With photos a, c, d, asking for b stops on c and gives
    // null, and asking for c next finds it. The same key may be asked for again.
    const PhotoDelta* at(const std::string& key) {
        while (it_ != end_ && it_->first < key) ++it_;
        return it_ != end_ && it_->first == key ? &it_->second : nullptr;
    }

private:
    std::map<std::string, PhotoDelta>::const_iterator it_, end_;
};

}  // namespace

Engine::Engine(Catalog& catalog, Store& store, std::string machineId)
    : catalog_(catalog), store_(store), machineId_(std::move(machineId)) {}

// Device, inode, size and times of both files, joined as text. An empty result means the state
// could not be read; `push` then keeps nothing, so an empty fingerprint never passes for a match
// in `pull`.
std::string Engine::catalogFingerprint() const {
    // The file and its write-ahead log: any committed write changes one of them.
    std::string out;
    for (const char* suffix : {"", "-wal"}) {
        struct stat st {};
        if (::stat((catalog_.catalogPath() + suffix).c_str(), &st) != 0) {
            // A missing log is an ordinary state and is noted as "-"; a missing catalogue, or
            // another error on either file, gives no fingerprint.
            if (*suffix == '\0' || errno != ENOENT) return {};
            out += "-|";
            continue;
        }
        out += std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
               std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
               std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec) + '|';
    }
    return out;
}

// Reads the catalogue into one entry per stable key, with every field as normalised text. The
// texts must be made the same way from run to run, since `applyDeltaRule` takes a difference in
// text for a change.
Engine::Snapshot Engine::snapshot() {
    Snapshot snap;
    std::vector<PhotoRecord> photos = catalog_.listPhotos(PhotoFilter{});
    // Every photo's keyword paths in one pass over the tables.
    std::unordered_map<std::int64_t, std::vector<std::string>> motsCles = catalog_.keywordPathsByPhoto();
    for (PhotoRecord& p : photos) {
        // Only records whose `master_id` is -1 take part.
        if (p.master_id != -1) continue;
        std::string key = stableKey(p.file_name, p.file_size, p.captured_at);
        const auto held = snap.find(key);
        // Photos with the same name, size and capture time share a key, and the smallest id holds
        // it whatever the listing order: with ids 7, 4, 9, 4 replaces 7 and 9 is passed over. The
        // same photo therefore stands for the key on the next run.
        if (held != snap.end() && held->second.photoId < p.id) continue;
        LocalPhoto local;
        local.photoId = p.id;
        local.fileName = p.file_name.str();
        local.fileSize = p.file_size;
        local.capturedAt = p.captured_at.str();
        local.values[Field::Rating] = std::to_string(p.rating);
        local.values[Field::Flag] = std::to_string(p.flag);
        local.values[Field::ColorLabel] = p.color_label.str();
        local.values[Field::Title] = p.title.str();
        local.values[Field::Caption] = p.caption.str();
        local.values[Field::Creator] = p.creator.str();
        local.values[Field::Copyright] = p.copyright.str();
        const auto mots = motsCles.find(p.id);
        local.values[Field::Keywords] =
            keywordsText(mots == motsCles.end() ? std::vector<std::string>() : std::move(mots->second));
        local.values[Field::DevelopParams] = developText(p.develop_params.str());
        p = PhotoRecord();  // the listing's texts go as the snapshot grows
        snap.insert_or_assign(std::move(key), std::move(local));
    }
    return snap;
}

// Makes the new record from the snapshot and the previous record. A value equal to the previous
// entry keeps its stamp, so a stamp tells when a change was noticed and not when the record was
// last written: "3" held since T1 stays at T1, while "4" in its place gets `now`. Photos no longer
// in the snapshot drop out. The values are moved out of `snap`, which afterwards holds only ids,
// names, sizes and dates.
MachineDelta Engine::applyDeltaRule(Snapshot& snap, const MachineDelta& previous, const std::string& now,
                                    std::int32_t* stamped) const {
    MachineDelta out;
    out.schema = 1;
    out.machineId = machineId_;
    out.updatedAt = now;
    std::int32_t count = 0;
    Walk before(previous);
    for (auto& [key, local] : snap) {
        const PhotoDelta* held = before.at(key);
        PhotoDelta photo;
        photo.fileName = local.fileName;
        photo.fileSize = local.fileSize;
        photo.capturedAt = local.capturedAt;
        // `at` below throws for a field the snapshot did not fill, so a field added to
        // `kAllFields` must also be set in `snapshot`.
        for (const Field f : kAllFields()) {
            // The snapshot's text moves into the entry (equal to the old
            // entry's where that one is kept): no second copy of it.
            std::string& cur = local.values.at(f);
            const std::string& def = fieldDefault(f);
            const FieldValue* prev = entryOf(held, f);
            if (cur != def) {
                if (prev == nullptr || prev->v != cur) {
                    photo.fields[f] = FieldValue{std::move(cur), now};
                    ++count;
                } else {
                    photo.fields[f] = FieldValue{std::move(cur), prev->t};
                }
            } else if (prev != nullptr) {
                // A value put back to its default needs a stamped entry of its own: with none, an
                // older value on another machine would count as newer and come back.
                if (prev->v != def) {
                    photo.fields[f] = FieldValue{def, now};
                    ++count;
                } else {
                    // The reset stays in the record with its first stamp on later runs, for the
                    // same reason. A field at its default that never had an entry gets none.
                    photo.fields[f] = FieldValue{def, prev->t};
                }
            }
        }
        local.values.clear();
        // Keys arrive in ascending order, so the end is the right hint. A photo with no entry at
        // all is added too: `pull` steps through the snapshot and this record side by side and
        // needs one for each photo.
        out.photos.emplace_hint(out.photos.end(), key, std::move(photo));
    }
    if (stamped) *stamped = count;
    return out;
}

MachineDelta Engine::buildLocalDelta(const MachineDelta& previous, const std::string& now) {
    Snapshot snap = snapshot();
    return applyDeltaRule(snap, previous, now, nullptr);
}

// No existence flag is asked for, so callers do not tell a missing record from an empty one.
// Against an empty record, every value that is not the default is stamped `now`.
bool Engine::readOwn(MachineDelta* previous, std::string* error) {
    return store_.readMachine(machineId_, previous, nullptr, error);
}

// Loads the other machines' records all at once, in identifier order, for `status`. A machine
// listed but gone by the time it is read is skipped; a reading error ends the loading, with the
// records read so far left in the list.
bool Engine::loadRemotes(std::vector<MachineDelta>* remotes, std::string* error) {
    if (remotes) remotes->clear();
    std::vector<std::string> ids;
    if (!store_.listMachines(&ids, error)) return false;
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        if (id == machineId_) continue;
        MachineDelta remote;
        bool exists = false;
        if (!store_.readMachine(id, &remote, &exists, error)) return false;
        if (!exists) continue;
        if (remotes) remotes->push_back(std::move(remote));
    }
    return true;
}

bool Engine::push(const std::string& now, PushResult* result, std::string* error) {
    // The snapshot first: the listing's texts are gone before this
    // machine's file is read.
    kept_.reset();
    // Taken before the snapshot: a write to the catalogue during the reading then makes the
    // fingerprint out of date, and `pull` reads again. Taken afterwards, it would vouch for a
    // snapshot that lacks that write.
    const std::string before = catalogFingerprint();
    Snapshot snap = snapshot();
    MachineDelta previous;
    if (!readOwn(&previous, error)) return false;
    std::int32_t stamped = 0;
    MachineDelta next = applyDeltaRule(snap, previous, now, &stamped);
    // The record holds every value from here on (the default where it has
    // no entry); the old one's memory goes back before the file's text is made.
    previous = MachineDelta();
    giveBackFreedMemory();
    if (!store_.writeMachine(next, error)) return false;
    // Counted now because `next` may be moved into `kept_` just below.
    const auto photoCount = std::int32_t(next.photos.size());
    if (!before.empty() && !now.empty()) {
        // The version is read after the writing, so it is that of the new file. If it cannot be
        // had, nothing is kept and the next `pull` starts from the catalogue.
        if (std::string written = store_.machineVersion(machineId_); !written.empty())
            kept_ = Kept{std::move(snap), std::move(next), before, std::move(written)};
    }
    snap.clear();
    next = MachineDelta();
    giveBackFreedMemory();
    if (result) {
        result->photoCount = photoCount;
        result->stampedFields = stamped;
    }
    return true;
}

// Writes one field of one photo. `writeValues` comes here for keywords and develop settings and
// groups the other fields itself.
bool Engine::writeValue(const LocalPhoto& photo, Field field, const std::string& value, std::string* error) {
    const std::int64_t id = photo.photoId;
    switch (field) {
        case Field::Rating:
            return catalog_.setRating(id, integerOf(value)) || echecMoteur(error, "échec écriture note");
        case Field::Flag:
            return catalog_.setFlag(id, integerOf(value)) || echecMoteur(error, "échec écriture drapeau");
        case Field::ColorLabel:
            return catalog_.setColorLabel(id, value) || echecMoteur(error, "échec écriture libellé couleur");
        case Field::Title:
        case Field::Caption:
        case Field::Creator:
        case Field::Copyright: {
            IptcFields fields;
            // The mask marks the single field to be written; the other members of `fields` are
            // empty and must not be taken for values.
            IptcMask mask;
            if (field == Field::Title) fields.title = value, mask.title = true;
            if (field == Field::Caption) fields.caption = value, mask.caption = true;
            if (field == Field::Creator) fields.creator = value, mask.creator = true;
            if (field == Field::Copyright) fields.copyright = value, mask.copyright = true;
            return catalog_.setIptcOnPhotos({id}, fields, mask, error);
        }
        case Field::Keywords: {
            // Elements that are not strings are ignored, and a text that is not a JSON array gives
            // an empty set, as [] does.
            std::set<std::string> wanted;
            const json parsed = json::parse(value, nullptr, false, false);
            if (!parsed.is_discarded() && parsed.is_array())
                for (const json& e : parsed)
                    if (e.is_string()) wanted.insert(e.get<std::string>());
            std::set<std::string> current;
            for (std::string& p : catalog_.keywordPathsForPhoto(id)) current.insert(std::move(p));
            // Only the difference is written: with a, b assigned and b, c wanted, a is removed, b
            // is left alone and c is added.
            for (const std::string& p : current) {
                if (wanted.count(p)) continue;
                if (const auto kw = catalog_.ensureKeywordPath(p, nullptr)) catalog_.unassignKeyword(id, *kw);
            }
            for (const std::string& p : wanted) {
                if (current.count(p)) continue;
                const auto kw = catalog_.ensureKeywordPath(p, error);
                // A path that cannot be had ends the writing here, with the removals and the
                // assignments before it already made.
                if (!kw) return false;
                catalog_.assignKeyword(id, *kw);
            }
            return true;
        }
        case Field::DevelopParams:
            return catalog_.setDevelopParams(id, value) ||
                   echecMoteur(error, "échec écriture réglages de développement");
    }
    return true;
}

bool Engine::writeValues(const std::vector<PendingWrite>& writes, std::string* error) {
    // A rating or flag the catalogue refuses ends the run there, the values
    // before it written.
    std::size_t end = writes.size();
    const char* refusal = nullptr;
    // Ratings go from 0 to 5 and flags from -1 to 1. With ratings 4, 7, 2, `end` becomes 1: the 4
    // is written, the 7 and the 2 are not, and the call fails. A text without digits reads as 0
    // and is accepted.
    for (std::size_t i = 0; i < writes.size() && refusal == nullptr; ++i) {
        const PendingWrite& w = writes[i];
        const int v = integerOf(w.value);
        if (w.field == Field::Rating && (v < 0 || v > 5)) refusal = "échec écriture note";
        if (w.field == Field::Flag && (v < -1 || v > 1)) refusal = "échec écriture drapeau";
        if (refusal != nullptr) end = i;
    }
    // Ratings, flags, labels and IPTC texts of equal values go in one
    // transaction each (one disk sync instead of one per photo).
    std::map<int, std::vector<std::int64_t>> ratings, flags;
    std::map<std::string, std::vector<std::int64_t>> labels;
    // The field is part of the key because a title and a caption may hold the same text.
    std::map<std::pair<Field, std::string>, std::vector<std::int64_t>> texts;
    for (std::size_t i = 0; i < end; ++i) {
        const PendingWrite& w = writes[i];
        const std::int64_t id = w.photo->photoId;
        switch (w.field) {
            case Field::Rating: ratings[integerOf(w.value)].push_back(id); break;
            case Field::Flag: flags[integerOf(w.value)].push_back(id); break;
            case Field::ColorLabel: labels[w.value].push_back(id); break;
            case Field::Title:
            case Field::Caption:
            case Field::Creator:
            case Field::Copyright: texts[{w.field, w.value}].push_back(id); break;
            case Field::Keywords:
            case Field::DevelopParams:
                // These are written during the grouping, thus before any rating, flag, label or
                // IPTC text. A failure here leaves the grouped values unwritten.
                if (!writeValue(*w.photo, w.field, w.value, error)) return false;
                break;
        }
    }
    // Photos 3 and 8 both going to rating 4 make a single call with both ids.
    for (const auto& [value, ids] : ratings)
        if (!catalog_.setRatingOfPhotos(ids, value)) return echecMoteur(error, "échec écriture note");
    for (const auto& [value, ids] : flags)
        if (!catalog_.setFlagOfPhotos(ids, value)) return echecMoteur(error, "échec écriture drapeau");
    for (const auto& [value, ids] : labels)
        if (!catalog_.setColorLabelOfPhotos(ids, value)) return echecMoteur(error, "échec écriture libellé couleur");
    for (const auto& [which, ids] : texts) {
        IptcFields fields;
        IptcMask mask;
        const auto& [field, value] = which;
        if (field == Field::Title) fields.title = value, mask.title = true;
        if (field == Field::Caption) fields.caption = value, mask.caption = true;
        if (field == Field::Creator) fields.creator = value, mask.creator = true;
        if (field == Field::Copyright) fields.copyright = value, mask.copyright = true;
        if (!catalog_.setIptcOnPhotos(ids, fields, mask, error)) return false;
    }
    // Reported only now, once the values ahead of the refused one are in the catalogue.
    return refusal == nullptr || echecMoteur(error, refusal);
}

// All the other machines' files are read and merged in memory before anything is written, so a
// reading error leaves the catalogue and the store as the run found them. `result` is filled on
// success only.
bool Engine::pull(const std::string& now, PullResult* result, std::string* error) {
    Snapshot taken;
    MachineDelta local;
    // True while `local` is the text of this machine's file, byte for byte.
    bool asOnFile = false;
    // Both halves must hold: the catalogue is as it was before the kept snapshot, and this
    // machine's file is still the one `push` wrote. Otherwise the snapshot and the record are made
    // anew.
    if (kept_ && kept_->catalog == catalogFingerprint() && kept_->ownFile == store_.machineVersion(machineId_)) {
        taken = std::move(kept_->snapshot);
        local = std::move(kept_->written);
        // Must be settled before the next line overwrites the date. It holds when `push` and
        // `pull` are given the same `now`.
        asOnFile = local.updatedAt == now;
        local.updatedAt = now;
        // The contents have been moved out, so what remains must not serve another run.
        kept_.reset();
    } else {
        kept_.reset();
        taken = snapshot();
        MachineDelta previous;
        if (!readOwn(&previous, error)) return false;
        // The entries of `local` hold the snapshot's values from here on
        // (the default where a field has none).
        local = applyDeltaRule(taken, previous, now, nullptr);
        previous = MachineDelta();
        giveBackFreedMemory();
    }
    const Snapshot& snap = taken;
    std::vector<std::string> ids;
    if (!store_.listMachines(&ids, error)) return false;
    std::sort(ids.begin(), ids.end());

    // The other machines' files one at a time, in identifier order (their
    // precedence): each field's candidate is the entry held in `local`
    // (the default, never stamped, where there is none), replaced by every
    // newer remote entry in turn. The result is that of visiting every
    // remote for each photo and field, the conflicts put back in that order.
    struct Arisen {
        // Position in the snapshot, field and position of the machine: the sort key that restores
        // the order of the conflicts.
        std::size_t photo;
        Field field;
        std::size_t remote;
        ConflictEntry entry;
    };
    struct Won {
        // Both pointers lead into `taken` and `local`, which keep their photos until the winners
        // are written.
        const LocalPhoto* photo;
        const PhotoDelta* mine;
        std::string original;  // the snapshot's value
    };
    PullResult r;
    using Horloge = std::chrono::steady_clock;
    const auto depuis = [](Horloge::time_point t) { return std::chrono::duration<double>(Horloge::now() - t).count(); };
    std::vector<Arisen> arisen;
    std::map<std::pair<std::size_t, Field>, Won> won;
    std::set<std::string> missing;
    std::size_t remoteIndex = 0;
    static const std::string unstamped;
    for (const std::string& id : ids) {
        if (id == machineId_) continue;
        MachineDelta remote;
        bool exists = false;
        const auto lu = Horloge::now();
        if (!store_.readMachine(id, &remote, &exists, error)) return false;
        r.secondesLecture += depuis(lu);
        if (!exists) continue;  // gone since the listing
        const auto fusionne = Horloge::now();
        const std::size_t ri = remoteIndex++;
        // Advances with each snapshot photo, including those the other machine does not have;
        // moving it only on a match would pair photos with the wrong entries.
        auto ownEntry = local.photos.begin();  // one entry per snapshot photo, in the same order
        auto theirs = remote.photos.cbegin();
        std::size_t index = 0;
        for (const auto& entree : snap) {
            // Named references: a structured binding cannot be captured by
            // the lambda below in every compiler.
            const auto& key = entree.first;
            const auto& photo = entree.second;
            const std::size_t i = index++;
            PhotoDelta& mine = (ownEntry++)->second;
            // Keys passed over on the way are photos this catalogue lacks. The set keeps one of
            // each, however many machines list it.
            for (; theirs != remote.photos.cend() && theirs->first < key; ++theirs) missing.insert(theirs->first);
            if (theirs == remote.photos.cend() || theirs->first != key) continue;
            // With "2" at T1 here, "3" at T2 on the first machine and "5" at T3 on the second, the
            // candidate goes from 2 to 3 to 5. That makes two conflicts and `remoteWins` of 2, but
            // one write and `applied` of 1.
            for (const auto& [f, value] : (theirs++)->second.fields) {
                if (value.t.empty()) continue;
                const auto heldEntry = mine.fields.find(f);
                const bool held = heldEntry != mine.fields.end() && !heldEntry->second.t.empty();
                // These refer to the entry held in `mine`, so they are good only until the
                // assignment at the end of the loop replaces it.
                const std::string& candidateValue = held ? heldEntry->second.v : fieldDefault(f);
                const std::string& candidateStamp = held ? heldEntry->second.t : unstamped;
                // Stamps are compared as text, so they must be written in a form whose text order
                // is the order of time. The empty stamp comes before all others, and any stamped
                // entry beats an unstamped default.
                const int order = value.t.compare(candidateStamp);
                if (order < 0) continue;
                const auto conflict = [&](ConflictEntry::Resolution resolution, const std::string& kept,
                                          const std::string& discarded) {
                    ConflictEntry c;
                    c.photoKey = key;
                    c.fileName = photo.fileName;
                    c.field = f;
                    c.resolution = resolution;
                    c.keptValue = kept;
                    c.discardedValue = discarded;
                    c.remoteMachine = remote.machineId;
                    c.ts = value.t;
                    c.resolvedAt = now;
                    arisen.push_back(Arisen{i, f, ri, std::move(c)});
                };
                // On equal stamps the candidate stays. It may come from a machine merged earlier,
                // so between two others the lower identifier prevails. Equal values are no
                // conflict.
                if (order == 0) {
                    if (value.v == candidateValue) continue;
                    conflict(ConflictEntry::LocalKept, candidateValue, value.v);
                    ++r.keptLocal;
                    continue;
                }
                // Replacing a default that was never stamped discards nobody's choice, so it is
                // not recorded as a conflict.
                if (!candidateStamp.empty() && candidateValue != value.v) {
                    conflict(ConflictEntry::RemoteWins, value.v, candidateValue);
                    ++r.remoteWins;
                }
                // The first win keeps the value this field had before any.
                won.try_emplace({i, f}, Won{&photo, &mine, candidateValue});
                // The other machine's stamp is taken along with its value. On the next run the
                // catalogue's text equals this entry and the stamp is kept, so a value received
                // does not go out again as a newer change.
                mine.fields[f] = value;
            }
        }
        for (; theirs != remote.photos.cend(); ++theirs) missing.insert(theirs->first);
        r.secondesFusion += depuis(fusionne);
    }

    // The winners that change a value, in photo and field order.
    auto etape = Horloge::now();
    std::vector<PendingWrite> writes;
    for (const auto& [where, w] : won) {
        const std::string& value = w.mine->fields.at(where.second).v;
        // Several wins may lead back to the starting value, as "2" to "3" to "2", and a win may
        // change the stamp alone: the catalogue needs no write then.
        if (value == w.original) continue;
        writes.push_back(PendingWrite{w.photo, where.second, value});
        ++r.applied;
    }
    r.secondesFusion += depuis(etape);
    etape = Horloge::now();
    // The catalogue comes before the record. Were the record written first and this step to fail,
    // the next run would find the old value differing from the record, stamp it as a new change
    // and let it beat the winner.
    if (!writeValues(writes, error)) return false;
    writes.clear();
    r.secondesEcriture += depuis(etape);
    etape = Horloge::now();
    // The conflicts arose machine by machine; this puts them in the order of photo, field, then
    // machine.
    std::stable_sort(arisen.begin(), arisen.end(), [](const Arisen& a, const Arisen& b) {
        return std::tie(a.photo, a.field, a.remote) < std::tie(b.photo, b.field, b.remote);
    });
    r.conflicts.reserve(arisen.size());
    for (Arisen& a : arisen) r.conflicts.push_back(std::move(a.entry));
    arisen.clear();
    r.missingKeys.assign(missing.begin(), missing.end());
    r.missingCount = std::int32_t(r.missingKeys.size());
    r.secondesFusion += depuis(etape);
    etape = Horloge::now();
    if (!r.conflicts.empty() && !store_.appendConflicts(machineId_, r.conflicts, error)) return false;
    // No value won: the file holds this text already, left as it is.
    if (!(asOnFile && won.empty())) {
        // `won` also holds wins that changed only a stamp, so the file may be rewritten while
        // `applied` is 0.
        local.updatedAt = now;
        if (!store_.writeMachine(local, error)) return false;
    }
    r.secondesEcriture += depuis(etape);
    local = MachineDelta();
    taken.clear();
    giveBackFreedMemory();
    if (result) *result = std::move(r);
    return true;
}

// Compares without writing to the catalogue or the store. Changes not yet pushed are stamped `now`
// in memory only.
bool Engine::status(const std::string& now, StatusReport* report, std::string* error) {
    MachineDelta previous;
    if (!readOwn(&previous, error)) return false;
    Snapshot snap = snapshot();
    // Empties the values of `snap`, so the comparison below reads this machine's values from
    // `local`.
    const MachineDelta local = applyDeltaRule(snap, previous, now, nullptr);
    previous = MachineDelta();
    std::vector<MachineDelta> remotes;
    if (!loadRemotes(&remotes, error)) return false;

    StatusReport r;
    std::set<std::string> listed;
    for (const MachineDelta& remote : remotes)
        for (const auto& [key, photo] : remote.photos) listed.insert(key);
    for (const auto& [key, photo] : snap)
        if (!listed.count(key)) r.localOnly.push_back(key);
    for (const std::string& key : listed)
        if (!snap.count(key)) r.remoteOnly.push_back(key);
    Walk own(local);
    // One walk for each record, all moving forward with the snapshot's keys; `remotes` must not
    // change while they are in use.
    std::vector<Walk> walks(remotes.begin(), remotes.end());
    std::vector<const PhotoDelta*> theirPhotos(remotes.size());
    for (const auto& [key, photo] : snap) {
        const PhotoDelta* ownPhoto = own.at(key);
        for (std::size_t i = 0; i < remotes.size(); ++i) theirPhotos[i] = walks[i].at(key);
        for (const Field f : kAllFields()) {
            const FieldValue* mine = entryOf(ownPhoto, f);
            const std::string& localValue = mine ? mine->v : fieldDefault(f);
            for (std::size_t i = 0; i < remotes.size(); ++i) {
                const MachineDelta& remote = remotes[i];
                const FieldValue* theirs = entryOf(theirPhotos[i], f);
                // Each differing entry is listed, whether older or newer than the local one:
                // nothing is decided here. A machine without a stamped entry for the field gives
                // no difference, even where the local value is not the default.
                if (theirs == nullptr || theirs->v == localValue) continue;
                r.differences.push_back(DifferenceEntry{key, photo.fileName, f, localValue,
                                                        mine ? mine->t : std::string(), theirs->v, theirs->t,
                                                        remote.machineId});
            }
        }
    }
    if (report) *report = std::move(r);
    return true;
}

}  // namespace vantorel::sync
