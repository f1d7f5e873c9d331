// GPX geotagging: time texts, the twelve real tracks (encodings, byte-order
// mark, times out of order, points without time), hostile documents,
// correlation at and beyond the ends, and whole runs writing real sidecars
// and a catalogue built in code.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "metadata/geotag.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "tests/metadata/catalogue_fixture.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::geo {
namespace {

using testmeta::TempDir;
using testmeta::testdata;
namespace fs = std::filesystem;

constexpr std::int64_t kNoonJune1 = 1717243200;  // 2024-06-01T12:00:00Z

TEST(Geotag, TimeTexts) {
    // Accepted texts reduce to UTC seconds. An offset is subtracted, so 14:00 at +02:00 and 09:30
    // at -02:30 both give 12:00, and a text without a zone counts as UTC. Fractions are dropped.
    // Second 60 is allowed and rolls over: 23:59:60 is 12 hours after noon. Blanks may surround
    // the text but not stand before the zone.
    struct Case {
        const char* text;
        // Empty means the text must be refused. Days are limited only to 31, zone hours to 23 and
        // zone minutes to 59; the zone's minutes may be left out, even after a colon, but a lone
        // digit is refused.
        std::optional<std::int64_t> epoch;
    } const cases[] = {
        {"2024-06-01T12:00:00Z", kNoonJune1},
        {"2024-06-01 12:00:00", kNoonJune1},
        {"2024-06-01t12:00:00.123", kNoonJune1},
        {"2024-06-01T14:00:00+02:00", kNoonJune1},
        {"2024-06-01T14:00:00+0200", kNoonJune1},
        {"2024-06-01T14:00:00+02", kNoonJune1},
        {"2024-06-01T14:00:00+02:", kNoonJune1},
        {"2024-06-01T09:30:00-02:30", kNoonJune1},
        {" \t2024-06-01T12:00:00.5z\t ", kNoonJune1},
        {"2024-06-01T23:59:60Z", kNoonJune1 + 12 * 3600},
        {"1970-01-01T00:00:00Z", 0},
        {"1901-12-13T20:45:52.2073437Z", -2147483648LL},
        {"2000-02-29T00:00:00Z", 951782400},
        {"2024-02-30T00:00:00Z", 1709251200},  // taken as 1 March, whatever the month
        {"2024-6-1T12:00:00Z", std::nullopt},
        {"2024-06-01T12:00Z", std::nullopt},
        {"2024-13-01T00:00:00", std::nullopt},
        {"2024-06-32T00:00:00", std::nullopt},
        {"2024-06-01T24:00:00", std::nullopt},
        {"2024-06-01T12:60:00", std::nullopt},
        {"2024-06-01T12:00:61", std::nullopt},
        {"2024-06-01T12:00:00 Z", std::nullopt},
        {"2024-06-01T12:00:00 +01:00", std::nullopt},
        {"2024-06-01T12:00:00ZZ", std::nullopt},
        {"2024-06-01T12:00:00+1", std::nullopt},
        {"2024-06-01T12:00:00+01:3", std::nullopt},
        {"2024-06-01T12:00:00+01:300", std::nullopt},
        {"2024-06-01T12:00:00+24:00", std::nullopt},
        {"9999-12-31T23:59:59+99:99", std::nullopt},
        {"2024-06-01T12:00:00-01:60", std::nullopt},
        {"2024-06-01X12:00:00", std::nullopt},
        {"2024/06/01T12:00:00", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(iso8601ToEpoch(c.text), c.epoch) << c.text;
}

TEST(Geotag, PointsOfEveryKindSortedByTime) {
    // Thirteen points, each bad one with a single defect, so that it falls under exactly one
    // counter: six are kept, four lack a usable position, two are out of range and one has no
    // readable time. The 1999 time inside extensions belongs to no point, and the prefixed point
    // must be recognised by its local name.
    const std::string gpx = R"(<?xml version="1.0"?>
<gpx xmlns="http://www.topografix.com/GPX/1/1" xmlns:x="urn:x">
 <wpt lat="3" lon="30"><time>2024-06-01T10:20:00Z</time><name>c</name></wpt>
 <rte><rtept lat="2" lon="20"><time>2024-06-01T10:10:00Z</time></rtept></rte>
 <trk><trkseg>
  <trkpt lat=" 1.5 " lon="10"><ele>abc</ele><time> 2024-06-01T10:00:00Z </time><extensions><time>1999-01-01T00:00:00Z</time></extensions></trkpt>
  <trkpt lat="9" lon="90"><ele>12</ele><time>not a time</time></trkpt>
  <trkpt lat="nan" lon="1"><time>2024-06-01T10:01:00Z</time></trkpt>
  <trkpt lat="1" lon="inf"><time>2024-06-01T10:01:00Z</time></trkpt>
  <trkpt lat="1" lon="-infinity"><time>2024-06-01T10:01:00Z</time></trkpt>
  <trkpt lat="4" lon="40"><ele>nan</ele><time>2024-06-01T10:10:00Z</time></trkpt>
  <trkpt lat="5"><time>2024-06-01T10:11:00Z</time></trkpt>
  <x:trkpt lat="6" lon="60"><x:ele>-7.5</x:ele><x:time>2024-06-01T10:30:00Z</x:time></x:trkpt>
  <trkpt lat="7" lon="70"><ele>inf</ele><time>2024-06-01T10:40:00Z</time></trkpt>
  <trkpt lat="90.5" lon="10"><time>2024-06-01T10:41:00Z</time></trkpt>
  <trkpt lat="1" lon="-1e300"><time>2024-06-01T10:42:00Z</time></trkpt>
 </trkseg></trk>
</gpx>)";
    std::string error;
    const auto track = parseGpx(gpx, &error);
    ASSERT_TRUE(track) << error;
    // The order is by time, not by place in the document. The two points at 10:10 keep their
    // document order, the route point at latitude 2 before the track point at latitude 4, so the
    // sort has to be stable.
    struct Expected {
        double lat;
        bool hasEle;
        double ele;
        const char* time;
    } const expected[] = {
        {1.5, false, 0, "2024-06-01T10:00:00Z"},  {2, false, 0, "2024-06-01T10:10:00Z"},
        {4, false, 0, "2024-06-01T10:10:00Z"},    {3, false, 0, "2024-06-01T10:20:00Z"},
        {6, true, -7.5, "2024-06-01T10:30:00Z"},  {7, false, 0, "2024-06-01T10:40:00Z"},
    };
    ASSERT_EQ(track->points.size(), std::size(expected));
    EXPECT_EQ(track->refus.sansPosition, 4);  // nan, inf, -infinity, no longitude
    EXPECT_EQ(track->refus.horsLimites, 2);
    EXPECT_EQ(track->refus.sansTemps, 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const GpxPoint& p = track->points[i];
        EXPECT_EQ(p.lat, expected[i].lat);
        EXPECT_EQ(p.hasEle, expected[i].hasEle);
        // An altitude that is missing, unreadable, nan or infinite costs the point only its
        // altitude: hasEle is false and ele stays 0.
        EXPECT_EQ(p.ele, expected[i].ele);
        // The text is kept without its surrounding blanks, and the next check ties it to the
        // numeric time.
        EXPECT_EQ(p.timeText, expected[i].time);
        EXPECT_EQ(p.time, *iso8601ToEpoch(expected[i].time));
        EXPECT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon));
    }

