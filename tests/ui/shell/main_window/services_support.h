#pragma once
// Shared by the tests of the window's service commands (sync, plug-ins,
// geotagging, external editing, XMP writing, outputs): a catalogue of named
// photos, the window on it with chosen photos selected, the status texts,
// menu entries found by text, and a user who answers boxes, file choosers and
// number dialogs.

#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"
#include "tests/ui/shell/main_window/service_prete.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/services.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/source_liste.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "tests/support/attente_evenements.h"

namespace vantorel {

class ServicesTestAccess {
public:
    static int tachesEnAttente(const MainWindow& f) { return int(prive(f).sorties->tachesSidecarsEnAttente.size()); }
    static int sidecarsOccupes(const MainWindow& f) { return int(prive(f).sorties->sidecarsOccupes.size()); }
    static bool preparation(const MainWindow& f) { return prive(f).sorties->preparationEditionExterne; }
    static QStringList fichiersSurveilles(const MainWindow& f) {
        const QFileSystemWatcher* veille = prive(f).sorties->externalEditWatcher;
        return veille != nullptr ? veille->files() : QStringList();
    }
    // An external editor's save is waiting for its refresh.
    static bool retourEnAttente(const MainWindow& f) {
        const QTimer* t = prive(f).sorties->externalEditTimer;
        return t != nullptr && t->isActive();
    }
    static bool importLightroom(const MainWindow& f) { return prive(f).lrcatThread_.fil != nullptr; }
    static void mettreImportEnFile(MainWindow& f, bool oui) {
        if (oui)
            prive(f).imports->serie.mettreEnFile(ImportOptions{});
        else
            prive(f).imports->serie.abandonnerSerie();
    }
    static bool synchroEnCours(const MainWindow& f) { return prive(f).synchro->synchroEnCours; }
};

namespace testsservices {

inline QString texte(const char* utf8) { return QString::fromUtf8(utf8); }

// The texts on the status bubble and the discreet line.
inline QString etat(MainWindow& f) {
    QStringList textes;
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("statusMessage") || l->objectName() == QLatin1String("statusDiscret"))
            textes << l->text();
    return textes.join(QLatin1Char('|'));
}

// A menu entry found by its text anywhere in the menu bar.
inline QAction* entree(MainWindow& f, const QString& libelle) {
    std::function<QAction*(const QList<QAction*>&)> chercher = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            if (a->text() == libelle) return a;
            if (a->menu() != nullptr)
                if (QAction* t = chercher(a->menu()->actions())) return t;
        }
        return nullptr;
    };
    return chercher(f.menuBar()->actions());
}

// One photo of a test catalogue: its file name (in `dossier`) and capture time.
struct Photo {
    const char* nom;
    const char* prise = "";
};

// A catalogue file "<dossierCatalogue>/services.vtcat" of photos whose files
// sit in `dossierPhotos` (created when missing; the files need not exist).
inline QString catalogue(const QString& dossierCatalogue, const QString& dossierPhotos,
                         std::initializer_list<Photo> photos) {
    const QString chemin = dossierCatalogue + QStringLiteral("/services.vtcat");
    std::string erreur;
    auto c = Catalog::open(chemin.toStdString(), &erreur);
    EXPECT_TRUE(c) << erreur;
    if (!c || photos.size() == 0) return chemin;
    std::vector<PhotoRecord> lignes =
        testsupport::syntheticPhotoRecords(int(photos.size()), 0, dossierPhotos.toStdString(), 5);
    int i = 0;
    for (const Photo& p : photos) {
        PhotoRecord& r = lignes[std::size_t(i++)];
        r.file_name = p.nom;
        r.file_path = (dossierPhotos + QLatin1Char('/') + QString::fromUtf8(p.nom)).toStdString();
        const QString nom = QString::fromUtf8(p.nom);
        r.ext = nom.mid(nom.lastIndexOf(QLatin1Char('.')) + 1).toLower().toStdString();
        r.captured_at = p.prise;
    }
    EXPECT_TRUE(c->addPhotosBatch(lignes, &erreur).ok) << erreur;
    return chemin;
}

