// Develop payloads stored once in param_blobs, keyed by their SHA-256.

#include <unordered_set>

#include "catalog/catalog.h"
#include "catalog/param_payloads.h"
#include "catalog/resources/resource_files.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace payloads {

// Moves large payloads out of develop texts into param_blobs and puts them back. The writing path
// finds a kind's inline form, measures the payload, stores it under its SHA-256 and leaves a
// reference form holding the key. The reading path looks that key up and rebuilds the inline form.
// A payload that cannot be moved or found stays in the text as it stands, so neither path reports
// an error. The vacuum deletes blobs that no scanned text refers to, and it recognises keys by the
// same test as the reading path.
std::size_t objectEnd(std::string_view text, std::size_t open) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // An escaped character is skipped whole, so \" does not end the string and braces
            // inside strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '{':
            case '[': ++depth; break;
            case '}':
                // Returns one past the closing brace: for {"a":[1]} with open at 0, the brace at
                // index 8 gives 9.
                if (depth == 1) return i + 1;
                --depth;
                break;
            case ']':
                // Braces and brackets share one depth, so a bracket that closes the outermost
                // level means malformed text, and the payload is left alone.
                if (depth == 1) return std::string_view::npos;
                --depth;
                break;
            default: break;
        }
    }
    return std::string_view::npos;
}

// Returns the index of the closing quote, not one past it. Any other character after the run and
// its padding, even an escaped slash, gives npos. For QUI=" starting at 0 the result is 4.
std::size_t base64End(std::string_view text, std::size_t begin) {
    std::size_t i = begin;
    while (i < text.size()) {
        const char c = text[i];
        const bool b64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                         c == '/';
        if (!b64) break;
        ++i;
    }
    for (int pad = 0; pad < 2 && i < text.size() && text[i] == '='; ++pad) ++i;
    return i < text.size() && text[i] == '"' ? i : std::string_view::npos;
}

// True for 64 lowercase hex digits and a closing quote. The length test covers all 65 characters,
// which keeps the final index in range.
bool isReferenceKeyAt(std::string_view text, std::size_t pos) {
    if (pos + 65 > text.size()) return false;
    for (std::size_t i = pos; i < pos + 64; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return text[pos + 64] == '"';
}

// A plain substring search that spares callers from preparing a statement for most work-free
// texts. True only means the marker occurs; the payload behind it may still prove too short or
// malformed.
bool hasInlineForm(std::string_view text) {
    for (const Kind& kind : kKinds) {
        if (text.find(kind.inlineForm) != std::string_view::npos) return true;
    }
    return false;
}

bool hasReferenceForm(std::string_view text) {
    for (const Kind& kind : kKinds) {
        if (text.find(kind.referenceForm) != std::string_view::npos) return true;
    }
    return false;
}

// Appends to keys without clearing it, and keeps duplicates. A marker not followed by a
// well-formed key is passed over.
void collectReferenceKeys(std::string_view text, std::vector<std::string>* keys) {
    for (const Kind& kind : kKinds) {
        for (std::size_t pos = text.find(kind.referenceForm); pos != std::string_view::npos;
             pos = text.find(kind.referenceForm, pos + kind.referenceForm.size())) {
            const std::size_t keyAt = pos + kind.referenceForm.size();
            if (isReferenceKeyAt(text, keyAt)) keys->emplace_back(text.substr(keyAt, 64));
        }
    }
}

}  // namespace payloads

