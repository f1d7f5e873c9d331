// The sync records and their file text.
#include "upkeep/sync_record.h"

#include "upkeep/json_compact.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

namespace vantorel::sync {
namespace {

using nlohmann::json;

// The machine file of two photos, one with two stamped fields, one without.
constexpr const char* kGoldenTwoPhotos = R"({
  "machineId": "0123456789abcdef0123456789abcdef",
  "photos": {
    "a.jpg|10|": {
      "capturedAt": "",
      "fields": {
        "rating": {
          "t": "2025-03-14T09:26:53",
          "v": "3"
        },
        "title": {
          "t": "2025-03-14T09:26:54",
          "v": "Été"
        }
      },
      "fileName": "a.jpg",
      "fileSize": 10
    },
    "b.jpg|0|": {
      "capturedAt": "",
      "fields": {},
      "fileName": "b.jpg",
      "fileSize": 0
    }
  },
  "schema": 1,
  "updatedAt": "2025-03-14T09:26:55"
})";

// Builds the record behind kGoldenTwoPhotos. Title is set before Rating although the text has them
// the other way round, and the caption has no stamp, so the text must leave it out. The second
// photo keeps its default size and gives the key "b.jpg|0|".
MachineDelta twoPhotos() {
    MachineDelta d;
    d.machineId = "0123456789abcdef0123456789abcdef";
    d.updatedAt = "2025-03-14T09:26:55";
    PhotoDelta a;
    a.fileName = "a.jpg";
    a.fileSize = 10;
    a.fields[Field::Title] = {"Été", "2025-03-14T09:26:54"};
    a.fields[Field::Rating] = {"3", "2025-03-14T09:26:53"};
    a.fields[Field::Caption] = {"never stamped", ""};
    // The key is derived from the name and size, so it is taken after they are set; earlier it
    // would not be "a.jpg|10|".
    d.photos[a.key()] = a;
    PhotoDelta b;
    b.fileName = "b.jpg";
    d.photos[b.key()] = b;
    return d;
}

// Compares unstamped entries too, which a comparison of the toJson texts would miss because the
// writer drops them.
bool sameRecord(const MachineDelta& a, const MachineDelta& b) {
    // With the sizes known to be equal, looking up every photo of one side in the other is enough;
    // no second pass is needed for extras. The same holds for the fields below.
    if (a.schema != b.schema || a.machineId != b.machineId || a.updatedAt != b.updatedAt ||
        a.photos.size() != b.photos.size())
        return false;
    for (const auto& [key, p] : a.photos) {
        const auto it = b.photos.find(key);
        if (it == b.photos.end()) return false;
        const PhotoDelta& q = it->second;
        if (p.fileName != q.fileName || p.fileSize != q.fileSize || p.capturedAt != q.capturedAt ||
            p.fields.size() != q.fields.size())
            return false;
        for (const auto& [f, v] : p.fields) {
            const auto jt = q.fields.find(f);
            if (jt == q.fields.end() || jt->second.v != v.v || jt->second.t != v.t) return false;
        }
    }
    return true;
}

// The reading rules on the whole document, as a reference for the
// streaming reader.
// Reads an integer member as the format allows it (any number, a fraction
// cut off, or a boolean); false for another type or a number out of range.
bool readInteger(const json& v, std::int64_t* out) {
    if (v.is_boolean()) {
        *out = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_integer() && !v.is_number_unsigned()) {
        *out = v.get<std::int64_t>();
    } else if (v.is_number_unsigned()) {
        // The library stores non-negative integers as unsigned, so values above the signed 64-bit
        // maximum can arrive here. They are refused, as the conversion would otherwise turn them
        // into negative sizes.
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return false;
        *out = std::int64_t(u);
    } else if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // Checked before the conversion, because casting a double outside the target's range is
        // undefined in C++. The limits sit a little inside the 64-bit range; -1e300 stops here,
        // while 2.75 has already become 2.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return false;
        *out = std::int64_t(d);
    } else {
        // Null lands here with strings, arrays and objects: a member given as null is refused, not
        // treated as absent.
        return false;
    }
    return true;
}

// A string member, or its default when absent; false for another type.
bool readText(const json& obj, const char* name, std::string* out) {
    const auto it = obj.find(name);
    // Success without touching the output, so the caller's default stands.
    if (it == obj.end()) return true;
    if (!it->is_string()) return false;
    *out = it->get_ref<const std::string&>();
    return true;
}