    // A well-formed document without points is a success with an empty track, not an error.
    // Correlation must then find nothing instead of reaching for a first or last point.
    const auto empty = parseGpx("<gpx><trk><trkseg/></trk></gpx>", &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->points.empty());
    EXPECT_FALSE(correlate(*empty, "2024-06-01T10:00:00Z", 0, 300));
}

// The document's own encoding decides: a Latin-1 declaration, a UTF-16
// byte-order mark.
TEST(Geotag, EncodingsOfTheFileAreHonoured) {
    // The byte 0xE9 is a letter in ISO-8859-1, but in UTF-8 it opens a three-byte sequence. The
    // blank after it cannot continue that sequence, which is why the relabelled copy below must
    // fail.
    const std::string points =
        "<wpt lat=\"46.5\" lon=\"6.6\"><name>Caf\xE9 du L\xE9man</name><time>2024-06-01T12:00:00Z</time></wpt>"
        "<wpt lat=\"46.6\" lon=\"6.7\"><time>2024-06-01T12:10:00Z</time></wpt></gpx>";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx>" + points;
    std::string utf16 = "\xFF\xFE";  // each Latin-1 byte as one UTF-16LE code unit
    for (char c : std::string("<?xml version=\"1.0\"?><gpx><wpt lat=\"46.5\" lon=\"6.6\"><name>Caf\xE9</name>"
                              "<time>2024-06-01T12:00:00Z</time></wpt></gpx>")) {
        // Latin-1 values equal the first 256 Unicode code points, so a zero high byte after each
        // low byte makes valid UTF-16LE. The XML declaration names no encoding here, which leaves
        // the byte-order mark to decide.
        utf16 += c;
        utf16 += '\0';
    }
    std::string error;
    const auto a = parseGpx(latin1, &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->points.size(), 2u);
    // The same bytes declared as UTF-8 are not a well-formed document.
    std::string mislabelled = latin1;
    // The length 10 is that of the name being replaced; the rest of the document stays byte for
    // byte the same.
    mislabelled.replace(mislabelled.find("ISO-8859-1"), 10, "UTF-8");
    EXPECT_FALSE(parseGpx(mislabelled, &error));
    const auto b = parseGpx(utf16, &error);
    ASSERT_TRUE(b) << error;
    ASSERT_EQ(b->points.size(), 1u);
    EXPECT_EQ(b->points[0].timeText, "2024-06-01T12:00:00Z");
}

