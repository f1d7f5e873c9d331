/*
 * Checks how a plug-in manifest is read, from JSON objects and from files. Most cases start from
 * one valid object and change a single field, so the error they expect has one cause. A failed
 * read must give a message and otherwise empty fields. The file cases add what can go wrong before
 * the fields are looked at: bad syntax, a wrong root, or something that cannot be read as a file.
 */
#include "plugin/manifest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace vantorel::plugin;

namespace {

// A manifest with every field the tests compare, valid as it stands. Changing a value here changes
// what the other tests expect.
QJsonObject base() {
    return QJsonDocument::fromJson(R"({"nom":"Copie","version":"1.2","entree":"bin/run","apiVersion":1,
        "permissions":["reseau"],"pointsExtension":["export-post"],"description":"d","auteur":"a","licence":"MIT"})")
        .object();
}

// Returns the valid manifest with one field replaced, or removed when the value is Undefined,
// which is how the table below writes a missing field.
QJsonObject avec(const char* cle, const QJsonValue& v) {
    QJsonObject o = base();
    if (v.isUndefined())
        o.remove(QLatin1String(cle));
    else
        o.insert(QLatin1String(cle), v);
    return o;
}

QJsonArray tableau(const char* json) { return QJsonDocument::fromJson(json).array(); }

}  // namespace

TEST(PluginManifest, VocabularyIsExactAndCaseSensitive) {
    EXPECT_EQ(toString(Permission::ReadPhotos), "lecture-photos");
    EXPECT_EQ(toString(Permission::WriteFiles), "ecriture-fichiers");
    EXPECT_EQ(toString(Permission::Network), "reseau");
    // A value outside the enumeration gives an empty string, which permissionFromString() in turn
    // refuses.
    EXPECT_EQ(toString(Permission(7)), "");
    EXPECT_EQ(permissionFromString("reseau"), Permission::Network);
    EXPECT_FALSE(permissionFromString("Reseau"));
    EXPECT_FALSE(permissionFromString(""));
    EXPECT_TRUE(isKnownExtensionPoint("export-post"));
    EXPECT_TRUE(isKnownExtensionPoint("metadonnees"));
    EXPECT_FALSE(isKnownExtensionPoint("Export-post"));
}

TEST(PluginManifest, ValidManifestKeepsFieldsAsWritten) {
    QJsonObject o = base();
    o.insert("nom", "  Copie  ");
    // The third entry repeats the first. Repeats are dropped and the order of first appearance is
    // kept, giving Network then ReadPhotos.
    o.insert("permissions", tableau(R"(["reseau","lecture-photos","reseau"])"));
    o.insert("pointsExtension", tableau(R"(["export-post","metadonnees","export-post"])"));
    // A key the manifest does not know is ignored and does not make it invalid.
    o.insert("inconnue", 42);
    const Manifest m = Manifest::fromJson(o);
    ASSERT_TRUE(m.valid) << m.error.toStdString();
    // The spaces around the name are kept, although a name made only of spaces is refused in the
    // next test.
    EXPECT_EQ(m.name, "  Copie  ");
    EXPECT_EQ(m.version, "1.2");
    EXPECT_EQ(m.apiVersion, 1);
    EXPECT_EQ(m.entry, "bin/run");
    EXPECT_EQ(m.permissions, (QList<Permission>{Permission::Network, Permission::ReadPhotos}));
    EXPECT_EQ(m.extensionPoints, (QStringList{"export-post", "metadonnees"}));
    EXPECT_EQ(m.description, "d");
    EXPECT_EQ(m.author, "a");
    EXPECT_EQ(m.license, "MIT");
    EXPECT_TRUE(m.error.isEmpty());
}

