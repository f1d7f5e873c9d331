// The control protocol: request lines and their refusals, reply lines, the
// support folder and its modes, the token, the path rule and the journal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "automation/control_protocol.h"
#include "automation/options_automatisation.h"
#include "tests/automation/control_test_support.h"

namespace vantorel::controle {
namespace {

using namespace testautomation;

const QString kIllisible = QStringLiteral("Requête illisible : un objet JSON par ligne est attendu.");


// Each row pairs a request line with the message and id expected. An id already decoded survives a
// later refusal, so the client can match the error to its request: {"id":7} is refused but still
// yields 7. Where the JSON itself can't be parsed, as in the third row with its missing brace, the
// id stays null even though the text shows 3.
TEST(ControleRequete, RefusalsKeepWhatWasDecodedBeforeThem) {
    struct Cas {
        const char* ligne;
        const char* message;  // empty: accepted
        // Compared as a JSON value, not as a number or a string: an object such as {"n":1} must
        // come back unchanged.
        QJsonValue id;
    } cas[] = {
        {"[1,2]", "Requête illisible : un objet JSON par ligne est attendu.", QJsonValue::Null},
        {"42", "Requête illisible : un objet JSON par ligne est attendu.", QJsonValue::Null},
        {"{\"id\":3,\"commande\":\"x\"", "Requête illisible : un objet JSON par ligne est attendu.", QJsonValue::Null},
        {"{\"id\":7}", "Requête sans « commande ».", 7},
        {"{\"id\":7,\"commande\":5}", "Requête sans « commande ».", 7},
        {"{\"id\":\"a\",\"commande\":\"\"}", "Requête sans « commande ».", "a"},
        {"{\"id\":1,\"commande\":\"x\",\"arguments\":[1]}", "« arguments » doit être un objet.", 1},
        {"{\"id\":1,\"commande\":\"x\",\"arguments\":\"a\"}", "« arguments » doit être un objet.", 1},
        {"{\"id\":{\"n\":1},\"commande\":\"x\",\"arguments\":null}", "", QJsonObject{{"n", 1}}},
        {"{\"commande\":\"x\"}", "", QJsonValue::Null},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ligne);
        Requete r;
        // A leftover value from an earlier request. The accepted rows expect "x", so decoding has
        // to overwrite it.
        r.commande = "ancienne";
        QString message;
        // An empty expected message doubles as the expected return value: accepted rows must
        // return true and leave the message empty.
        EXPECT_EQ(lireRequete(c.ligne, &r, &message), *c.message == '\0');
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.id, c.id);
        if (*c.message == '\0') {
            EXPECT_EQ(r.commande, "x");
            // Holds both for "arguments":null and for a line without the key; the two are accepted
            // as an empty object.
            EXPECT_TRUE(r.arguments.isEmpty());
        }
    }
}

// One Requete is reused for successive lines on purpose: confirmer is true after the first and
// must be false after the second, so a confirmation can't carry over to the next request.
TEST(ControleRequete, ConfirmationTokenAndClientLabel) {
    Requete r;
    ASSERT_TRUE(lireRequete(R"({"commande":"x","arguments":{"confirmer":true,"a":1}})", &r));
    EXPECT_TRUE(r.confirmer) << "inside the arguments";
    ASSERT_TRUE(lireRequete(R"({"commande":"x","confirmer":"true"})", &r));
    EXPECT_FALSE(r.confirmer) << "a string is not true";
    // Values of the wrong type for the token and the label don't refuse the line; both are read as
    // empty strings.
    ASSERT_TRUE(lireRequete(R"({"commande":"x","confirmer":true,"jeton":12,"client":false})", &r));
    EXPECT_TRUE(r.confirmer);
    EXPECT_TRUE(r.jeton.isEmpty());
    EXPECT_TRUE(r.client.isEmpty());
    // Forty-one characters, the last taking two bytes in UTF-8. The label is cut to 40 characters,
    // so exactly the "é" goes and the forty "c" stay.
    const QString long41 = QString(40, QLatin1Char('c')) + QStringLiteral("é");
    ASSERT_TRUE(lireRequete(QJsonDocument(QJsonObject{{"commande", "x"}, {"client", long41}, {"jeton", "abc"}})
                                .toJson(QJsonDocument::Compact),
                            &r));
    EXPECT_EQ(r.client, QString(40, QLatin1Char('c')));
    EXPECT_EQ(r.jeton, "abc");
}

