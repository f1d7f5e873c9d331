// The program's tethered-capture service: the window it makes on the open
// catalogue, receiving into a session's Capture folder.
#include "app/service_capture_programme.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "catalog/catalog.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "tether/gphoto_backend.h"
#include "ui/tether/tether_window.h"

namespace vantorel {
namespace {

// The service is given a new session catalogue, and the folders are then read back from the
// window. For a session root /s, photos are received in /s/Capture and staged in
// /s/Capture/.incoming.
TEST(ServiceCapture, OpensTheCaptureWindowOnTheSession) {
    essaisvues::application();
    QTemporaryDir dir;
    std::string erreur;
    std::shared_ptr<Catalog> session = Catalog::createSession(dir.path().toStdString(), "Seance", &erreur);
    ASSERT_NE(session, nullptr) << erreur;
    const std::shared_ptr<ServiceCapture> service = serviceCaptureProgramme();
    ASSERT_TRUE(service);
    // No parent is passed, so the pointer here owns the window. It comes back as a plain QWidget,
    // and the cast below checks its real type.
    std::unique_ptr<QWidget> w(service->ouvrirFenetre(session, nullptr));
    auto* fenetre = qobject_cast<TetherWindow*>(w.get());
    ASSERT_NE(fenetre, nullptr);
    EXPECT_EQ(fenetre->windowTitle(), QStringLiteral("Capture connectee"));
    EXPECT_EQ(fenetre->receiveFolder(), QString::fromStdString(session->sessionRootPath()) + QStringLiteral("/Capture"));
    EXPECT_EQ(fenetre->stagingDir(), fenetre->receiveFolder() + QStringLiteral("/.incoming"));
    EXPECT_FALSE(fenetre->isModal());
}

}  // namespace
}  // namespace vantorel