TEST(PluginManifest, ChecksInOrderAndEmptiesTheRecordOnFailure) {
    struct Cas {
        QJsonObject o;
        const char* erreur;  // nullptr: valid
    };
    // With two faults in one object, the expected message shows which check comes first: the
    // missing name is reported and not the wrong apiVersion.
    QJsonObject deuxFautes = avec("nom", QJsonValue::Undefined);
    deuxFautes.insert("apiVersion", 2);
    // JSON has a single number type, so 1.0 passes as 1. The values 1.5 and 1e12 are numbers but
    // do not fit an int and are reported as -1, while the string "1" gets the message for a wrong
    // type. Two dots are refused anywhere in the entry, even in "a..b", but "./run" passes. A
    // permission that is not a string is reported with an empty name.
    const Cas cas[] = {
        {avec("apiVersion", 1.0), nullptr},
        {avec("apiVersion", 1.5), "apiVersion -1 incompatible (attendu 1)"},
        {avec("apiVersion", 2), "apiVersion 2 incompatible (attendu 1)"},
        {avec("apiVersion", 1e12), "apiVersion -1 incompatible (attendu 1)"},
        {avec("apiVersion", "1"), "champ « apiVersion » manquant ou non entier"},
        {avec("apiVersion", QJsonValue::Undefined), "champ « apiVersion » manquant ou non entier"},
        {avec("nom", "   "), "champ « nom » manquant ou vide"},
        {avec("nom", 12), "champ « nom » manquant ou vide"},
        {avec("version", QJsonValue::Undefined), "champ « version » manquant ou vide"},
        {avec("entree", ""), "champ « entree » manquant ou vide"},
        {avec("entree", "./run"), nullptr},
        {avec("entree", "../run"), "« entree » doit être un chemin relatif interne au plugin"},
        {avec("entree", "bin/../run"), "« entree » doit être un chemin relatif interne au plugin"},
        {avec("entree", "a..b"), "« entree » doit être un chemin relatif interne au plugin"},
        {avec("entree", "/usr/bin/run"), "« entree » doit être un chemin relatif interne au plugin"},
        {avec("permissions", QJsonValue::Undefined), "champ « permissions » manquant ou non tableau"},
        {avec("permissions", "reseau"), "champ « permissions » manquant ou non tableau"},
        {avec("permissions", QJsonArray()), nullptr},
        {avec("permissions", tableau(R"(["Reseau"])")), "permission inconnue : « Reseau »"},
        {avec("permissions", tableau("[3]")), "permission inconnue : «  »"},
        {avec("pointsExtension", QJsonValue::Undefined), "champ « pointsExtension » manquant ou non tableau"},
        {avec("pointsExtension", QJsonArray()), "aucun point d'extension déclaré"},
        {avec("pointsExtension", tableau(R"(["Export-post"])")), "point d'extension inconnu : « Export-post »"},
        {deuxFautes, "champ « nom » manquant ou vide"},
    };
    for (const Cas& c : cas) {
        const Manifest m = Manifest::fromJson(c.o);
        const std::string vu = QJsonDocument(c.o).toJson(QJsonDocument::Compact).toStdString();
        if (c.erreur == nullptr) {
            EXPECT_TRUE(m.valid) << vu << " : " << m.error.toStdString();
            continue;
        }
        EXPECT_FALSE(m.valid) << vu;
        EXPECT_EQ(m.error.toStdString(), c.erreur) << vu;
        // No field may survive a refusal, so a caller cannot use half a manifest. This differs
        // from a program missing on disk, where the host marks the record invalid but keeps its
        // fields.
        EXPECT_TRUE(m.name.isEmpty() && m.version.isEmpty() && m.entry.isEmpty() && m.permissions.isEmpty() &&
                    m.extensionPoints.isEmpty() && m.apiVersion == 0)
            << vu;
    }
}

TEST(PluginManifest, FilesAreReadBoundedAndReportedWithoutTheirPath) {
    QTemporaryDir dir;
    // Writes a file and returns its full path. The QFile closes when the lambda returns, so the
    // bytes are on disk before fromFile() opens the path.
    const auto ecrire = [&](const char* nom, const QByteArray& octets) {
        QFile f(dir.filePath(nom));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return f.fileName();
    };
    EXPECT_TRUE(Manifest::fromFile(ecrire("ok.json", QJsonDocument(base()).toJson())).valid);

    // This is valid JSON, so it must be told apart from a syntax error and gets its own message.
    const Manifest tab = Manifest::fromFile(ecrire("tab.json", "[1,2]"));
    EXPECT_EQ(tab.error, "plugin.json : l'objet racine attendu n'est pas présent");

    const Manifest casse = Manifest::fromFile(ecrire("casse.json", "{\"nom\": "));
    EXPECT_FALSE(casse.valid);
    EXPECT_TRUE(casse.error.startsWith("plugin.json invalide : ")) << casse.error.toStdString();
    // The text is eight bytes long and stops where a value should begin, so the error is placed at
    // its end, offset 8.
    EXPECT_TRUE(casse.error.endsWith("(offset 8)")) << casse.error.toStdString();

    const QString absent = dir.filePath("absent.json");
    const Manifest rien = Manifest::fromFile(absent);
    EXPECT_TRUE(rien.error.startsWith("plugin.json illisible : ")) << rien.error.toStdString();
    EXPECT_FALSE(rien.error.contains(absent));
    EXPECT_TRUE(rien.name.isEmpty());

    // A FIFO at the name returns at once; a folder and an oversized file are refused.
    const QString fifo = dir.filePath("fifo.json");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(Manifest::fromFile(fifo).error.startsWith("plugin.json illisible : "));
    EXPECT_TRUE(Manifest::fromFile(dir.path()).error.startsWith("plugin.json illisible : "));
    // One byte over the limit. The content is only spaces, which would also fail to parse, so the
    // "illisible" message shows that the size is refused before any parsing.
    const Manifest gros = Manifest::fromFile(ecrire("gros.json", QByteArray(kTailleMaxManifeste + 1, ' ')));
    EXPECT_TRUE(gros.error.startsWith("plugin.json illisible : ")) << gros.error.toStdString();
}