// Parses everything first and then applies the rules, so it can serve as a check on fromJson. It
// makes a difference between a known text or number of the wrong type, which refuses the whole
// file, and a container or entry of the wrong type, which is passed over.
bool readByDocument(const std::string& text, MachineDelta* out) {
    // The last two arguments turn off exceptions and keep comments a syntax error. For a member
    // given twice the library keeps the last value, so a bad first one does no harm:
    // {"machineId":5,"machineId":"a"} reads as "a".
    json doc = json::parse(text, nullptr, false, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    // Filled apart from the output and moved there at the end, so a refusal halfway leaves the
    // caller's record as it was.
    MachineDelta read;
    if (const auto it = doc.find("schema"); it != doc.end()) {
        std::int64_t schema = 1;
        // Two limits apply: the number must fit 64 bits to be read at all, then 32 bits to be
        // stored.
        if (!readInteger(*it, &schema) || schema < INT32_MIN || schema > INT32_MAX) return false;
        read.schema = std::int32_t(schema);
    }
    if (!readText(doc, "machineId", &read.machineId) || !readText(doc, "updatedAt", &read.updatedAt)) return false;
    const auto photos = doc.find("photos");
    // "photos" given as an array or a number reads as no photos, not as an error.
    if (photos != doc.end() && photos->is_object()) {
        for (auto& [key, value] : photos->items()) {
            if (!value.is_object()) continue;
            PhotoDelta photo;
            if (!readText(value, "fileName", &photo.fileName) || !readText(value, "capturedAt", &photo.capturedAt))
                return false;
            if (const auto size = value.find("fileSize"); size != value.end())
                if (!readInteger(*size, &photo.fileSize)) return false;
            const auto fields = value.find("fields");
            if (fields != value.end() && fields->is_object()) {
                for (auto& [name, entry] : fields->items()) {
                    Field f;
                    // An unknown field name is skipped before its entry is looked at, so {"flags":
                    // {"v": []}} passes while the same entry under "flag" refuses the file.
                    if (!fieldFromName(name, &f) || !entry.is_object()) continue;
                    FieldValue fv;
                    if (!readText(entry, "v", &fv.v) || !readText(entry, "t", &fv.t)) return false;
                    // The stamp is tested after both types, so an entry without a stamp is dropped
                    // but can still refuse the file through a "v" that is not a string.
                    if (!fv.t.empty()) photo.fields[f] = std::move(fv);
                }
            }
            // Stored under the name found in the file, without recomputing it from name, size and
            // date. A photo left with no fields is kept.
            read.photos[key] = std::move(photo);
        }
    }
    *out = std::move(read);
    return true;
}

// A random JSON text over the format's member names, duplicates included.
std::string randomText(std::mt19937& rng, int depth) {
    static const char* names[] = {"schema", "machineId", "updatedAt", "photos", "fileName", "fileSize", "capturedAt",
                                  "fields", "rating", "flag", "flags", "v", "t", "k", "a.jpg|1|"};
    // Cases 0 to 5 are scalars, 6 is an array, 7 and 8 fall to the object branch. Beyond depth 4
    // the draw is limited to scalars, which is what ends the recursion.
    switch (rng() % (depth > 4 ? 6 : 9)) {
        case 0: return "\"" + std::string(1, char('a' + rng() % 3)) + (rng() % 2 ? "" : "2025") + "\"";
        // The cast comes before the subtraction: the generator's type is unsigned, so 3 - 5 would
        // wrap to a huge number instead of giving -2.
        case 1: return std::to_string(int(rng() % 20) - 5);
        // One value exercises the cut-off fraction, the other a number too large for any integer
        // member.
        case 2: return rng() % 2 ? "2.75" : "-1e300";
        case 3: return rng() % 2 ? "true" : "false";
        case 4: return "null";
        case 5: return "\"\"";
        case 6: {
            std::string s = "[";
            for (int i = 0, n = int(rng() % 3); i < n; ++i) s += (i ? "," : "") + randomText(rng, depth + 1);
            return s + "]";
        }
        default: {
            std::string s = "{";
            // Names are drawn independently, so one object may repeat a name or hold members in
            // any order.
            for (int i = 0, n = int(rng() % 5); i < n; ++i)
                s += std::string(i ? "," : "") + "\"" + names[rng() % std::size(names)] + "\":" + randomText(rng, depth + 1);
            return s + "}";
        }
    }
}

TEST(SyncRecord, FieldNamesAndDefaults) {
    ASSERT_EQ(kAllFields().size(), 9u);
    const char* names[] = {"rating", "flag", "colorLabel", "title", "caption",
                           "creator", "copyright", "keywords", "developParams"};
    const char* defaults[] = {"0", "0", "", "", "", "", "", "[]", "{}"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Pins the numeric value of every field as well as its position in the list, since the
        // casts from int below depend on both.
        EXPECT_EQ(int(kAllFields()[std::size_t(i)]), i);
        EXPECT_EQ(fieldName(Field(i)), names[i]);
        EXPECT_EQ(fieldDefault(Field(i)), defaults[i]);
        Field f = Field::Rating;
        ASSERT_TRUE(fieldFromName(names[i], &f));
        EXPECT_EQ(int(f), i);
    }
    // One past the last field and one before the first: both give an empty name instead of reading
    // outside a table.
    EXPECT_EQ(fieldName(Field(9)), "");
    EXPECT_EQ(fieldName(Field(-1)), "");
    Field untouched = Field::Caption;
    // Matching is exact, so neither a capital letter nor an extra "s" is tolerated, and a failed
    // lookup must leave the output alone.
    EXPECT_FALSE(fieldFromName("Rating", &untouched));
    EXPECT_FALSE(fieldFromName("flags", &untouched));
    EXPECT_EQ(untouched, Field::Caption);
    // With a null output the function serves as a plain test of whether a name is known.
    EXPECT_TRUE(fieldFromName("keywords", nullptr));
}

TEST(SyncRecord, StableKeys) {
    EXPECT_EQ(stableKey("a.jpg", 0, ""), "a.jpg|0|");
    EXPECT_EQ(stableKey("a.jpg", -42, "2024-01-02T03:04:05"), "a.jpg|-42|2024-01-02T03:04:05");
    // The separator is not escaped inside the parts, so a key cannot be split back reliably: this
    // one contains four bars. Code should build keys and compare them whole.
    EXPECT_EQ(stableKey("a|b.jpg", 7, "x|y"), "a|b.jpg|7|x|y");
    PhotoDelta p;
    p.fileName = "c.nef";
    // Larger than 32 bits can hold, so a narrowed size would show in the key.
    p.fileSize = 123456789012;
    EXPECT_EQ(p.key(), "c.nef|123456789012|");
}

TEST(SyncRecord, MachineFileTextIsTheGoldenText) {
    const std::string text = twoPhotos().toJson();
    EXPECT_EQ(text, kGoldenTwoPhotos);
    EXPECT_EQ(text, twoPhotos().toJson());  // the same bytes every time
    EXPECT_NE(text.back(), '\n');
    MachineDelta empty;
    // An empty record still writes its four members, and the empty photo list stays on one line as
    // "{}".
    EXPECT_EQ(empty.toJson(), "{\n  \"machineId\": \"\",\n  \"photos\": {},\n  \"schema\": 1,\n  \"updatedAt\": \"\"\n}");
}

// The direct writer against the JSON library's dump of the same record, on
// texts with quotes, controls, non-ASCII and broken UTF-8.
TEST(SyncRecord, WriterMatchesTheJsonLibrary) {
    // The length is given for the text with a zero byte because a construction from the bare
    // literal would stop after "nul".
    const std::vector<std::string> texts = {
        "", "plain", "quote \" backslash \\ slash /", std::string("nul\0byte", 8), "\b\f\n\r\t\x01\x1f\x7f",
        "Été à Noël – ☃ 𝄞", "\xC3", "\xE0\x80\xAF", "\xED\xA0\x80", "ok\xFFok", "\xF4\x90\x80\x80", "\xF0\x9F\x98"};
    std::mt19937 rng(7);
    MachineDelta d;
    d.machineId = texts[5];
    d.updatedAt = texts[4];
    d.schema = -3;
    for (int i = 0; i < 60; ++i) {
        PhotoDelta p;
        p.fileName = texts[rng() % texts.size()];
        p.fileSize = std::int64_t(rng()) * (i % 2 ? -1 : 1);
        p.capturedAt = texts[rng() % texts.size()];
        for (const Field f : kAllFields())
            if (rng() % 3) p.fields[f] = {texts[rng() % texts.size()], rng() % 5 ? "2025-01-01T00:00:0" + std::to_string(i % 10) : ""};
        // The loop index is appended because name, size and date are drawn at random; two equal
        // draws would otherwise overwrite one another.
        d.photos[p.key() + std::to_string(i)] = p;
    }
    // The order of members here does not matter: the library's default object sorts its keys, and
    // the writer has to produce that sorted order by itself.
    json doc = {{"schema", d.schema}, {"machineId", d.machineId}, {"updatedAt", d.updatedAt}, {"photos", json::object()}};
    for (const auto& [key, p] : d.photos) {
        // Created explicitly as an object, so a photo with no stamped field gives {} and not null.
        json fields = json::object();
        for (const auto& [f, v] : p.fields)
            if (!v.t.empty()) fields[fieldName(f)] = {{"v", v.v}, {"t", v.t}};
        doc["photos"][key] = {{"fileName", p.fileName}, {"fileSize", p.fileSize}, {"capturedAt", p.capturedAt},
                              {"fields", fields}};
    }
    // Two spaces of indent, no escaping of non-ASCII text, and replacement of invalid UTF-8. With
    // the default handler the dump would throw on the broken texts.
    EXPECT_EQ(d.toJson(), doc.dump(2, ' ', false, json::error_handler_t::replace));
}

TEST(SyncRecord, ReadBackGivesTheSameRecordLessTheUnstampedEntries) {
    const MachineDelta written = twoPhotos();
    MachineDelta read;
    std::string error;
    ASSERT_TRUE(MachineDelta::fromJson(written.toJson(), &read, &error)) << error;
    MachineDelta expected = written;
    expected.photos["a.jpg|10|"].fields.erase(Field::Caption);
    EXPECT_TRUE(sameRecord(read, expected));
    // The negative check shows that sameRecord notices the lost caption, so the positive one above
    // is not an accident of a loose comparison.
    EXPECT_FALSE(sameRecord(read, written));
    // The texts agree although the records differ, since the unstamped caption was never written.
    EXPECT_EQ(read.toJson(), written.toJson());
}

// Each text breaks one rule, from plain syntax to a wrongly typed stamp deep in a field. All give
// the same message, so callers learn that the file is unreadable but not why.
TEST(SyncRecord, UnreadableTextsAreRefusedAndLeaveTheRecord) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty text", ""},
        {"syntax", "{\"schema\": 1,"},
        {"top-level array", "[]"},
        {"top-level string", "\"machine\""},
        {"top-level number", "12"},
        {"comment", "{/* no */}"},
        {"schema as string", R"({"schema": "1"})"},
        {"schema out of range", R"({"schema": 1e300})"},
        {"machineId as number", R"({"machineId": 5})"},
        {"updatedAt as object", R"({"updatedAt": {}})"},
        {"fileName as number", R"({"photos": {"k": {"fileName": 3}}})"},
        {"fileSize as string", R"({"photos": {"k": {"fileSize": "12"}}})"},
        {"fileSize too large", R"({"photos": {"k": {"fileSize": 18446744073709551615}}})"},
        {"capturedAt as array", R"({"photos": {"k": {"capturedAt": []}}})"},
        {"v as array", R"({"photos": {"k": {"fields": {"rating": {"v": [], "t": "x"}}}}})"},
        {"t as number", R"({"photos": {"k": {"fields": {"rating": {"v": "1", "t": 2}}}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a filled record, so a reader that clears or partly fills its output before
        // failing is caught by the comparison below.
        MachineDelta out = twoPhotos();
        std::string error;
        EXPECT_FALSE(MachineDelta::fromJson(c.text, &out, &error));
        EXPECT_EQ(error, "fichier de synchronisation illisible (JSON invalide)");
        EXPECT_TRUE(sameRecord(out, twoPhotos()));
        // Both outputs may be null; the text is still judged and refused.
        EXPECT_FALSE(MachineDelta::fromJson(c.text, nullptr, nullptr));
    }
}