namespace {

// One pass of a payload kind over text; occurrences whose blob cannot be
// written stay inline.
std::string payloadExternaliseKind(const std::string& text, const payloads::Kind& kind, sqlite::Statement& insert) {
    std::string out;
    // End of the part of text already accounted for in out. Unchanged stretches are copied only
    // when a replacement follows them.
    std::size_t copied = 0;
    std::size_t pos = text.find(kind.inlineForm);
    while (pos != std::string::npos) {
        const std::size_t skip = pos + kind.inlineForm.size();
        std::size_t begin, end, resume;
        if (kind.object) {
            begin = skip - 1;  // the opening brace belongs to the payload
            end = payloads::objectEnd(text, begin);
            resume = end;
        } else {
            begin = skip;
            end = payloads::base64End(text, begin);
            // The base64 end is the closing quote, and the reference writes its own, so copying
            // resumes after it: a quote at 900 gives 901. An object's end is already past its
            // brace.
            resume = end == std::string::npos ? end : end + 1;
        }
        // Unterminated or short payloads stay inline; one of exactly kMinExternalBytes is moved.
        // The search goes on just after the marker, not after the payload.
        if (end == std::string::npos || end - begin < payloads::kMinExternalBytes) {
            pos = text.find(kind.inlineForm, skip);
            continue;
        }
        const std::string_view payload(text.data() + begin, end - begin);
        // The key depends on the payload's bytes alone, so equal payloads share one row. INSERT OR
        // IGNORE then counts as done and the reference is written all the same.
        const std::string key = resources::sha256(std::string(payload));
        insert.reset();
        insert.bindText(1, key);
        insert.bindText(2, payload);
        insert.bindInt64(3, std::int64_t(payload.size()));
        if (!insert.done()) {
            pos = text.find(kind.inlineForm, skip);
            continue;
        }
        out.append(text, copied, pos - copied);
        out += kind.referenceForm;
        out += key;
        out += '"';
        copied = resume;
        pos = text.find(kind.inlineForm, resume);
    }
    // A replacement always moves copied past 0, so 0 means nothing was moved.
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

// Mirror of the pass above. A malformed or unknown key leaves its reference in the text, so a
// later read can still resolve it.
std::string payloadRehydrateKind(const std::string& text, const payloads::Kind& kind, sqlite::Statement& select) {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = text.find(kind.referenceForm);
    while (pos != std::string::npos) {
        const std::size_t keyAt = pos + kind.referenceForm.size();
        if (!payloads::isReferenceKeyAt(text, keyAt)) {
            pos = text.find(kind.referenceForm, keyAt);
            continue;
        }
        select.reset();
        select.bindText(1, std::string_view(text).substr(keyAt, 64));
        if (!select.next()) {
            pos = text.find(kind.referenceForm, keyAt);
            continue;
        }
        out.append(text, copied, pos - copied);
        if (kind.object) {
            // The inline form ends with the object's brace, which the payload brings.
            out += kind.inlineForm.substr(0, kind.inlineForm.size() - 1);
            out += select.columnText(0);
        } else {
            out += kind.inlineForm;
            out += select.columnText(0);
            out += '"';
        }
        // Skips the 64 key digits and the closing quote: a key at 200 resumes at 265.
        copied = keyAt + 65;
        pos = text.find(kind.referenceForm, copied);
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

// One column of develop texts to rewrite. The names are joined into the SQL itself, so they must
// stay constants of the code.
struct PayloadSource {
    const char* table;
    const char* keyColumn;
    const char* jsonColumn;
};

}  // namespace

// Returns a text fit to store in every case: when writing is refused or the insert cannot be
// prepared, it is the input unchanged. It takes no lock and opens no transaction.
std::string Catalog::externaliserParams(const std::string& json) {
    if (!payloads::hasInlineForm(json)) return json;
    if (refuseIfReadOnly(nullptr)) return json;
    sqlite::Statement insert(db, "INSERT OR IGNORE INTO param_blobs(key, payload, bytes) VALUES(?1,?2,?3);");
    if (!insert.ok()) return json;
    std::string text = json;
    for (const payloads::Kind& kind : payloads::kKinds) text = payloadExternaliseKind(text, kind, insert);
    return text;
}

std::string Catalog::rehydraterParams(const std::string& json) const { return rehydraterParams(json, db); }

// The connection is a parameter so that a caller reading through a separate handle fetches the
// blobs through that same handle.
std::string Catalog::rehydraterParams(const std::string& json, sqlite3* connexion) const {
    if (!payloads::hasReferenceForm(json)) return json;
    sqlite::Statement select(connexion, "SELECT payload FROM param_blobs WHERE key=?1;");
    if (!select.ok()) return json;
    std::string text = json;
    for (const payloads::Kind& kind : payloads::kKinds) text = payloadRehydrateKind(text, kind, select);
    return text;
}

// Takes no lock and opens no transaction, so rows rewritten before a failure stay rewritten unless
// the caller holds a transaction.
bool Catalog::externaliserChargesExistantes(std::string* error) {
    static constexpr PayloadSource kSources[] = {
        {"photos", "id", "develop_params"},
        {"develop_history", "id", "params_json"},
        {"snapshots", "id", "params_json"},
        {"import_develop_baselines", "photo_id", "params_json"},
    };
    auto failed = [&] {
        if (error) *error = sqlite::lastError(db);
        return false;
    };
    // Rows are chosen by the second entry of kKinds only, though externaliserParams then moves
    // every kind in them. Reordering kKinds would change which rows are found.
    const std::string_view profileForm = payloads::kKinds[1].inlineForm;
    for (const PayloadSource& src : kSources) {
        // Table and column names come from the list above; values are bound.
        const std::string t = src.table, k = src.keyColumn, j = src.jsonColumn;
        // The ids are gathered first, so that no SELECT is walking the table while its rows are
        // updated.
        std::vector<std::int64_t> keys;
        {
            sqlite::Statement find(db, ("SELECT " + k + " FROM " + t + " WHERE instr(" + j + ", ?1) > 0;").c_str());
            if (!find.ok()) return failed();
            find.bindText(1, profileForm);
            int rc;
            while ((rc = find.step()) == SQLITE_ROW) keys.push_back(find.columnInt64(0));
            if (rc != SQLITE_DONE) return failed();
        }
        if (keys.empty()) continue;
        sqlite::Statement read(db, ("SELECT " + j + " FROM " + t + " WHERE " + k + "=?1;").c_str());
        sqlite::Statement write(db, ("UPDATE " + t + " SET " + j + "=?1 WHERE " + k + "=?2;").c_str());
        if (!read.ok() || !write.ok()) return failed();
        for (const std::int64_t key : keys) {
            read.reset();
            read.bindInt64(1, key);
            const int rc = read.step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed();
            // A row gone since the first query reads as empty text, which has nothing to move and
            // is skipped below.
            const std::string text = rc == SQLITE_ROW ? read.columnText(0) : std::string();
            read.reset();
            const std::string moved = externaliserParams(text);
            if (moved == text) continue;
            write.reset();
            write.bindText(1, moved);
            write.bindInt64(2, key);
            if (!write.done()) return failed();
        }
    }
    return true;
}

// A failed query also gives 0.
std::int64_t Catalog::paramBlobCount() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT COUNT(*) FROM param_blobs;");
    return st.ok() && st.next() ? st.columnInt64(0) : 0;
}

// Collects every referenced key, then deletes the other blobs. 0 stands for a refusal, a failure
// or nothing to delete; only error tells them apart.
std::int64_t Catalog::vacuumParamBlobs(std::string* error) {
    if (refuseIfReadOnly(error)) return 0;
    std::lock_guard lock(mutex);
    auto failed = [&]() -> std::int64_t {
        if (error) *error = sqlite::lastError(db);
        return 0;
    };
    // References are collected under the write lock: another connection
    // cannot start referencing a payload between the decision and the delete.
    sqlite::Transaction tx(db);
    if (!tx.ok()) {
        if (error) *error = tx.error();
        return 0;
    }
    // Each column that can hold a reference must be listed here, or its payloads would be deleted
    // as unused.
    static constexpr const char* kReferenceSources[] = {
        "SELECT develop_params FROM photos;",     "SELECT params_json FROM develop_history;",
        "SELECT params_json FROM snapshots;",     "SELECT params_json FROM camera_defaults;",
        "SELECT params_json FROM import_develop_baselines;",
    };
    std::unordered_set<std::string> referenced;
    std::vector<std::string> keys;
    for (const char* sql : kReferenceSources) {
        sqlite::Statement st(db, sql);
        if (!st.ok()) return failed();
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
            if (!text) continue;
            keys.clear();
            // sqlite3_column_text runs before sqlite3_column_bytes, so the size is that of the
            // UTF-8 text. The view lasts only until the next step, hence the copied keys.
            payloads::collectReferenceKeys(std::string_view(text, std::size_t(sqlite3_column_bytes(st.get(), 0))),
                                           &keys);
            for (std::string& key : keys) referenced.insert(std::move(key));
        }
        // A scan cut short would make live keys look unused, so nothing is deleted after one.
        if (rc != SQLITE_DONE) return failed();
    }
    std::vector<std::string> candidates;
    {
        sqlite::Statement st(db, "SELECT key FROM param_blobs;");
        if (!st.ok()) return failed();
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            std::string key = st.columnText(0);
            if (!referenced.count(key)) candidates.push_back(std::move(key));
        }
        if (rc != SQLITE_DONE) return failed();
    }
    if (candidates.empty()) return 0;
    sqlite::Statement del(db, "DELETE FROM param_blobs WHERE key=?1;");
    if (!del.ok()) return failed();
    std::int64_t deleted = 0;
    for (const std::string& key : candidates) {
        del.reset();
        del.bindText(1, key);
        // A blob that cannot be deleted is merely not counted, and the others still go.
        if (del.done()) deleted += sqlite3_changes64(db);
    }
    if (!tx.commit(error)) return 0;
    return deleted;
}

}  // namespace vantorel