// QJsonObject keeps its keys sorted, which makes the bytes predictable: "erreur", "id", "ok" for a
// refusal and "id", "ok", "resultat" for a success. The final line feed is part of the reply,
// since it is what separates one reply from the next in the stream.
TEST(ControleReponse, CompactLinesWithKeysInOrder) {
    EXPECT_EQ(reponseErreur(7, QStringLiteral("Requête sans « commande »."))
                  , QByteArray("{\"erreur\":\"Requête sans « commande ».\",\"id\":7,\"ok\":false}\n"));
    EXPECT_EQ(reponseOk("a", QJsonArray{1, "b"}), QByteArray("{\"id\":\"a\",\"ok\":true,\"resultat\":[1,\"b\"]}\n"));
    // Inserted as z then a, written as a then z: the sorting applies to nested objects too. A null
    // id is written out rather than omitted.
    EXPECT_EQ(reponseOk(QJsonValue::Null, QJsonObject{{"z", 1}, {"a", 2}}),
              QByteArray("{\"id\":null,\"ok\":true,\"resultat\":{\"a\":2,\"z\":1}}\n"));
}

TEST(ControleDossier, PathsAndModes) {
    DossierControle d;
    EXPECT_EQ(dossierSupport(), d.chemin());
    EXPECT_EQ(cheminSocket(), d.chemin() + "/controle.sock");
    EXPECT_EQ(cheminJournal(), d.chemin() + "/controle-journal.jsonl");
    EXPECT_EQ(cheminJeton(), d.chemin() + "/jeton");
    // The doubled slash, the "." and the "b/.." step all vanish, as does the trailing slash,
    // leaving racine/a/support.
    qputenv("ARL_CONTROLE_DOSSIER", (d.racine() + "//a/./b/../support/").toUtf8());
    EXPECT_EQ(dossierSupport(), d.racine() + "/a/support") << "cleaned";
    // Points the variable back at the fixture's folder, because the calls below find the folder
    // through it.
    qputenv("ARL_CONTROLE_DOSSIER", d.chemin().toUtf8());

    QString message;
    ASSERT_TRUE(preparerDossierSupport(&message)) << message.toStdString();
    EXPECT_EQ(modeDe(d.chemin()), 0700u);
    // Loosens the folder by hand so that the next call has something to tighten; a folder that
    // already exists must not keep a wider mode.
    ASSERT_EQ(::chmod(QFile::encodeName(d.chemin()).constData(), 0755), 0);
    ASSERT_TRUE(preparerDossierSupport(&message));
    EXPECT_EQ(modeDe(d.chemin()), 0700u) << "set again on an existing folder";
}

// The control folder's switch: its text as given (cleaned where it is
// used), empty when unset or empty, and read again at each call.
TEST(OptionsAutomatisation, TheControlFolderIsTakenAsGivenAndReadAtEachCall) {
    const struct {
        const char* texte;  // null: unset
        const char* attendu;
    } cas[] = {{nullptr, ""}, {"", ""}, {"/tmp/x", "/tmp/x"}, {"rel/./a/", "rel/./a/"},
               {"/tmp/\xc3\xa9t\xc3\xa9", "/tmp/\xc3\xa9t\xc3\xa9"}};
    // The relative "rel/./a/" comes back with its dot and its trailing slash, and "été" must
    // survive the conversion from UTF-8.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte ? c.texte : "(unset)");
        // The lookup is passed in, so these rows leave the process environment alone. It answers
        // for a single name and gives null for others; string_view makes the comparison one of
        // text, not of pointers.
        const OptionsAutomatisation o = lireOptionsAutomatisation(
            [&](const char* nom) { return std::string_view(nom) == "ARL_CONTROLE_DOSSIER" ? c.texte : nullptr; });
        EXPECT_EQ(o.dossierControle, QString::fromUtf8(c.attendu));
    }
    const QByteArray avant = qgetenv("ARL_CONTROLE_DOSSIER");
    // Kept beside the value because a variable that is unset and one that is set but empty both
    // read as an empty array.
    const bool etaitPose = qEnvironmentVariableIsSet("ARL_CONTROLE_DOSSIER");
    // Two different values in a row, then none: a result cached at the first call would fail the
    // second check.
    qputenv("ARL_CONTROLE_DOSSIER", "/tmp/premier");
    EXPECT_EQ(optionsAutomatisation().dossierControle, QStringLiteral("/tmp/premier"));
    qputenv("ARL_CONTROLE_DOSSIER", "/tmp/second");
    EXPECT_EQ(optionsAutomatisation().dossierControle, QStringLiteral("/tmp/second"));
    qunsetenv("ARL_CONTROLE_DOSSIER");
    EXPECT_TRUE(optionsAutomatisation().dossierControle.isEmpty());
    // Nothing to do when the variable was unset at the start, since the lines above have just
    // unset it.
    if (etaitPose) qputenv("ARL_CONTROLE_DOSSIER", avant);
}