TEST(SyncRecord, LenientReading) {
    MachineDelta out = twoPhotos();
    std::string error;
    // Every member is optional. The output held two photos before the call, so the checks below
    // also prove that a successful read replaces the old record and does not merge into it.
    ASSERT_TRUE(MachineDelta::fromJson("{}", &out, &error));
    EXPECT_EQ(out.schema, 1);
    EXPECT_EQ(out.machineId, "");
    EXPECT_EQ(out.updatedAt, "");
    EXPECT_TRUE(out.photos.empty());

    const std::string text = R"({"schema": 2.9, "machineId": "m", "photos": {
        "p1": {"fileName": "a.jpg", "fileSize": true, "fields": {
            "rating": {"v": "4", "t": ""}, "flags": {"v": "1", "t": "2025"}, "flag": {"v": "1", "t": "2025"},
            "title": "not an object", "caption": {"t": "2026"}}},
        "p2": {"fileName": "b.jpg", "fileSize": 12.7, "fields": []},
        "p3": {"fileName": "c.jpg"},
        "p4": 17,
        "p5": {"fileSize": false}}})";
    ASSERT_TRUE(MachineDelta::fromJson(text, &out, &error)) << error;
    // 2.9 is cut to 2, not rounded to 3. The same rule gives 12 for 12.7 further down, and true
    // counts as 1.
    EXPECT_EQ(out.schema, 2);
    // Five entries are given; "p4" is a number and is skipped without refusing the rest.
    ASSERT_EQ(out.photos.size(), 4u);
    const PhotoDelta& p1 = out.photos.at("p1");
    EXPECT_EQ(p1.fileSize, 1);
    // Of the five entries, rating goes for its empty stamp, "flags" for its unknown name and title
    // for not being an object. Flag stays, and caption stays with an empty value because its stamp
    // alone is enough.
    ASSERT_EQ(p1.fields.size(), 2u);
    EXPECT_EQ(p1.fields.at(Field::Flag).v, "1");
    EXPECT_EQ(p1.fields.at(Field::Caption).v, "");
    EXPECT_EQ(p1.fields.at(Field::Caption).t, "2026");
    EXPECT_EQ(out.photos.at("p2").fileSize, 12);
    EXPECT_TRUE(out.photos.at("p2").fields.empty());
    EXPECT_TRUE(out.photos.at("p3").fields.empty());
    EXPECT_EQ(out.photos.at("p5").fileSize, 0);
    // The array is passed over, and the four photos of the previous read must be gone.
    EXPECT_TRUE(MachineDelta::fromJson(R"({"photos": [1, 2]})", &out, &error));
    EXPECT_TRUE(out.photos.empty());
}