// The twelve real tracks: points with a usable time, and the time span.
TEST(Geotag, RealTracks) {
    // The bounds are those after sorting, so a file with descending times still has its earliest
    // time first. Equal bounds over many points, as in the 184 at -2147483648, mean that every
    // point carries the same time.
    struct Case {
        const char* file;
        std::size_t points;
        std::int64_t first;
        std::int64_t last;
    } const cases[] = {
        {"exiftool_Geotag.gpx", 9, 1053796144, 1053796205},  // ISO-8859-1, times descending
        {"gpxpy_Mojstrovka.gpx", 184, -2147483648LL, -2147483648LL},
        {"gpxpy_around-visnjan-with-car.gpx", 104, 1608272150, 1608272664},
        {"gpxpy_cerknicko-jezero.gpx", 297, 1281018239, 1281025429},
        {"gpxpy_cerknicko-without-times.gpx", 5, 1281025372, 1281025429},
        {"gpxpy_gpx1.0_with_all_fields.gpx", 3, 1357041604, 1357092183},
        {"gpxpy_gpx1.1_with_all_fields.gpx", 3, 1357041604, 1357092183},
        {"gpxpy_korita-zbevnica.gpx", 513, 1286098590, 1286111971},
        {"gpxpy_route.gpx", 0, 0, 0},
        {"gpxpy_track-with-empty-segment.gpx", 9, 1373131586, 1373131662},
        {"gpxpy_track-with-less-sec-time.gpx", 2, 1449844993, 1449844993},
        {"gpxpy_unicode_with_bom.gpx", 1, 1464343727, 1464343727},  // UTF-8 byte-order mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = testdata(std::string("gpx/") + c.file);
        // GTEST_SKIP returns from the test body, so one missing track also ends the loop for those
        // after it.
        if (!fs::exists(path)) GTEST_SKIP() << "test material absent: " << path;
        std::string error;
        const auto track = parseGpxFile(path.string(), &error);
        ASSERT_TRUE(track) << error;
        ASSERT_EQ(track->points.size(), c.points);
        // The route file parses but has no timed point, and front() or back() on an empty vector
        // is undefined.
        if (c.points == 0) continue;
        EXPECT_EQ(track->points.front().time, c.first);
        EXPECT_EQ(track->points.back().time, c.last);
        EXPECT_TRUE(std::is_sorted(track->points.begin(), track->points.end(),
                                   [](const GpxPoint& a, const GpxPoint& b) { return a.time < b.time; }));
    }
}