TEST(ControleDossier, ALinkOrAnotherUsersFolderIsRefusedAndNothingWritten) {
    DossierControle d;
    const QString cible = d.racine() + "/ailleurs";
    ASSERT_TRUE(QDir().mkpath(cible));
    ASSERT_EQ(::chmod(QFile::encodeName(cible).constData(), 0755), 0);
    // The link takes the very name of the support folder, and its target is an ordinary folder of
    // mode 0755 that the same user owns. Following the link would therefore succeed, and would
    // show as a changed mode or a new file in the target.
    ASSERT_TRUE(QFile::link(cible, d.chemin()));
    const QString attendu = QStringLiteral("Dossier de support impossible à créer : %1").arg(d.chemin());
    QString message;
    EXPECT_FALSE(preparerDossierSupport(&message));
    EXPECT_EQ(message, attendu);
    EXPECT_EQ(modeDe(cible), 0755u) << "the link's target is left as it was";
    message.clear();
    // The token needs the folder first, so it fails with the folder's message and returns an empty
    // string.
    EXPECT_TRUE(jetonLocal(&message).isEmpty());
    EXPECT_EQ(message, attendu);
    // Gives no result to check, so the listing below is the evidence: neither a journal nor a
    // token may appear in the link's target.
    journaliser(Requete{}, false, "x");
    EXPECT_TRUE(QDir(cible).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).isEmpty());

    // The checks above have already run for every user; only the ownership case below is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    // Removes the link itself, not the folder it points to, which frees the name for a real
    // folder.
    QFile::remove(d.chemin());
    ASSERT_TRUE(QDir().mkpath(d.chemin()));
    // Root could write in this folder whatever its owner, so the refusal has to come from
    // comparing the owner, not from a failed write.
    ASSERT_EQ(::chown(QFile::encodeName(d.chemin()).constData(), 65534, 65534), 0);
    EXPECT_FALSE(preparerDossierSupport(&message));
    EXPECT_EQ(message, attendu);
}

TEST(ControleJeton, FileKeptFromThirtyTwoCharactersElseReplaced) {
    DossierControle d;
    QString message;
    const QString premier = jetonLocal(&message);
    // Sixty-four hexadecimal digits, that is 32 bytes.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(premier).hasMatch()) << premier.toStdString();
    EXPECT_EQ(modeDe(cheminJeton()), 0600u);
    EXPECT_EQ(modeDe(d.chemin()), 0700u);
    EXPECT_EQ(jetonLocal(), premier) << "read back";

    // Neither hexadecimal nor 64 long: a token read from the file is held to a minimum length, not
    // to the generated form. The final line feed isn't part of it.
    const QString quarante(40, QLatin1Char('k'));
    ecrireTexte(cheminJeton(), (quarante + "\n").toLatin1());
    EXPECT_EQ(jetonLocal(), quarante) << "a token placed by hand stays";
    // One short of the minimum. With its line feed the file holds 32 bytes, so counting before
    // trimming would wrongly keep it.
    ecrireTexte(cheminJeton(), QByteArray(31, 'k') + "\n");
    const QString nouveau = jetonLocal();
    EXPECT_EQ(nouveau.size(), 64);
    EXPECT_NE(nouveau, premier);
    QFile f(cheminJeton());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), nouveau.toLatin1() + "\n");
    EXPECT_EQ(modeDe(cheminJeton()), 0600u);

    // A link planted at the token's name is never written through.
    f.close();
    QFile::remove(cheminJeton());
    const QString cible = d.racine() + "/cible";
    // Five characters, too short to keep, so a new token must be written. That write is the step
    // that could have gone through the link and replaced this text.
    ecrireTexte(cible, "court");
    ASSERT_TRUE(QFile::link(cible, cheminJeton()));
    message.clear();
    EXPECT_TRUE(jetonLocal(&message).isEmpty());
    EXPECT_EQ(message, QStringLiteral("Jeton impossible à écrire : %1").arg(cheminJeton()));
    QFile c(cible);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), "court");
}