// The streaming reader reads as the whole document would, on texts of
// every shape, with members given twice.
TEST(SyncRecord, StreamingReaderAgreesWithTheDocument) {
    std::mt19937 rng(11);
    int read = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = randomText(rng, 0);
        // A bare random text seldom gets as far as photos and fields. Two thirds of the rounds are
        // therefore wrapped so that the random part starts at the photo list or at the field list
        // of one photo.
        if (i % 3 == 0) text = "{\"photos\":" + text + "}";
        if (i % 3 == 1) text = "{\"photos\":{\"p\":{\"fields\":" + text + "}}}";
        SCOPED_TRACE(text);
        MachineDelta expected, got;
        const bool ok = readByDocument(text, &expected);
        // Both readers must first agree on accepting or refusing; contents are compared only for
        // accepted texts, as the outputs of a refused one carry no result.
        ASSERT_EQ(MachineDelta::fromJson(text, &got, nullptr), ok);
        if (ok) {
            ++read;
            ASSERT_EQ(got.toJson(), expected.toJson());
        }
    }
    // Agreement on refusals alone would prove little, so a minimum number of texts must really
    // have been read.
    EXPECT_GT(read, 2000);
}

// Written texts of odd records read back as the whole document reads them
// (the writer's own form takes the direct path).
TEST(SyncRecord, WrittenTextsReadAsTheDocumentReadsThem) {
    const std::vector<std::string> texts = {
        "", "plain", "quote \" backslash \\ slash /", std::string("nul\0byte", 8), "\b\f\n\r\t\x01\x1f\x7f",
        "Été à Noël – ☃ 𝄞", "\xC3", "ok\xFFok", "{\"exposure\":0.5,\"notes\":\"a\\\"b\"}"};
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        MachineDelta d;
        d.machineId = texts[rng() % texts.size()];
        d.updatedAt = "2025-01-01T00:00:00";
        // Gives -1, 0 or 1, so negative, zero and default schema numbers all pass through the
        // writer's form.
        d.schema = int(rng() % 3) - 1;
        for (int i = 0; i < 10; ++i) {
            PhotoDelta p;
            p.fileName = texts[rng() % texts.size()];
            p.fileSize = std::int64_t(rng()) * (i % 2 ? -1 : 1);
            p.capturedAt = texts[rng() % texts.size()];
            for (const Field f : kAllFields())
                if (rng() % 2) p.fields[f] = {texts[rng() % texts.size()], "2025-01-01T00:00:0" + std::to_string(i)};
            d.photos[p.key() + std::to_string(i)] = p;
        }
        const std::string text = d.toJson();
        MachineDelta expected, got;
        // The reference is the document reading of the text, not the record itself: broken UTF-8
        // is replaced on writing, so a name such as "ok\xFFok" would not come back equal to the
        // original.
        ASSERT_TRUE(readByDocument(text, &expected));
        ASSERT_TRUE(MachineDelta::fromJson(text, &got, nullptr));
        EXPECT_TRUE(sameRecord(got, expected));
    }
}

