// The Albums space (its demonstration), the Galeries space over a catalogue
// with published sets and client comments, and the report box of an imported
// selection, and the gallery wizard with its profile editor, a published set's
// state panel and the demonstration set, in one theme,
// for the Xvfb proofs:
//   arl_capture_publier <classique|nuit> <folder>
#include "platform/apparence_systeme.h"
#include "publish/selection_file.h"
#include "tests/support/capture_support.h"
#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"
#include "ui/publish/gallery_wizard.h"
#include "ui/publish/options_publier.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace vantorel;

namespace {

// Shows the widget, lets pending layout and paint events run, then grabs it into a file. It
// returns false when the picture cannot be saved, for instance in a folder that is not writable.
// The widget stays visible afterwards.
bool enregistrer(QWidget& w, const QString& chemin) {
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const bool ok = w.grab().save(chemin);
    std::printf("%s %s\n", ok ? "ecrit" : "ECHEC", qPrintable(chemin));
    return ok;
}

// Adds a catalogue row for a path without creating any file there, which is enough for screens
// that show names and counts. It returns -1 if the catalogue refuses the photo.
std::int64_t photoCapture(Catalog& c, const QString& dossier, const QString& nom) {
    PhotoRecord r;
    r.file_path = QFile::encodeName(dossier + QLatin1Char('/') + nom).toStdString();
    r.file_name = nom.toStdString();
    r.ext = std::string("cr3");
    return c.addPhoto(r).value_or(-1);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    // Runs before the application object exists and receives the temporary settings folder. The
    // expected count of 3 is the program name plus the theme and the output folder; a failure here
    // exits with 2, apart from the 1 used for a failed capture.
    if (!arl_capture::preparer(argc, 3, "arl_capture_publier <classique|nuit> <folder>", reglages)) return 2;
    QApplication app(argc, argv);
    // `QSettings` objects built without arguments take their location from these two names, so
    // they are set before any panel or wizard reads a setting.
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    app.setApplicationName(QStringLiteral("publier"));
    const QString nomTheme = app.arguments()[1];
    const QString sortie = app.arguments()[2];
    QDir().mkpath(sortie);
    theme::mac::releverSysteme();
    int numero = 0;
    // The classic theme keeps number 0. For another name, the session mode is set first and the
    // style number is then derived from it.
    if (nomTheme != QLatin1String("classique")) {
        theme::detail::gModeSession = theme::modeDepuisNom(nomTheme);
        numero = theme::themeDuMode(theme::detail::gModeSession);
    }
    theme::appliquerStyleApplication(&app, numero, false);

    bool ok = true;
    std::unique_ptr<AlbumsPanel> albums(AlbumsPanel::demo());
    albums->show();
    // The covers come from the panel's loader: wait for them (or their failure state).
    QElapsedTimer attente;
    // The time limit keeps the program from hanging if a cover never settles. After 20 seconds the
    // capture is taken with whatever is shown.
    attente.start();
    // Ready means that there is at least one tile and that none is still pending. An empty list
    // has to count as not ready, or the loop would end before the demonstration's albums arrive.
    auto prets = [&] {
        // The demonstration's albums come once its catalogue is made.
        if (albums->list()->count() == 0) return false;
        for (int i = 0; i < albums->list()->count(); ++i) {
            QListWidgetItem* t = albums->list()->item(i);
            // A tile without a cover and still in state 0 is loading. A nonzero state is a final
            // answer too, so a missing file does not hold up the capture.
            if (t->data(AlbumsPanel::RoleCouverture).value<QImage>().isNull() &&
                t->data(AlbumsPanel::RoleEtat).toInt() == 0)
                return false;
        }
        return true;
    };
    while (!prets() && attente.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // `&=` evaluates the call whatever `ok` holds, so one failed picture does not stop the next
    // ones from being written, while the failure still reaches the exit code.
    ok &= enregistrer(*albums, sortie + QStringLiteral("/albums-%1.png").arg(nomTheme));

    QTemporaryDir dossier;
    // The folder is declared before the catalogue, so it is destroyed after `catalogue` lets go of
    // its pointer.
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QFile::encodeName(dossier.filePath(QStringLiteral("g.vtcat"))).toStdString());
    if (!catalogue) return 1;
    // The number is padded to four digits, giving IMG_0001.CR3 to IMG_0005.CR3. The selection
    // below refers to these names with other extensions and letter cases.
    for (int i = 1; i <= 5; ++i) photoCapture(*catalogue, dossier.path(), QStringLiteral("IMG_%1.CR3").arg(i, 4, 10, QLatin1Char('0')));
    // Three variants of a row: a named set with a public link, a set with no name, and a named set
    // with no link.
    for (const auto& [nom, chemin, url] :
         {std::tuple{"Mariage Morvelle", "mariage-morvelle", "https://photos.exemple.fr/g/mariage-morvelle/"},
          std::tuple{"", "portraits-studio", ""},
          std::tuple{"Repérages 2024", "reperages-2024", ""}}) {
        Catalog::PublishedSetRecord e;
        e.name = nom;
        e.remotePath = chemin;
        e.publicUrl = url;
        const std::int64_t id = catalogue->createPublishedSet(e).value_or(-1);
        // Photo ids 1 to 3 are used directly because the catalogue is new and its first photos
        // were added just above. Filling it with anything beforehand would break this link.
        for (std::int64_t p = 1; p <= 3; ++p) catalogue->setPublishedPhoto(id, p, "p.jpg", "f");
    }
    // The slug equals the first set's remote path, which ties the client's comments to that
    // gallery. The entries vary on purpose: an added "-2" suffix, another letter case, an id of 40
    // with no photo, and a name unlike the one in the catalogue.
    gallery::ImportedSelection s = gallery::parseSelection(
        R"({"arl":"selection","v":1,"slug":"mariage-morvelle","title":"Mariage Morvelle","client":"Claire",)"
        R"("date":"2026-03-06T18:30:00+01:00","lists":[{"name":"Album","quota":4,"photos":[)"
        R"({"id":1,"n":1,"f":"IMG_0001.jpg","c":"Plus serré sur les mariés"},{"id":2,"n":2,"f":"IMG_0002-2.jpg"},)"
        R"({"id":3,"n":3,"f":"img_0003.JPG","c":"Magnifique"},{"id":40,"n":4,"f":"IMG_0040.jpg"}]},)"
        R"({"name":"Tirages","photos":[{"id":4,"n":5,"f":"autre.jpg"},{"id":5,"n":6,"f":"IMG_0005.jpg"}]}]})");
    // The selection is applied before the panel is built, so its first reading of the catalogue
    // already includes the result, and the report is kept for the box further down.
    const GalleriesPanel::SelectionReport rapport = GalleriesPanel::applySelection(*catalogue, s);

    GalleriesPanel galeries;
    galeries.resize(760, 420);
    galeries.setCatalog(catalogue);
    galeries.list()->setCurrentRow(0);
    ok &= enregistrer(galeries, sortie + QStringLiteral("/galeries-%1.png").arg(nomTheme));

    // The report box, worded as the window words it.
    QString details = rapport.lines.join(QLatin1Char('\n'));
    if (!rapport.comments.isEmpty())
        details += QStringLiteral("\n\nCommentaires du client, enregistrés (menu contextuel de la galerie, "
                                  "«\u00a0Commentaires du client…\u00a0»)\u00a0:\n") +
                   rapport.comments.join(QLatin1Char('\n'));
    QMessageBox boite(QMessageBox::Information, QStringLiteral("Sélection importée"),
                      QStringLiteral("%1 %2.").arg(compteEtNom(rapport.photosAdded, QStringLiteral("photo")),
                                                   accorderAdjectif(rapport.photosAdded, QStringLiteral("importée"))),
                      QMessageBox::Ok);
    boite.setTextFormat(Qt::PlainText);
    boite.setInformativeText(details);
    ok &= enregistrer(boite, sortie + QStringLiteral("/rapport-%1.png").arg(nomTheme));

    // The comments dialog of the first set.
    QString texte;
    // Returns the detail lines and fills `texte` with the summary sentence, which is why the call
    // comes before the box is built.
    const QStringList lignes = galeries.commentLines(GalleriesPanel::idAt(galeries.list()->item(0)), &texte);
    QMessageBox commentaires(QMessageBox::Information, QStringLiteral("Commentaires du client"), texte, QMessageBox::Ok);
    commentaires.setInformativeText(lignes.join(QLatin1Char('\n')));
    ok &= enregistrer(commentaires, sortie + QStringLiteral("/commentaires-%1.png").arg(nomTheme));

    // The wizard on the protected-proofs preset, a server profile chosen.
    PublishProfile profil;
    profil.id = QStringLiteral("5ca1ab1e");
    profil.name = QStringLiteral("Hébergeur, galerie");
    profil.host = QStringLiteral("ftp.exemple.fr");
    profil.user = QStringLiteral("marie");
    profil.remoteDir = QStringLiteral("public_html/galeries");
    // The profile is saved and recorded as the last one used before the wizard is constructed, so
    // that the wizard can find it when it starts.
    gallery_profiles::save({profil});
    QSettings().setValue(QStringLiteral("gallery/lastProfile"), profil.id);
    GalleryWizard assistant(12, nullptr, nullptr, -1);
    assistant.findChild<QComboBox*>(QStringLiteral("galeriePreset"))->setCurrentIndex(1);
    assistant.resize(720, 900);
    ok &= enregistrer(assistant, sortie + QStringLiteral("/assistant-%1.png").arg(nomTheme));
    // The profile editor, grabbed from the event loop that its exec runs.
    bool editeurVu = false;
    // `editProfile` blocks in the dialog's own event loop, so code placed after it could not grab
    // the open dialog. This timer fires inside that loop instead and must be started before the
    // call.
    QTimer sonde;
    sonde.setInterval(10);
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A tick can come before the dialog is up. It then does nothing and the next one tries
        // again 10 ms later.
        if (!d) return;
        // Stopped first because `enregistrer` processes events: a timer still running could fire
        // again during the capture and take the same dialog twice.
        sonde.stop();
        editeurVu = true;
        ok &= enregistrer(*d, sortie + QStringLiteral("/editeur-profil-%1.png").arg(nomTheme));
        // Closing the dialog is what lets `editProfile` return. Without it the program would wait
        // for a user.
        d->reject();
    });
    sonde.start();
    assistant.editProfile(false);
    // If the editor never appeared, no picture was attempted, so its absence has to be counted as
    // a failure here.
    ok &= editeurVu;

    // The first published set reopened: its photos' recorded fingerprints
    // differ from their state, so the panel lists them as changed.
    const std::int64_t premier = catalogue->listPublishedSets().front().id;
    GalleryWizard ensemble(0, nullptr, catalogue.get(), premier);
    ensemble.resize(720, 900);
    ok &= enregistrer(ensemble, sortie + QStringLiteral("/ensemble-publie-%1.png").arg(nomTheme));
    // Set after the other wizards are built so that they stay ordinary ones. The next wizard takes
    // the same constructor arguments as the first, so this option is what makes it the
    // demonstration.
    poserOptionsPublier({true});
    GalleryWizard demo(12, nullptr, nullptr, -1);
    demo.resize(720, 900);
    ok &= enregistrer(demo, sortie + QStringLiteral("/ensemble-demo-%1.png").arg(nomTheme));
    return ok ? 0 : 1;
}