// The window on a catalogue, with the services given, shown; `choisir`
// selects photos by file name.
struct Fenetre {
    bool applicationPrete = (testsfenetre::application(), true);  // before the window
    MainWindow f;
    explicit Fenetre(Services services = {}) : f(std::move(services)) {
        f.resize(1000, 700);
        f.show();
    }
    void ouvrir(const QString& chemin, int lignes) {
        ASSERT_TRUE(f.openCatalogPath(chemin));
        ASSERT_TRUE(arl_attente::attendreQue(
            [&] { return f.modele()->rowCount() == lignes && f.listeur()->enCours() == 0; }, 5000));
    }
    void choisir(const QStringList& noms) {
        QItemSelectionModel* sel = f.grille()->selectionModel();
        sel->clearSelection();
        for (int i = 0; i < f.modele()->rowCount(); ++i)
            if (noms.contains(QString::fromStdString(f.modele()->recordAt(i)->file_name.str())))
                sel->select(f.modele()->index(i, 0), QItemSelectionModel::Select);
    }
    // The catalogue's record of a file name.
    PhotoRecord photo(const char* nom) {
        for (const PhotoRecord& r : f.catalogue()->listPhotos(PhotoFilter{}))
            if (r.file_name.str() == nom) return r;
        ADD_FAILURE() << "no photo " << nom;
        return {};
    }
    bool attendreEtat(const QString& attendu, int ms = 10000) {
        return arl_attente::attendreQue([&] { return etat(f).contains(attendu); }, ms);
    }
};

// Plays the user: each modal dialog that appears goes to the next answer.
class Utilisateur : public testsfenetre::RepondeurModal {
public:
    QStringList vus;  // "title / text" of each box answered

    // Clicks the button with this text (Escape when empty); keeps the box's
    // texts and buttons when asked.
    void boite(const QString& bouton, QString* informatif = nullptr, QStringList* boutons = nullptr,
               Qt::TextFormat* format = nullptr) {
        reponses.push_back([this, bouton, informatif, boutons, format](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (b == nullptr) return false;
            vus << b->windowTitle() + QStringLiteral(" / ") + b->text();
            if (informatif != nullptr) *informatif = b->informativeText();
            if (format != nullptr) *format = b->textFormat();
            if (boutons != nullptr)
                for (QAbstractButton* bt : b->buttons()) *boutons << bt->text();
            if (bouton.isEmpty()) {
                QTest::keyClick(b, Qt::Key_Escape);
                return true;
            }
            for (QAbstractButton* bt : b->buttons())
                if (bt->text() == bouton) {
                    bt->click();
                    return true;
                }
            ADD_FAILURE() << "no button " << bouton.toStdString();
            b->reject();
            return true;
        });
    }
    // Chooses this path in a file chooser (cancels it when empty); keeps the
    // chooser's title, folder and filters when asked.
    void fichier(const QString& chemin, QStringList* vu = nullptr) {
        reponses.push_back([chemin, vu](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (d == nullptr) return false;
            if (vu != nullptr) *vu << d->windowTitle() << d->directory().absolutePath() << d->nameFilters();
            if (chemin.isEmpty()) {
                d->reject();
                return true;
            }
            d->selectFile(chemin);
            static_cast<QDialog*>(d)->accept();  // QFileDialog's own accept checks the choice
            return true;
        });
    }
    // Enters this number in a number dialog (cancels it when null).
    void nombre(const int* valeur, QString* libelle = nullptr) {
        reponses.push_back([valeur, libelle](QWidget* w) {
            auto* d = qobject_cast<QInputDialog*>(w);
            if (d == nullptr) return false;
            if (libelle != nullptr) *libelle = d->labelText();
            if (valeur == nullptr) {
                d->reject();
                return true;
            }
            d->setIntValue(*valeur);
            d->accept();
            return true;
        });
    }
    // Any other dialog.
    void dialogue(std::function<void(QDialog*)> reponse) {
        reponses.push_back([reponse](QWidget* w) {
            auto* d = qobject_cast<QDialog*>(w);
            if (d == nullptr || qobject_cast<QMessageBox*>(w) != nullptr || qobject_cast<QFileDialog*>(w) != nullptr)
                return false;
            reponse(d);
            return true;
        });
    }
    bool attendre(int ms = 10000) {
        return arl_attente::attendreQue([&] { return toutRepondu(); }, ms);
    }
};

} // namespace testsservices
} // namespace vantorel