// A text counts as compact when parsing it and dumping it again gives the same bytes. Valid JSON
// is not enough: unsorted or repeated members, a space, "1e2" (dumped as 100.0) or "1.50" (dumped
// as 1.5) all fail.
TEST(SyncRecord, CompactTextsAreTheLibrarysOwnDump) {
    struct Cas {
        const char* text;
        bool compact;
    } cas[] = {
        {R"({"a":1,"b":[1.5,"x\n",true,null,-2]})", true}, {R"({"b":1,"a":2})", false}, {R"({"a": 1})", false},
        {R"({"a":1,"a":2})", false}, {"1.0", true}, {"1e2", false}, {"1.50", false}, {"-0", false}, {"007", false},
        {R"("\/")", false}, {R"("\u0001")", true}, {R"("\u000a")", false}, {R"("\u0041")", false}, {"\"\x7f\"", true},
        {"\"\xC3\"", false}, {"{}", true}, {"[]", true}, {"", false}, {"{} ", false}, {"nul", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isCompactJsonText(c.text), c.compact);
        const json parsed = json::parse(c.text, nullptr, false, false);
        // The dump is checked for the accepted texts alone; some of the others do not parse and
        // have no meaningful dump.
        if (c.compact) EXPECT_EQ(parsed.dump(), c.text);
    }
    // Never true where the dump differs; always true on a dump.
    std::mt19937 rng(3);
    int compact = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string text = randomText(rng, 0);
        const json parsed = json::parse(text, nullptr, false, false);
        SCOPED_TRACE(text);
        if (isCompactJsonText(text)) {
            // Checked before the dump, so accepting a text that is not JSON fails here with a
            // clear cause.
            ASSERT_FALSE(parsed.is_discarded());
            ASSERT_EQ(parsed.dump(), text);
            ++compact;
        }
        // The other direction: whatever the random text looked like, the library's own dump of it
        // must be accepted. Without this a function that refused too much would pass.
        if (!parsed.is_discarded()) ASSERT_TRUE(isCompactJsonText(parsed.dump()));
    }
    // Makes sure the first branch ran often enough for its checks to mean something.
    EXPECT_GT(compact, 100);
}

