#pragma once
// Shared by the side panels' tests: catalogues filled by plain SQL, a people
// page that lists the people it is given, prompts answered in code, and a
// wait for a condition while the event loop runs.

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QThread>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/views/invites_volet.h"
#include "ui/library/views/volet_personnes.h"

namespace arl_volets {

// Runs the event loop until `condition` holds or `ms` milliseconds have passed.
inline bool attendre(const std::function<bool()>& condition, int ms = 20000) {
    QDeadlineTimer fin(ms);
    while (!condition()) {
        if (fin.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// A catalogue file in `dir` and a raw connection to fill it.
struct CatalogueDeTest {
    explicit CatalogueDeTest(const vantorel::testsupport::TempDir& dir, const std::string& nom = "c.vtcat")
        : chemin(dir.file(nom)), catalogue(vantorel::Catalog::open(chemin)), db(chemin) {}

    // A photo in `dossier`, with its flag, capture and import times (NULL
    // capture when empty; import now when empty).
    std::int64_t photo(const std::string& dossier, int flag = 0, const std::string& pris = "",
                       const std::string& importe = "") {
        const std::string nom = "IMG_" + std::to_string(++n) + ".jpg";
        db.exec("INSERT INTO photos(file_path, file_name, ext, flag, captured_at, imported_at) VALUES('" + dossier +
                nom + "','" + nom + "','jpg'," + std::to_string(flag) + "," +
                (pris.empty() ? std::string("NULL") : "'" + pris + "'") + "," +
                (importe.empty() ? std::string("strftime('%Y-%m-%dT%H:%M:%S','now')") : "'" + importe + "'") + ");");
        return db.integer("SELECT MAX(id) FROM photos;");
    }
    // `nombre` photos in one statement, named and imported as photo() does.
    std::vector<std::int64_t> photos(int nombre, const std::string& dossier = "/photos/") {
        std::vector<std::int64_t> ids;
        if (nombre <= 0) return ids;
        db.exec("WITH RECURSIVE s(i) AS (SELECT " + std::to_string(n + 1) + " UNION ALL SELECT i + 1 FROM s WHERE i < " +
                std::to_string(n + nombre) +
                ") INSERT INTO photos(file_path, file_name, ext, flag, captured_at, imported_at) SELECT '" + dossier +
                "IMG_' || i || '.jpg', 'IMG_' || i || '.jpg', 'jpg', 0, NULL, strftime('%Y-%m-%dT%H:%M:%S','now') FROM s;");
        n += nombre;
        // One statement's rows get consecutive ids, the last one known.
        const std::int64_t dernier = db.integer("SELECT last_insert_rowid();");
        for (int i = nombre - 1; i >= 0; --i) ids.push_back(dernier - i);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM photos WHERE id BETWEEN " + std::to_string(ids.front()) + " AND " +
                             std::to_string(dernier) + ";"),
                  nombre);
        return ids;
    }
    std::int64_t collection(const std::string& nom, int genre = 0, std::int64_t parent = -1,
                            const std::string& regles = "") {
        return catalogue->createCollection(nom, genre, parent, regles).value_or(-1);
    }

    std::string chemin;
    std::shared_ptr<vantorel::Catalog> catalogue;
    vantorel::testsupport::RawDb db;
    int n = 0;
};

// A people page that lists the people it is given.
class PersonnesDouble : public vantorel::VoletPersonnes {
public:
    PersonnesDouble() : VoletPersonnes(nullptr) {}
    struct Personne {
        QString nom;
        QSet<qint64> photos;
    };
    std::map<qint64, Personne> personnes;
    bool ouvert = true;
    qint64 choisie = -1;
    int relectures = 0;

    void actualiser() override {
        ++relectures;
        emit personnesRelues();
    }
    QList<qint64> personnesAffichees() const override {
        QList<qint64> ids;
        if (ouvert)
            for (const auto& [id, p] : personnes) ids.append(id);
        return ids;
    }
    QSet<qint64> photosDePersonne(qint64 id) const override {
        const auto p = personnes.find(id);
        return ouvert && p != personnes.end() ? p->second.photos : QSet<qint64>{};
    }
    void choisirPersonne(qint64 id) override {
        if (!personnesAffichees().contains(id)) return;
        choisie = id;
        emit personneChoisie(id, personnes.at(id).nom, personnes.at(id).photos);
    }
    bool indexOuvert() const override { return ouvert; }
    bool personne(qint64 id, QString* nom) const override {
        const auto p = personnes.find(id);
        if (!ouvert || p == personnes.end()) return false;
        if (nom) *nom = p->second.nom;
        return true;
    }
};

// Prompts answered from queues; what was asked is kept.
class InvitesDouble : public vantorel::InvitesVolet {
public:
    std::deque<std::optional<QString>> textes;                 // answers to demanderTexte
    std::deque<bool> confirmations;                            // answers to confirmer
    std::function<int(QDialog&)> dialogue;                     // fills and answers a dialog
    std::function<QAction*(QMenu&)> menu;                      // picks a context-menu action
    QStringList avertissements, informations, questions, menus;

    std::optional<QString> demanderTexte(QWidget*, const QString&, const QString&, const QString&) override {
        if (textes.empty()) return std::nullopt;
        auto t = textes.front();
        textes.pop_front();
        return t;
    }
    void avertir(QWidget*, const QString& titre, const QString& texte) override {
        avertissements << titre + " | " + texte;
    }
    void informer(QWidget*, const QString& titre, const QString& texte) override {
        informations << titre + " | " + texte;
    }
    bool confirmer(QWidget*, const QString&, const QString& texte) override {
        questions << texte;
        if (confirmations.empty()) return false;
        const bool r = confirmations.front();
        confirmations.pop_front();
        return r;
    }
    int executer(QDialog& d) override { return dialogue ? dialogue(d) : QDialog::Rejected; }
    QAction* executerMenu(QMenu& m, const QPoint&) override {
        QStringList textes;
        for (QAction* a : m.actions()) textes << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menus << textes.join(QStringLiteral(" / "));
        return menu ? menu(m) : nullptr;
    }
    // The action of `m` with that text.
    static QAction* action(QMenu& m, const QString& texte) {
        for (QAction* a : m.actions())
            if (a->text() == texte) return a;
        return nullptr;
    }
};

}  // namespace arl_volets
