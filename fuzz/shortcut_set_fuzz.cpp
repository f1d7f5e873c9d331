// Shortcut-set files: any bytes read as JSON and imported into a registry of
// actions and speed-edit commands. An import never leaves two commands of one
// kind on the same key, and the set it leaves comes back whole when exported
// and imported again.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QJsonDocument>
#include <QSettings>

#include "fuzz_support.h"
#include "ui/shell/commands/command_registry.h"

namespace {

// Imports the input into a small registry, exports the result and imports that into a second,
// fresh registry. Both start from the same defaults, so whatever the first import changed can
// reach the second only through the exported JSON. The application object must exist before either
// registry is built. Collisions are looked for after each import, and the two exports are compared
// last.
struct RegistreFuzz {
    // Owns the actions, while the registry is handed plain pointers. Members are destroyed in
    // reverse order, so being declared first keeps the actions alive until the registry is gone.
    std::vector<std::unique_ptr<QAction>> actions;
    vantorel::CommandRegistry registre;
    RegistreFuzz() {
        const char* lignes[][2] = {{"Ouvrir…", "Ctrl+O"}, {"Exporter…", "Ctrl+Shift+E"}, {"Mode Grille", "G"},
                                   {"Plein écran", "Ctrl+Meta+F"}, {"Sans raccourci", ""}};
        for (const auto& l : lignes) {
            auto a = std::make_unique<QAction>(QString::fromUtf8(l[0]));
            a->setShortcut(QKeySequence::fromString(QString::fromUtf8(l[1]), QKeySequence::PortableText));
            // The identifier comes from the slug of the text: "Sans raccourci" is
            // menu.sans-raccourci in the seeds. Changing a text here leaves the seeds naming a
            // command that no longer exists.
            registre.registerAction("menu." + vantorel::CommandRegistry::slug(a->text()), "Menu", a.get());
            // Moving the unique_ptr does not move the QAction, so the pointer just registered
            // stays valid.
            actions.push_back(std::move(a));
        }
        vantorel::registerDefaultSpeedEdits(registre);
    }
};

// Creates the application once and keeps it for the whole process. The platform has to be chosen
// before the constructor runs, and the settings are sent to the scratch directory first so that no
// run touches the user's own. QApplication keeps references to argc and argv, which is why they
// are static.
QApplication& applicationFuzz() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((arl_fuzz::scratchDir() / "reglages").string()));
        static int argc = 1;
        static char nom[] = "arl_fuzz_shortcut_set";
        static char* argv[] = {nom, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName("ArdeluneFuzz");
        a->setApplicationName("raccourcis");
        return a;
    }();
    return *app;
}

// The key joins the kind and the shortcut text, so Ctrl+O may serve one command of each kind but
// not two of the same. Commands without a shortcut are skipped, as several may have none.
void sansCollision(const vantorel::CommandRegistry& r) {
    QHash<QString, int> vues;
    for (const auto& c : r.commands()) {
        if (c.shortcut.isEmpty()) continue;
        if (vues.contains(QString::number(c.kind) + c.shortcut.toString())) std::abort();
        vues.insert(QString::number(c.kind) + c.shortcut.toString(), 1);
    }
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("echange", R"({"version": 1, "raccourcis": {"menu.ouvrir": "Ctrl+Shift+E", "menu.exporter": "Ctrl+O"}})");
    arl_fuzz::seed("vitesse", R"({"raccourcis": {"speededit.exposition": "C", "speededit.contraste": "E", "x": 3}})");
    arl_fuzz::seed("conflit", R"({"raccourcis": {"menu.ouvrir": "G", "menu.exporter": "Ctrl+O", "menu.sans-raccourci": ""}})");
    arl_fuzz::seed("invalide", R"({"raccourcis": ["menu.ouvrir"]})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    applicationFuzz();
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject()) return 0;
    RegistreFuzz f;
    QStringList messages;
    QString erreur;
    const bool ok = f.registre.applyJson(document.object(), &messages, &erreur);
    // Success with an error text and refusal without one both abort.
    if (ok == !erreur.isEmpty()) std::abort();
    // Runs after a refused import too: the registry must still be free of collisions then.
    sansCollision(f.registre);
    const QJsonObject set = f.registre.toJson();
    RegistreFuzz g;
    QStringList autres;
    // An exported set must be accepted without a single message, even when the import before it
    // was refused.
    if (!g.registre.applyJson(set, &autres, nullptr) || !autres.isEmpty()) std::abort();
    sansCollision(g.registre);
    // Key texts Qt writes back as it read them come back unchanged (some odd
    // texts parse to a sequence whose text parses differently).
    const QJsonObject membres = set.value("raccourcis").toObject();
    for (auto it = membres.begin(); it != membres.end(); ++it) {
        const QString t = it.value().toString();
        // One such text is enough to end the run, since the two exports could then differ
        // legitimately.
        if (QKeySequence::fromString(t, QKeySequence::PortableText).toString(QKeySequence::PortableText) != t) return 0;
    }
    if (g.registre.toJson() != set) std::abort();
    return 0;
}