TEST(SyncRecord, ConflictsText) {
    // No conflicts still gives a valid JSON document, an empty array and not an empty text.
    EXPECT_EQ(conflictsToJson({}), "[]");
    ConflictEntry a;
    a.photoKey = "a.jpg|1|";
    a.fileName = "a.jpg";
    a.field = Field::Copyright;
    a.resolution = ConflictEntry::LocalKept;
    a.keptValue = "© Moi";
    a.discardedValue = "x";
    a.remoteMachine = "ff";
    a.ts = "2025-01-01T00:00:00";
    a.resolvedAt = "2025-01-02T00:00:00";
    ConflictEntry b = a;
    // A value outside the nine fields. The entry must still be written, with an empty field name,
    // and must not disturb its neighbour.
    b.field = Field(12);
    b.resolution = ConflictEntry::RemoteWins;
    const std::string text = conflictsToJson({a, b});
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It fixes the two-space layout and the alphabetical order of the members.
    EXPECT_EQ(text.rfind("[\n  {\n    \"discardedValue\": \"x\",\n    \"field\": \"copyright\",\n", 0), 0u) << text;
    const json parsed = json::parse(text);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0]["field"], "copyright");
    EXPECT_EQ(parsed[0]["resolution"], "local-kept");
    EXPECT_EQ(parsed[0]["keptValue"], "© Moi");
    EXPECT_EQ(parsed[1]["field"], "");
    EXPECT_EQ(parsed[1]["resolution"], "remote-wins");
    // Counts the members written for one entry, so a member added or dropped in the text has to be
    // changed here as well.
    EXPECT_EQ(parsed[0].size(), 9u);
    EXPECT_NE(text.find("\"© Moi\""), std::string::npos);  // UTF-8, not escaped
    EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace vantorel::sync