// The cases cover a difference in the middle at equal length, a strict prefix, and empty strings.
// Two empty tokens compare as different, so a token that could not be read never matches a request
// that carries none.
TEST(ControleJeton, Comparison) {
    const QString a(64, QLatin1Char('a'));
    QString b = a;
    b[37] = QLatin1Char('b');
    EXPECT_TRUE(jetonsEgaux(a, a));
    EXPECT_FALSE(jetonsEgaux(b, a)) << "one character differs";
    EXPECT_FALSE(jetonsEgaux(a.left(63), a));
    EXPECT_FALSE(jetonsEgaux(QString(), QString())) << "empty tokens are never equal";
    EXPECT_FALSE(jetonsEgaux(QString(), a));
}

TEST(ControleChemins, InsideTheRootsByCanonicalForms) {
    QTemporaryDir d;
    const QString racine = d.path() + "/racine";
    ASSERT_TRUE(QDir().mkpath(racine + "/sous"));
    // Shares the text "racine" with the root but is its sibling; a plain prefix comparison without
    // a separator would let it in.
    ASSERT_TRUE(QDir().mkpath(d.path() + "/racine-soeur"));
    ASSERT_TRUE(QDir().mkpath(d.path() + "/dehors"));
    // Two links in opposite directions: this one sits inside the root and leads out of it, the
    // next sits outside and leads in. What counts is where the path ends, not how it is spelled.
    ASSERT_TRUE(QFile::link(d.path() + "/dehors", racine + "/lien"));
    ASSERT_TRUE(QFile::link(racine, d.path() + "/vers-racine"));
    struct Cas {
        QString chemin;
        QStringList racines;
        bool dedans;
    } cas[] = {
        {racine, {racine}, true},
        {racine + "/sous/absent/photo.jpg", {racine}, true},  // missing parents inside
        {racine + "/sous/../../dehors/x", {racine}, false},   // climbs out
        {racine + "/lien/x.jpg", {racine}, false},            // a link out of the root
        {d.path() + "/racine-soeur/x", {racine}, false},      // the root's name as a prefix
        {d.path() + "/vers-racine/sous/x", {racine}, true},   // through a link into the root
        {racine + "/x", {racine + "/"}, true},
        {"/usr/bin/env", {"/"}, true},
        {"relatif/x", {"/"}, false},
        {"", {"/"}, false},
        {racine + "/x", {"", "relatif", racine}, true},  // empty and relative roots skipped
        {racine + "/x", {}, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.chemin.toStdString());
        // The end of the table holds the edge cases: "/" as a root contains an absolute path, a
        // relative or empty path is inside nothing, and an empty list of roots admits nothing.
        EXPECT_EQ(cheminDans(c.chemin, c.racines), c.dedans);
    }
}

TEST(ControleJournal, EntriesWithoutIdOrTokenAndTheSettingsCut) {
    DossierControle d;
    Requete r;
    r.id = 12;
    r.jeton = "secret-du-jeton";
    r.commande = "set_settings";
    // The compact form of "reglages" is 6 bytes of opening, 1993 "x" and 2 closing bytes: 2001,
    // one past the limit. The cut drops only the closing brace, hence the ending x" before the
    // ellipsis.
    r.arguments = QJsonObject{{"photo", 3}, {"reglages", QJsonObject{{"a", QString(1993, QLatin1Char('x'))}}}};
    journaliser(r, true, QString());
    r.client = "script";
    r.arguments = QJsonObject{{"reglages", QJsonArray{1}}};
    journaliser(r, false, "refusé");
    QFile f(cheminJournal());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texte = f.readAll();
    // Searches the raw bytes rather than the parsed fields, so the token would be found under
    // whatever key it was written.
    EXPECT_FALSE(texte.contains("secret-du-jeton"));
    EXPECT_EQ(modeDe(cheminJournal()), 0600u);
    const auto lignes = lignesJournal();
    ASSERT_EQ(lignes.size(), 2);
    // 2001 bytes of compact text: its first 2000 and the ellipsis.
    const QString coupe = lignes[0]["arguments"].toObject()["reglages"].toString();
    EXPECT_EQ(coupe.toUtf8().size(), 2000 + 3);
    EXPECT_TRUE(coupe.endsWith(QStringLiteral("x\"…")));
    // Other arguments keep their JSON type; the shortened settings become a string because cut
    // JSON is no longer an object.
    EXPECT_EQ(lignes[0]["arguments"].toObject()["photo"], 3);
    // An empty label or detail leaves its key out altogether instead of writing an empty string.
    // The id is left out although the request had 12.
    EXPECT_FALSE(lignes[0].contains("client"));
    EXPECT_FALSE(lignes[0].contains("detail"));
    EXPECT_FALSE(lignes[0].contains("id"));
    EXPECT_TRUE(lignes[0]["ok"].toBool());
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")
                    .match(lignes[0]["date"].toString())
                    .hasMatch());
    EXPECT_EQ(lignes[1]["client"], "script");
    EXPECT_EQ(lignes[1]["detail"], "refusé");
    EXPECT_EQ(lignes[1]["arguments"].toObject()["reglages"], "{}") << "not an object";
}