TEST(Geotag, HostileDocumentsEndInAMessage) {
    // Each entity repeats the one before it ten times, so a11 would expand to 10 to the power 11
    // copies of a two-letter text, about 200 GB. The parser has to give up before building it.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a0 \"ha\">";
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs += "]><gpx><wpt lat=\"1\" lon=\"2\"><name>&a11;</name><time>2024-06-01T12:00:00Z</time></wpt></gpx>";

    // The depth alone must not be an error: the point at the bottom still has to be found, with
    // 100000 open elements above it. A reader that called itself for each level would risk
    // exhausting the stack.
    std::string nested = "<gpx>";
    for (int i = 0; i < 100000; ++i) nested += "<e>";
    nested += "<wpt lat=\"1\" lon=\"2\"><time>2024-06-01T12:00:00Z</time></wpt>";
    for (int i = 0; i < 100000; ++i) nested += "</e>";
    nested += "</gpx>";

    std::string valid = "<gpx><trk><trkseg>";
    for (int i = 0; i < 50; ++i)
        valid += "<trkpt lat=\"45." + std::to_string(i) + "\" lon=\"6\"><time>2024-06-01T10:" +
                 (i < 10 ? "0" : "") + std::to_string(i) + ":00Z</time></trkpt>";
    valid += "</trkseg></trk></gpx>";

    // In the nul case the explicit length of 12 counts 5 characters, the zero byte and 6 more;
    // without it the string would end at the zero and test only an unclosed element.
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    } const cases[] = {
        {"billion laughs", laughs, false},
        {"nested", nested, true},
        {"truncated", valid.substr(0, valid.size() / 2), false},
        {"not xml", "GPX? no.", false},
        {"empty", "", false},
        {"two roots", "<gpx/><gpx/>", false},
        {"nul", std::string("<gpx>\0</gpx>", 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const auto track = parseGpx(c.bytes, &error);
        // The bound turns a runaway expansion or a quadratic walk into a failure, also for the
        // nested document that does parse.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(track.has_value(), c.parses);
        if (!c.parses) {
            EXPECT_EQ(error.rfind("GPX illisible : ", 0), 0u) << error;
            // The prefix alone is not enough; a cause has to follow it.
            EXPECT_GT(error.size(), std::string("GPX illisible : ").size());
        }
    }
    std::string error;
    const auto whole = parseGpx(nested, &error);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->points.size(), 1u);
}

