/*
 * Checks how window layouts are kept under names in QSettings and turned to and from a binary
 * blob. A name is sanitised before it becomes the last part of a settings key, and save, load,
 * exists and remove all go through that step. Layouts travel as a map written with QDataStream; a
 * blob that cannot be read whole gives the default layout, while a name that was not stored gives
 * no layout. The tests share settings through QSettings objects built without arguments.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "ui/shell/commands/workspace_manager.h"

#include <QDataStream>
#include <QSize>

#include <functional>

using vantorel::WorkspaceLayout;
using vantorel::WorkspaceManager;

namespace {

// Compares field by field, so that a failure names the field that differs.
void attendreDisposition(const WorkspaceLayout& a, const WorkspaceLayout& b) {
    EXPECT_EQ(a.sidebar, b.sidebar);
    EXPECT_EQ(a.infos, b.infos);
    EXPECT_EQ(a.fullscreen, b.fullscreen);
    EXPECT_EQ(a.density, b.density);
    EXPECT_EQ(a.thumb, b.thumb);
    EXPECT_EQ(a.sizes, b.sizes);
    EXPECT_EQ(a.geometry, b.geometry);
}

WorkspaceLayout dispositionComplete() {
    WorkspaceLayout l;
    l.sidebar = false;
    l.infos = true;
    l.fullscreen = true;
    l.density = QStringLiteral("compact");
    l.thumb = 212;
    l.sizes = {240, 1180, 0, -1};
    // The length is given because the bytes contain zeros: without it the array would stop at the
    // first one, after four bytes.
    l.geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);
    return l;
}

} // namespace

class WorkspaceManagerTest : public arl_commandes::CommandesTest {};

TEST_F(WorkspaceManagerTest, NamesAreSanitisedIntoOneSettingsKey) {
    const struct {
        const char* nom;
        const char* propre;
    } cas[] = {
        {"  Retouche  ", "Retouche"}, {"a/b", "a-b"}, {"Photo/Vidéo", "Photo-Vidéo"},
        {"a\\b", "a-b"},  // a settings key separator too
        {" /x\\ ", "-x-"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(WorkspaceManager::sanitizeName(QString::fromUtf8(c.nom)), QString::fromUtf8(c.propre));
    }
    WorkspaceManager m(QStringLiteral("espaces-travail"));
    EXPECT_EQ(m.key("Retouche"), "espaces-travail/Retouche");

    m.save(QString::fromUtf8("Photo/Vidéo"), dispositionComplete());
    m.save(QStringLiteral("a\\b"), WorkspaceLayout{});
    EXPECT_EQ(m.names(), (QStringList{"a-b", QString::fromUtf8("Photo-Vidéo")}));
    // Lookups sanitise as well, so the padded name and the spelling with a slash both reach the
    // same entry.
    EXPECT_TRUE(m.exists(QString::fromUtf8(" Photo-Vidéo ")));
    ASSERT_TRUE(m.load(QString::fromUtf8("Photo-Vidéo")).has_value());
    attendreDisposition(*m.load(QString::fromUtf8("Photo/Vidéo")), dispositionComplete());
    EXPECT_TRUE(m.load(QStringLiteral("a\\b")).has_value());
    m.remove(QString::fromUtf8("Photo-Vidéo"));
    EXPECT_FALSE(m.exists(QString::fromUtf8("Photo/Vidéo")));
    // An absent name gives an empty optional, not a default layout, so callers can tell the two
    // apart.
    EXPECT_FALSE(m.load(QStringLiteral("absent")).has_value());
}

TEST_F(WorkspaceManagerTest, NamesAreListedCaseBlindAndSavesReplace) {
    WorkspaceManager m(QStringLiteral("espaces-travail"));
    for (const char* nom : {"gamma", "Beta", "alpha"}) m.save(QString::fromLatin1(nom), WorkspaceLayout{});
    WorkspaceLayout derniere;
    derniere.thumb = 96;
    m.save(QStringLiteral("Beta"), derniere);
    // Plain character order would put Beta before alpha, since capitals sort first. Saving Beta
    // twice leaves one entry, the later one.
    EXPECT_EQ(m.names(), (QStringList{"alpha", "Beta", "gamma"}));
    EXPECT_EQ(m.load(QStringLiteral("Beta"))->thumb, 96);

    QSettings().setValue("autre/cle", 1);
    // This group merely begins with the same letters. Clearing must stop at the group's separator
    // or it would take this key too.
    QSettings().setValue("espaces-travailX/cle", 2);
    m.clear();
    EXPECT_TRUE(m.names().isEmpty());
    EXPECT_TRUE(QSettings().contains("autre/cle"));
    EXPECT_TRUE(QSettings().contains("espaces-travailX/cle"));
    // Existence depends on the key alone: the value stored here is a plain number, not a layout.
    EXPECT_TRUE(WorkspaceManager(QStringLiteral("autre")).exists(QStringLiteral("cle")));
}

TEST_F(WorkspaceManagerTest, LayoutsRoundTripThroughTheStoredBlob) {
    const WorkspaceLayout defaut;
    const QByteArray blob = WorkspaceManager::serialize(defaut);
    // Pins the stored form of the defaults: another key, value type, default or stream version can
    // change the size, and blobs already saved would be affected.
    EXPECT_EQ(blob.size(), 194);
    // A map of seven entries, keys in ascending order, in Qt 6.0 stream form.
    EXPECT_EQ(blob.left(4), QByteArray("\x00\x00\x00\x07", 4));
    // Strings are streamed as UTF-16 with the high byte first, hence a zero before each letter.
    // These are the beginnings of density and thumb.
    EXPECT_TRUE(blob.indexOf(QByteArray("\0d\0e\0n", 6)) < blob.indexOf(QByteArray("\0t\0h", 4)));
    attendreDisposition(WorkspaceManager::deserialize(blob), defaut);

    const WorkspaceLayout complete = dispositionComplete();
    attendreDisposition(WorkspaceManager::deserialize(WorkspaceManager::serialize(complete)), complete);
    WorkspaceManager m(QStringLiteral("espaces-travail"));
    m.save(QStringLiteral("Complet"), complete);
    attendreDisposition(*m.load(QStringLiteral("Complet")), complete);

    // Empty, truncated or foreign blobs read as the defaults.
    const QByteArray plein = WorkspaceManager::serialize(complete);
    // The cut blobs still begin with readable entries, yet no field of theirs may survive: the
    // result is the full default layout. The last one announces 0x7fffffff entries and holds eight
    // more bytes.
    for (const QByteArray& illisible : {QByteArray(), plein.left(plein.size() - 3), plein.left(40),
                                        QByteArray("\x7f\xff\xff\xff garbage", 12)}) {
        SCOPED_TRACE(illisible.size());
        attendreDisposition(WorkspaceManager::deserialize(illisible), defaut);
    }
    // The key exists with an empty value, so load returns a layout, made of defaults.
    QSettings().setValue("espaces-travail/Vide", QByteArray());
    attendreDisposition(*m.load(QStringLiteral("Vide")), defaut);
}

// A corrupt blob that announces a huge list, or nests lists deeply, reads as
// the defaults without asking for the memory or the stack it announces.
TEST_F(WorkspaceManagerTest, HostileBlobsReadAsDefaults) {
    // Writes a map of two entries by hand. infos is valid and true and comes first, so finding it
    // false later shows that the whole blob was dropped, not just its bad entry. The caller writes
    // the value of sizes: a type number, a null flag, then the data.
    const auto blobDisposition = [](const std::function<void(QDataStream&)>& valeur) {
        QByteArray blob;
        QDataStream flux(&blob, QIODevice::WriteOnly);
        flux.setVersion(QDataStream::Qt_6_0);
        flux << quint32(2) << QStringLiteral("infos") << quint32(QMetaType::Bool) << qint8(0) << true
             << QStringLiteral("sizes");
        valeur(flux);
        return blob;
    };
    const QByteArray enorme = blobDisposition([](QDataStream& f) {
        // Announces 4294967295 elements and supplies a single one.
        f << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0xffffffffu) << quint32(QMetaType::Int) << qint8(0)
          << qint32(1);
    });
    const QByteArray profond = blobDisposition([](QDataStream& f) {
        // Each level takes 4 + 1 + 4 = 9 bytes, so 1.8 MB describe 200000 lists one inside the
        // other; a reader that recursed for each would exhaust the stack.
        for (int i = 0; i < 200000; ++i) f << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        f << quint32(QMetaType::Int) << qint8(0) << qint32(1);
    });
    // A well-formed value, but of a type a layout does not use, which also makes the blob
    // unreadable.
    const QByteArray etranger = blobDisposition([](QDataStream& f) { f << QVariant(QSize(3, 4)); });
    // The counterpart: same hand-written frame with a plain list. It shows that the others fail
    // for their value and not for the frame.
    const QByteArray lisible = blobDisposition([](QDataStream& f) { f << QVariant(QVariantList{7, QStringLiteral("8")}); });
    for (const QByteArray& b : {enorme, profond, etranger}) {
        const WorkspaceLayout l = WorkspaceManager::deserialize(b);
        EXPECT_FALSE(l.infos);
        EXPECT_TRUE(l.sizes.isEmpty());
    }
    const WorkspaceLayout l = WorkspaceManager::deserialize(lisible);
    EXPECT_TRUE(l.infos);
    EXPECT_EQ(l.sizes, (QList<int>{7, 8}));
}

// Values are converted, not required to have the exact type: text becomes a number, 20.7 is
// rounded to 21 and 1 counts as true. Keys left out keep their defaults.
TEST_F(WorkspaceManagerTest, MapsReadMissingKeysAsDefaults) {
    const WorkspaceLayout l = WorkspaceManager::fromMap(
        {{"thumb", QStringLiteral("128")}, {"sizes", QVariantList{QStringLiteral("10"), 20.7}}, {"infos", 1}});
    EXPECT_TRUE(l.sidebar);
    EXPECT_TRUE(l.infos);
    EXPECT_EQ(l.density, "normale");
    EXPECT_EQ(l.thumb, 128);
    EXPECT_EQ(l.sizes, (QList<int>{10, 21}));
    // A QVariantMap keeps its keys sorted, which fixes the order of the entries in the blob.
    EXPECT_EQ(WorkspaceManager::toMap(dispositionComplete()).keys(),
              (QStringList{"density", "fullscreen", "geometry", "infos", "sidebar", "sizes", "thumb"}));
}