TEST(ControleJournal, TheCutNeverSplitsACharacter) {
    using detail::couperUtf8;
    EXPECT_EQ(couperUtf8(QByteArray(2001, 'a'), 2000), QByteArray(2000, 'a'));
    EXPECT_EQ(couperUtf8(QByteArray(2000, 'a'), 2000), QByteArray(2000, 'a'));
    // "€" (3 bytes) at 1999..2001 straddles the cut: dropped whole.
    EXPECT_EQ(couperUtf8(QByteArray(1999, 'a') + "\xE2\x82\xAC" + "b", 2000), QByteArray(1999, 'a'));
    // Ending exactly at the cut: kept.
    EXPECT_EQ(couperUtf8(QByteArray(1997, 'a') + "\xE2\x82\xAC" + "b", 2000),
              QByteArray(1997, 'a') + "\xE2\x82\xAC");
    DossierControle d;
    Requete r;
    r.commande = "x";
    // {"a":"…"} around a text of "€": the cut falls inside one of them.
    r.arguments = QJsonObject{{"reglages", QJsonObject{{"a", QString(700, QChar(0x20AC))}}}};
    // The settings take 6 + 700 × 3 + 2 = 2108 bytes. After the 6 opening bytes, 1994 remain
    // before the limit: 664 whole "€" and 2 bytes of the next, which are dropped. The result is
    // 1998 bytes plus 3 for the ellipsis.
    journaliser(r, true, QString());
    QFile f(cheminJournal());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ligne = f.readAll().trimmed();
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(ligne, &e);
    // Qt's parser rejects invalid UTF-8, so half a character left in the line would fail here.
    ASSERT_EQ(e.error, QJsonParseError::NoError) << "the line is valid UTF-8 JSON";
    const QByteArray coupe = doc.object()["arguments"].toObject()["reglages"].toString().toUtf8();
    EXPECT_LE(coupe.size(), 2003);
    EXPECT_TRUE(coupe.endsWith("\xE2\x82\xAC\xE2\x80\xA6"));
}

TEST(ControleJournal, RotatedOnlyPastFiveMebibytes) {
    DossierControle d;
    // The journal is written directly below, before any call that would have created its folder.
    ASSERT_TRUE(preparerDossierSupport());
    // Filler of exactly the limit. The size is tested before the entry is added, so "un" still
    // goes into this file and takes it past the limit; only "deux" finds it too large and starts a
    // new one.
    ecrireTexte(cheminJournal(), QByteArray(kTailleJournal, '#'));
    Requete r;
    r.commande = "un";
    journaliser(r, true, QString());
    EXPECT_GT(QFileInfo(cheminJournal()).size(), kTailleJournal) << "exactly at the bound: appended to";
    const QString ancien = d.chemin() + "/controle-journal.1.jsonl";
    // Occupies the name the full journal is moved to, so rotation has to replace an existing file.
    // The size check below tells the two contents apart.
    ecrireTexte(ancien, "plus ancien");
    r.commande = "deux";
    journaliser(r, true, QString());
    EXPECT_GT(QFileInfo(ancien).size(), kTailleJournal) << "the journal became the previous one";
    const auto lignes = lignesJournal();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0]["commande"], "deux");
    EXPECT_EQ(modeDe(ancien), 0600u);
}

TEST(ControleReglages, DefaultsAndSetters) {
    applicationAutomation();
    // Clears the whole group so that the defaults are read: control closed and, once opened,
    // read-only.
    QSettings().remove("controle");
    EXPECT_FALSE(pilotageAutorise());
    EXPECT_TRUE(lectureSeule());
    poserPilotageAutorise(true);
    poserLectureSeule(false);
    EXPECT_TRUE(pilotageAutorise());
    EXPECT_FALSE(lectureSeule());
    // Writes the key through another QSettings object, bypassing the setter, so a value remembered
    // by the setter or the getter would show.
    QSettings().setValue("controle/pilotageLocal", false);  // as the preferences do
    EXPECT_FALSE(pilotageAutorise()) << "seen at the very next call";
    // Stored settings outlive the test; the group is removed so that others start from the
    // defaults.
    QSettings().remove("controle");
}

}  // namespace
}  // namespace vantorel::controle