// Each class of bad point is left out and counted; nothing left on the track
// can send a placed position off the globe.
TEST(Geotag, HostileTrackPointsAreLeftOutWithTheirReason) {
    const fs::path path = testdata("hostile/gpx_bad_times.gpx");
    if (!fs::exists(path)) GTEST_SKIP() << "test material absent: " << path;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const auto track = parseGpxFile(path.string(), &error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(track) << error;
    EXPECT_GT(track->refus.sansPosition, 0);
    EXPECT_GT(track->refus.horsLimites, 0);
    EXPECT_GT(track->refus.sansTemps, 0);
    for (const GpxPoint& p : track->points) {
        // An assertion that stops at the first bad point, so a large broken track does not flood
        // the output.
        ASSERT_TRUE(std::abs(p.lat) <= 90 && std::abs(p.lon) <= 180) << p.lat << " " << p.lon;
    }
    // Every 97th point is enough to sample the track without a correlation for each one. Writing i
    // + 1 on the left avoids size() - 1, which would wrap to a huge number on an empty track.
    for (std::size_t i = 0; i + 1 < track->points.size(); i += 97) {
        const auto m = correlate(*track, track->points[i].timeText, 0, 300);
        if (!m) continue;
        EXPECT_TRUE(std::abs(m->position.latitude) <= 90 && std::abs(m->position.longitude) <= 180);
    }
}

TEST(Geotag, TrackFilesThatCannotBeRead) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(parseGpxFile(dir.file("absent.gpx"), &error));
    EXPECT_EQ(error, "GPX introuvable ou illisible : " + dir.file("absent.gpx"));
    EXPECT_FALSE(parseGpxFile(dir.path().string(), &error));  // a folder
    EXPECT_FALSE(parseGpxFile("", &error));

    // A FIFO would block a reader: refused without being opened for long.
    const std::string fifo = dir.file("track.gpx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // keeps open() from blocking
    EXPECT_FALSE(parseGpxFile(fifo, &error));
    // The message is the same as for an absent file, so a caller sees one kind of failure for
    // whatever is not a readable regular file.
    EXPECT_EQ(error, "GPX introuvable ou illisible : " + fifo);
    if (writer >= 0) ::close(writer);

    // Nor does one that nobody writes to hang the reader.
    const std::string seule = dir.file("lonely.gpx");
    ASSERT_EQ(::mkfifo(seule.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so the call runs on its own thread
    // where the test can time it. The message goes into a local string and comes back with the
    // result, which keeps the two threads from sharing error.
    auto lecture = std::async(std::launch::async, [&] {
        std::string e;
        return std::make_pair(parseGpxFile(seule, &e).has_value(), e);
    });
    // A future from std::async waits for its task when destroyed. If the reader is stuck, the FIFO
    // must first get a writer so that its open returns; otherwise the test would hang here instead
    // of failing.
    if (lecture.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        const int debloque = ::open(seule.c_str(), O_WRONLY);  // lets the stuck open return
        lecture.wait();
        ::close(debloque);
        FAIL() << "reading a FIFO without a writer blocked";
    }
    const auto [lue, message] = lecture.get();
    EXPECT_FALSE(lue);
    EXPECT_EQ(message, "GPX introuvable ou illisible : " + seule);

    // 2 GB of text (sparse: nothing is really allocated) are refused unread.
    const std::string huge = dir.file("huge.gpx");
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // This sets the size without writing any data. The cast comes before the shift because 2
    // shifted by 30 is 2147483648, one more than a 32-bit int can hold.
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
    ::close(fd);
    EXPECT_FALSE(parseGpxFile(huge, &error));
    EXPECT_EQ(error, "GPX trop volumineux : " + huge);

    // A truncated real track gives nothing, not the points before the cut.
    const fs::path real = testdata("gpx/gpxpy_korita-zbevnica.gpx");
    if (!fs::exists(real)) GTEST_SKIP() << "test material absent: " << real;
    const std::string bytes = testmeta::readBytes(real);
    // Two thirds of the file end inside the document, leaving elements unclosed, so it is no
    // longer well-formed although many complete points precede the cut.
    testmeta::writeBytes(dir.path() / "cut.gpx", bytes.substr(0, bytes.size() * 2 / 3));
    EXPECT_FALSE(parseGpxFile(dir.file("cut.gpx"), &error));
    EXPECT_EQ(error.rfind("GPX illisible : ", 0), 0u) << error;
}

// Builds a track whose latitudes are 10, 20, 30 and so on, so a correlated latitude tells which
// points it came from: 25 lies halfway between the second and the third. The points are not sorted
// here, so callers must pass them in time order, and every time must parse because the result is
// dereferenced unchecked.
GpxTrack trackOf(std::vector<std::pair<const char*, std::optional<double>>> points) {
    GpxTrack t;
    double lat = 10;
    for (const auto& [time, ele] : points) {
        GpxPoint p;
        p.lat = lat;
        // The longitude mirrors the latitude, so a swap of the two shows up as a wrong sign.
        p.lon = -lat;
        lat += 10;
        p.hasEle = ele.has_value();
        p.ele = ele.value_or(0);
        p.timeText = time;
        p.time = *iso8601ToEpoch(time);
        t.points.push_back(p);
    }
    return t;
}

TEST(Geotag, CorrelationInsideAndAroundTheTrack) {
    const GpxTrack t = trackOf({{"2024-06-01T10:00:00Z", 100.0},
                                {"2024-06-01T10:10:00Z", 200.0},
                                {"2024-06-01T10:20:00Z", std::nullopt},
                                {"2024-06-01T10:20:00Z", std::nullopt},
                                {"2024-06-03T10:20:00Z", 50.0}});
    // The 300 second limit applies only outside the track. Between two points the position is
    // interpolated however far apart they are: 2 June 10:20 is 86400 of the 172800 seconds between
    // latitudes 40 and 50, hence 45. Altitude needs both neighbours, so 100 and 200 give 150 but
    // 200 and none give none.
    struct Case {
        const char* capture;
        int offset;
        std::optional<double> lat;
        std::optional<double> altitude;
    } const cases[] = {
        {"2024-06-01T10:05:00Z", 0, 15, 150},              // midpoint, altitude of both
        {"2024-06-01T11:05:00", -3600, 15, 150},           // a camera one hour ahead
        {"2024-06-01T10:15:00Z", 0, 25, std::nullopt},     // one neighbour without altitude
        {"2024-06-01T10:00:00Z", 0, 10, 100},              // the first point
        {"2024-06-01T09:55:00Z", 0, 10, 100},              // 300 s before: the first point
        {"2024-06-01T09:54:59Z", 0, std::nullopt, std::nullopt},
        {"2024-06-01T10:20:00Z", 0, 40, std::nullopt},     // equal times: the last of them
        {"2024-06-02T10:20:00Z", 0, 45, std::nullopt},     // a day between points: still interpolated
        {"2024-06-03T10:25:00Z", 0, 50, 50},               // 300 s after the end
        {"2024-06-03T10:25:01Z", 0, std::nullopt, std::nullopt},
        {"", 0, std::nullopt, std::nullopt},
        {"2024-06-01T10:05:00 +01:00", 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        const auto m = correlate(t, c.capture, c.offset, 300);
        ASSERT_EQ(m.has_value(), c.lat.has_value());
        if (!m) continue;
        EXPECT_DOUBLE_EQ(m->position.latitude, *c.lat);
        EXPECT_DOUBLE_EQ(m->position.longitude, -*c.lat);
        // Compares the optionals themselves, so an altitude made up where none is expected fails
        // as well as a wrong one.
        EXPECT_EQ(m->position.altitude, c.altitude);
        // The matched time is the corrected one: 11:05:00 with an offset of -3600 must be reported
        // as 10:05:00.
        EXPECT_EQ(m->time, *iso8601ToEpoch(c.capture) + c.offset);
    }
}

PhotoRecord photoAt(std::int64_t id, const std::string& path, const std::string& capture) {
    PhotoRecord p;
    p.id = id;
    p.file_path = path;
    p.captured_at = capture;
    return p;
}

// A run over a real track with writing off, then on: the real Lightroom
// sidecar receives the position and keeps the rest, the catalogue stores it;
// a photo whose sidecar cannot be written is left out of the catalogue.
TEST(Geotag, RunWritesSidecarsAndTheCatalogue) {
    TempDir dir;
    const fs::path gpx = testdata("gpx/gpxpy_around-visnjan-with-car.gpx");
    const std::string sidecar = testmeta::copyOf(dir, "sidecars/IMG_5910.xmp");
    if (!fs::exists(gpx) || sidecar.empty()) GTEST_SKIP() << "test material absent: " << testdata("gpx");
    std::string error;
    const auto track = parseGpxFile(gpx.string(), &error);
    ASSERT_TRUE(track) << error;

    auto cat = testmeta::nouveauCatalogue(dir);
    ASSERT_TRUE(cat);
    testmeta::writeBytes(dir.path() / "IMG_5910.jpg", "jpeg");
    const auto tagged = testmeta::ajouterPhoto(*cat, dir.file("IMG_5910.jpg"));
    const auto later = testmeta::ajouterPhoto(*cat, dir.file("later.jpg"));
    const auto timeless = testmeta::ajouterPhoto(*cat, dir.file("timeless.jpg"));
    // The folder no-folder is never created, so the sidecar has nowhere to go. This photo matches
    // the track and then fails on writing.
    const auto lost = testmeta::ajouterPhoto(*cat, dir.file("no-folder/lost.jpg"));
    // With -3600 the first photo falls at 06:20:00 UTC, inside the track's span of 06:15:50 to
    // 06:24:24, and so do the two taken at 07:16. The one at 09:00 becomes 08:00, far beyond the
    // 300 seconds allowed after the end.
    const std::vector<PhotoRecord> photos = {
        photoAt(tagged, dir.file("IMG_5910.jpg"), "2020-12-18T07:20:00"),  // camera on local time (UTC+1)
        photoAt(later, dir.file("later.jpg"), "2020-12-18T09:00:00"),
        photoAt(timeless, dir.file("timeless.jpg"), ""),
        photoAt(lost, dir.file("no-folder/lost.jpg"), "2020-12-18T07:16:00"),
        photoAt(-1, dir.file("outside.jpg"), "2020-12-18T07:16:00"),
    };
    const std::string before = testmeta::readBytes(sidecar);

    // With writing off, three photos count as tagged, including the one whose sidecar could not be
    // written, because the failure only shows on an actual write. No catalogue is needed, so null
    // is passed.
    const GeotagReport dry = applyTrackToPhotos(photos, *track, -3600, 300, false, nullptr);
    EXPECT_EQ(dry.tagged, 3);
    EXPECT_EQ(dry.unmatched, 1);
    EXPECT_EQ(dry.withoutTime, 1);
    EXPECT_EQ(dry.writeFailures, 0);
    ASSERT_EQ(dry.entries.size(), photos.size());
    EXPECT_EQ(testmeta::readBytes(sidecar), before);
    EXPECT_FALSE(fs::exists(dir.path() / "outside.xmp"));
    EXPECT_EQ(cat->positionCount(), 0);

    // The same input with writing on moves one photo from tagged to write failures. The photo with
    // id -1 still counts as tagged, since its sidecar does not depend on the catalogue.
    const GeotagReport run = applyTrackToPhotos(photos, *track, -3600, 300, true, cat.get());
    EXPECT_EQ(run.tagged, 2);
    EXPECT_EQ(run.unmatched, 1);
    EXPECT_EQ(run.withoutTime, 1);
    EXPECT_EQ(run.writeFailures, 1);
    const int statuses[] = {GeotagEntry::Tagged, GeotagEntry::NoMatch, GeotagEntry::NoCaptureTime,
                            GeotagEntry::WriteFailed, GeotagEntry::Tagged};
    // Entries follow the order of the photos, one for each, whatever the outcome, and even an
    // unmatched one names its sidecar path.
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.entries[i].status, statuses[i]);
        EXPECT_EQ(run.entries[i].photoId, photos[i].id);
        EXPECT_EQ(run.entries[i].path, photos[i].file_path);
        EXPECT_EQ(run.entries[i].sidecarPath, metadata::sidecarPathFor(photos[i].file_path));
        // A failed write keeps the position that was found, so the report can still show where the
        // photo would have been placed.
        EXPECT_EQ(run.entries[i].position.has_value(), statuses[i] == GeotagEntry::Tagged ||
                                                            statuses[i] == GeotagEntry::WriteFailed);
    }
    EXPECT_FALSE(run.entries[3].error.empty());

    const auto written = readGpsFromSidecar(sidecar, &error);
    ASSERT_TRUE(written) << error;
    const GpsCoord& placed = *run.entries[0].position;
    // The sidecar holds degrees and decimal minutes as text, so some rounding is expected. A
    // millionth of a degree of latitude is about 11 centimetres.
    EXPECT_NEAR(written->latitude, placed.latitude, 1e-6);
    EXPECT_NEAR(written->longitude, placed.longitude, 1e-6);
    ASSERT_TRUE(written->altitude && placed.altitude);
    EXPECT_NEAR(*written->altitude, *placed.altitude, 1e-3);
    const auto kept = metadata::readSidecar(sidecar, &error);
    ASSERT_TRUE(kept);
    // Rating and title were in the sidecar before the run, so finding them again shows that the
    // write merged into the file and did not replace it.
    EXPECT_EQ(kept->rating, 3);
    EXPECT_EQ(kept->title, "Squirrel at berkely");

    const auto stored = cat->photoPosition(tagged);
    ASSERT_TRUE(stored);
    // The catalogue stores the number itself, so it must agree with the report without the
    // tolerance the sidecar's text needs.
    EXPECT_DOUBLE_EQ(stored->lat, placed.latitude);
    EXPECT_EQ(stored->source, "gpx");
    EXPECT_FALSE(cat->photoPosition(lost));
    EXPECT_EQ(cat->positionCount(), 1);  // the photo with id -1 is never stored

    // The position leaves the sidecar again.
    EXPECT_TRUE(stripGps(sidecar, &error)) << error;
    // A sidecar without a position reads as empty, the same result as a failed read, so the rating
    // below is what proves the file is still intact and readable.
    EXPECT_FALSE(readGpsFromSidecar(sidecar, &error));
    EXPECT_EQ(metadata::readSidecar(sidecar, &error)->rating, 3);
}

TEST(Geotag, AStoppedDeviceClockMatchesNothing) {
    const fs::path gpx = testdata("gpx/gpxpy_Mojstrovka.gpx");
    if (!fs::exists(gpx)) GTEST_SKIP() << "test material absent: " << gpx;
    std::string error;
    const auto track = parseGpxFile(gpx.string(), &error);
    ASSERT_TRUE(track) << error;
    // The points all share the time -2147483648, which is 1901-12-13T20:45:52 UTC. A 2010 capture
    // is far more than 300 seconds away, and the nearest point must not be used regardless. The
    // second check shows that the points are usable and that only the time kept them from
    // matching.
    EXPECT_FALSE(correlate(*track, "2010-12-14T10:00:00Z", 0, 300));
    EXPECT_TRUE(correlate(*track, "1901-12-13T20:45:52Z", 0, 300));
}

TEST(Geotag, PositionsInXmpTexts) {
    const std::string head =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    const std::string tail = "</rdf:RDF></x:xmpmeta>";
    // Coordinates are degrees with optional minutes and seconds, and S or W makes them negative:
    // 48,51.396N is 48 + 51.396/60 = 48.8566, and 100,15,36E is 100 + 15/60 + 36/3600 = 100.26.
    // Altitudes are rationals, so 35/2 is 17.5, and a reference of 1 puts 120/1 at -120.
    struct Case {
        const char* name;
        std::string body;
        // Empty when no position may be given. A bad or missing coordinate voids the whole
        // position, while a bad altitude is merely left out. The namespace address decides and not
        // the prefix: e bound to the EXIF address counts, exif bound to another one does not. The
        // 400 nines overflow a double to infinity and must be refused.
        std::optional<GpsCoord> expected;
    } const cases[] = {
        {"attributes, below sea level",
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"48,51.396N\" "
         "exif:GPSLongitude=\"2,21.132W\" exif:GPSAltitude=\"120/1\" exif:GPSAltitudeRef=\"1\"/>",
         GpsCoord{48.8566, -2.3522, -120.0}},
        {"elements, the later one wins",
         "<rdf:Description xmlns:e=\"http://ns.adobe.com/exif/1.0/\" e:GPSLatitude=\"10N\">"
         "<e:GPSLatitude> 12,30S </e:GPSLatitude><e:GPSLongitude>100,15,36E</e:GPSLongitude>"
         "<e:GPSAltitude>35/2</e:GPSAltitude></rdf:Description>",
         GpsCoord{-12.5, 100.26, 17.5}},
        {"altitude unreadable", 
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"1N\" "
         "exif:GPSLongitude=\"2E\" exif:GPSAltitude=\"-5\"/>",
         GpsCoord{1, 2, std::nullopt}},
        {"another namespace",
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/aux/\" exif:GPSLatitude=\"1N\" "
         "exif:GPSLongitude=\"2E\"/>",
         std::nullopt},
        {"no longitude",
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"1N\"/>", std::nullopt},
        {"unreadable latitude",
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"north\" "
         "exif:GPSLongitude=\"2E\"/>",
         std::nullopt},
        {"infinite latitude",
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"" + std::string(400, '9') +
             "\" exif:GPSLongitude=\"2E\"/>",
         std::nullopt},
        {"not well-formed",
         "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"1N\" "
         "exif:GPSLongitude=\"2E\">",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The head and tail supply the enclosing elements, so each case holds only its
        // description. The case that leaves it open then clashes with the closing tags in the
        // tail.
        const auto got = parseGpsFromXmpText(head + c.body + tail);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_NEAR(got->latitude, c.expected->latitude, 1e-6);
        EXPECT_NEAR(got->longitude, c.expected->longitude, 1e-6);
        EXPECT_EQ(got->altitude.has_value(), c.expected->altitude.has_value());
        if (got->altitude) EXPECT_DOUBLE_EQ(*got->altitude, *c.expected->altitude);
    }

    // What the sidecar writer stores reads back the same through the text.
    TempDir dir;
    const std::string sidecar = testmeta::copyOf(dir, "sidecars/IMG_5910.xmp");
    ARL_META_REQUIRE(sidecar, "sidecars/IMG_5910.xmp");
    // The sidecar starts without a position, so the one read further down can only come from the
    // write that follows.
    EXPECT_FALSE(parseGpsFromXmpText(testmeta::readBytes(sidecar)));
    std::string error;
    ASSERT_TRUE(writeGpsToSidecar(sidecar, GpsCoord{37.871094, -122.256781, -3.25}, &error)) << error;
    const auto fromText = parseGpsFromXmpText(testmeta::readBytes(sidecar));
    const auto fromBackend = readGpsFromSidecar(sidecar, &error);
    ASSERT_TRUE(fromText && fromBackend);
    // The two readers are compared with each other and not with the numbers passed in, because the
    // stored text may have rounded those. From the same text both must arrive at the same value.
    EXPECT_DOUBLE_EQ(fromText->latitude, fromBackend->latitude);
    EXPECT_DOUBLE_EQ(fromText->longitude, fromBackend->longitude);
    EXPECT_EQ(fromText->altitude, fromBackend->altitude);
    EXPECT_EQ(toXmpGpsCoordinate(-122.256781, false), metadata::formatXmpGpsCoordinate(-122.256781, false));
    // 52.26564 divided by 60 is 0.871094, so this is the latitude written above, 37.871094. The
    // functions of both namespaces must agree, or a position would change with the path it is read
    // through.
    EXPECT_EQ(parseXmpGpsCoordinate("37,52.26564N"), metadata::parseXmpGpsCoordinate("37,52.26564N"));
    EXPECT_EQ(gpsSupportAvailable(), metadata::metadataBackend()->available());
}

}  // namespace
}  // namespace vantorel::geo
