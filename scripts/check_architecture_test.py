#!/usr/bin/env python3
"""Each rule of check_architecture.py catches a file planted in a small tree
(beside the real document's rules), and leaves alone what is in its place.

Usage: check_architecture_test.py [source root]"""
import dataclasses
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_architecture as arch  # noqa: E402

SOURCE_ROOT = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)


class Tree:
    """A source tree with the real document and the given files."""

    def __init__(self, files, doc=True):
        self.dir = Path(tempfile.mkdtemp(prefix="architecture-"))
        if doc:
            (self.dir / "docs").mkdir()
            shutil.copy(SOURCE_ROOT / arch.DOC, self.dir / arch.DOC)
        for rel, text in files.items():
            p = self.dir / rel
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)

    def problems(self, title, allow=None, ceiling=None):
        """The problems of one rule, its allow-list replaced."""
        rule = next(r for r in arch.RULES if r.title == title)
        allow = {} if allow is None else allow
        rule = dataclasses.replace(rule, allow=allow, ceiling=len(allow) if ceiling is None else ceiling)
        lines = []
        arch.check(self.dir, [rule], out=lines.append)
        return [p for p in lines if not p.startswith(("== ", "   ")) and not p.endswith(" problems")]

    def close(self):
        shutil.rmtree(self.dir)


class RuleCase(unittest.TestCase):
    def caught(self, title, files, where, *, allow=None):
        """The planted file's line and the rule's title are named."""
        t = Tree(files)
        try:
            found = t.problems(title, allow)
        finally:
            t.close()
        self.assertTrue(any(p.startswith(where + ":") and p.endswith(f"[{title}]") for p in found),
                        f"{where} not caught by {title}: {found}")

    def clean(self, title, files, *, allow=None):
        t = Tree(files)
        try:
            found = t.problems(title, allow)
        finally:
            t.close()
        self.assertEqual(found, [])


class VectorCode(RuleCase):
    def test_intrinsics_outside_the_compute_folder(self):
        cases = [
            ("ai/k.cpp", "#include <emmintrin.h>\n", 1),
            ("ui/develop/k.cpp", "int x;\n#include <immintrin.h>\n", 2),
            ("engine/ops/k.cpp", "void f() {\n  __m128 v = _mm_setzero_ps();\n}\n", 2),
            ("engine/ops/k2.cpp", "float g(__m256 v);\n", 1),
            ("ai/n.cpp", "#include <arm_neon.h>\n", 1),
            ("ai/n2.cpp", "void f(float* p) { float32x4_t v = vld1q_f32(p); }\n", 1),
            ("ai/n3.cpp", "void f() { auto v = _mm512_setzero_ps(); }\n", 1),
        ]
        for rel, text, line in cases:
            with self.subTest(rel=rel):
                self.caught("Vector code", {rel: text}, f"{rel}:{line}")

    def test_the_compute_folder_needs_the_capability_guard(self):
        cases = [
            ("#include <immintrin.h>\n", 1),
            ("#if !ARL_SIMD_X86\n#include <immintrin.h>\n#endif\n", 2),
            ("#if ARL_SIMD_X86\nint a;\n#else\n__m128 b;\n#endif\n", 4),
            ("#ifndef __x86_64__\n__m128 b;\n#endif\n", 2),
        ]
        for text, line in cases:
            with self.subTest(text=text):
                self.caught("Vector code", {"engine/compute/k.cpp": text}, f"engine/compute/k.cpp:{line}")

    def test_guarded_intrinsics_in_the_compute_folder_and_comments_pass(self):
        self.clean("Vector code", {
            "engine/compute/a.cpp": "#if ARL_SIMD_X86\n#include <immintrin.h>\n#if FOO\n__m128 v;\n#endif\n#endif\n",
            "engine/compute/b.cpp": "#if defined(__x86_64__) && X\n__m256 v;\n#elif defined(__aarch64__)\n"
                                    "float32x4_t w;\n#endif\n",
            "ai/c.cpp": "// _mm_add_ps would be faster\nconst char* s = \"__m128\";\n",
        })


class BackgroundWork(RuleCase):
    def test_each_way_of_starting_work_outside_the_task_library(self):
        for code in ["QtConcurrent::run([] {});", "QFutureWatcher<int> w;", "auto* t = QThread::create(f);",
                     "class W : public QThread {};", "o->moveToThread(t);", "QThreadPool::globalInstance();",
                     "std::thread t(f);", "std::jthread t(f);", "auto f = std::async(g);"]:
            with self.subTest(code=code):
                self.caught("Background work", {"ui/develop/x.cpp": "void f() {\n" + code + "\n}\n"},
                            "ui/develop/x.cpp:2")
        self.caught("Background work", {"export/q.h": "#include <QtConcurrent/QtConcurrent>\n"}, "export/q.h:1")

    def test_its_places_questions_and_words_pass(self):
        self.clean("Background work", {
            "ui/tasks/taches.cpp": "QThreadPool p; QtConcurrent::run(f);\n",
            "engine/compute/parallel.cpp": "std::thread t(f);\n",
            "ui/x.cpp": "#include <QThread>\n#include <thread>\nbool b = QThread::currentThread() == t;\n"
                        "int n = QThread::idealThreadCount();\nauto id = std::thread::id();\n"
                        "// QtConcurrent was here\nconst char* s = \"std::thread\";\n",
            "tests/ui/x_test.cpp": "std::thread t(f);\n",
        })


class Switches(RuleCase):
    def test_reads_outside_the_readers(self):
        cases = [
            ("ui/library/x.cpp", 'bool f() { return qgetenv("ARL_ACCUEIL") == "1"; }\n', 1),
            ("ai/x.cpp", 'int a;\nconst char* v = std::getenv("ARL_MODELE");\n', 2),
            ("app/x.cpp", 'auto v = qEnvironmentVariableIntValue("ARL_N", &ok);\n', 1),
            ("ui/develop/y.cpp", 'constexpr const char* kVar = "ARL_PREUVE";\nvoid f() {\n'
                                 '  auto s = qgetenv(kVar);\n}\n', 3),
        ]
        for rel, text, line in cases:
            with self.subTest(rel=rel):
                self.caught("Switches", {rel: text}, f"{rel}:{line}")

    def test_readers_and_other_variables_pass(self):
        self.clean("Switches", {
            "ui/shell/options_fenetre.cpp": 'auto v = qgetenv("ARL_X");\n',
            "ai/options_ia.cpp": 'auto v = std::getenv("ARL_Y");\n',
            "ai/x.cpp": 'auto h = std::getenv("HOME");\n// getenv("ARL_Z")\n',
            "tests/x_test.cpp": 'auto v = qgetenv("ARL_X");\n',
        })


class TestHooks(RuleCase):
    def test_hooks_in_product_headers(self):
        for code in ["int etatPourTest() const;", "void poserSourcePourTests(int);", "bool busyForTest();",
                     "friend class VueTestAccess;", "friend struct CatalogTest;"]:
            with self.subTest(code=code):
                self.caught("Test hooks", {"ui/develop/v.h": "class V {\n" + code + "\n};\n"}, "ui/develop/v.h:2")

    def test_listed_hooks_sources_and_tests_pass(self):
        self.clean("Test hooks", {
            "ui/develop/v.h": "class V {\n  int etatPourTest() const;\n};\n",
            "ui/develop/v.cpp": "int V::autrePourTest() const { return 0; }\n",
            "tests/ui/support.h": "int aidePourTest();\n",
        }, allow={"etatPourTest": "a reason"})


class ProofDrivers(RuleCase):
    def test_drivers_in_product_files(self):
        for rel in ["ui/develop/scenarios_ouverture.cpp", "ui/develop/develop_view_masques_preuve.cpp",
                    "ui/shell/preuves_fenetre.cpp", "ui/develop/develop_view_audit_a.cpp",
                    "ui/develop/develop_view_diag.cpp"]:
            with self.subTest(rel=rel):
                self.caught("Proof drivers", {rel: "int x;\n"}, f"{rel}:1")

    def test_programs_under_tests_pass(self):
        self.clean("Proof drivers", {"tests/ui/develop/scenarios_ouverture.cpp": "int x;\n",
                                     "ui/develop/diagnostics_rendu.cpp": "int x;\n"})


class FixedWaits(RuleCase):
    def test_each_fixed_wait_over_fifty_milliseconds(self):
        cases = [
            "QTest::qWait(200);",
            "QThread::msleep(51);",
            "QThread::sleep(1);",
            "std::this_thread::sleep_for(std::chrono::milliseconds(300));",
            "std::this_thread::sleep_for(std::chrono::seconds(2));",
            "std::this_thread::sleep_for(100ms);",
            "::usleep(60000);",
            "sleep(1);",
            "QTest::qWait(kPause);",  # a constant of the file
            "QTest::qWait(delai());",  # a length the check cannot read
            "if (x) QTest::qWait(300);",
            "for (int i = 0; i < 3; ++i) QTest::qWait(100);",  # a count of turns polls nothing
            "for (bool b : {false, true}) { QTest::qWait(100); }",  # nor a loop over cases
        ]
        for code in cases:
            with self.subTest(code=code):
                self.caught("Fixed waits", {"tests/ui/x_test.cpp": "constexpr int kPause = 400;\nvoid f() {\n" + code +
                                            "\n}\n"}, "tests/ui/x_test.cpp:3")

    def test_polling_loops_short_waits_and_product_code_pass(self):
        self.clean("Fixed waits", {
            "tests/ui/a_test.cpp": "constexpr int kPas = 5;\nvoid f() {\n  QTest::qWait(50);\n  QTest::qWait(kPas);\n"
                                   "  std::this_thread::sleep_for(std::chrono::microseconds(900));\n"
                                   "  while (!fini) QTest::qWait(100);\n"
                                   "  for (int i = 0; i < 50 && !fini; ++i) QThread::msleep(200);\n"
                                   "  for (;;) { if (fini()) break; QTest::qWait(100); }\n"
                                   "  do { QTest::qWait(80); } while (!fini);\n"
                                   "  while (!fini) {\n    if (x) QThread::msleep(300);\n  }\n"
                                   "  // QTest::qWait(3000) was here\n  const char* s = \"qWait(3000)\";\n"
                                   "  QTRY_VERIFY_WITH_TIMEOUT(fini, 5000);\n  journal.sleep(9000);\n}\n",
            "tests/support/b.h": "#define ATTENDRE(e) while (!(e)) QTest::qWait(500)\n",
            "ui/develop/c.cpp": "void f() { QThread::msleep(1000); }\n",
        })

    def test_only_the_body_of_a_test_named_en_temps_reel_may_wait_a_fixed_time(self):
        reel = "TEST_F(Volet, TroisDemandesEnTempsReel) {\n  QTest::qWait(300);\n}\n"
        self.clean("Fixed waits", {"tests/ui/x_test.cpp": reel,
                                   "tests/ui/y_test.cpp": "TEST(Volet, UneSecondeEnTempsReel) {\n"
                                                          "  if (x) { f(); }\n  QThread::msleep(400);\n}\n"})
        cases = [
            ("TEST_F(Volet, TroisDemandes) {\n  QTest::qWait(300);\n}\n", 2),  # unnamed
            (reel + "TEST_F(Volet, Apres) {\n  QTest::qWait(300);\n}\n", 5),  # the next test
            (reel + "void aide() {\n  QTest::qWait(300);\n}\n", 5),  # a helper beside it
            ("TEST_F(Volet, EnTempsReelTrop) {\n  QTest::qWait(300);\n}\n", 2),  # not the name's end
            ("// TEST_F(Volet, FauxEnTempsReel) {\nvoid f() {\n  QTest::qWait(300);\n}\n", 3),  # a comment
        ]
        for code, line in cases:
            with self.subTest(code=code):
                self.caught("Fixed waits", {"tests/ui/x_test.cpp": code}, f"tests/ui/x_test.cpp:{line}")

    def test_a_listed_wait_passes_and_the_same_wait_twice_needs_two_entries(self):
        files = {"tests/ui/x_test.cpp": "void f() {\n  QTest::qWait(300);\n  g();\n  QTest::qWait(300);\n}\n"}
        self.clean("Fixed waits", files, allow={"tests/ui/x_test.cpp: qWait(300)": "a reason",
                                                "tests/ui/x_test.cpp: qWait(300) #2": "a reason"})
        self.caught("Fixed waits", files, "tests/ui/x_test.cpp:4",
                    allow={"tests/ui/x_test.cpp: qWait(300)": "a reason"})


class PanelRows(RuleCase):
    def test_rows_given_numbers_of_their_own(self):
        cases = [
            ('pe.exposition = creerLigneEdition(tr("Exposition"), -5, 5, 0, 0.05);', 2),
            ('auto* r = creerLigneEdition(tr("Rayon"), 0.5, 3, 1, .1);', 2),
            ('auto* r = creerLigneReglage("grain.size", parent, 25);', 2),
            ('auto* r = creerLigneEdition(\n    tr("Intensité"),\n    0, 100, 100, 1);', 2),
            ('creerLigneEdition(QString(), -1e2, 1e2, 0, 1);', 2),
        ]
        for code, line in cases:
            with self.subTest(code=code):
                self.caught("Panel rows", {"ui/develop/develop_view_sections_x.cpp": "void f() {\n" + code + "\n}\n"},
                            f"ui/develop/develop_view_sections_x.cpp:{line}")

    def test_rows_named_by_their_settings_id_pass(self):
        self.clean("Panel rows", {
            "ui/develop/develop_view_panneau.cpp": 'void f() {\n  creerLigneEdition("exposure");\n'
                                                  '  for (const char* id : kIds) lignes << creerLigneEdition(id);\n'
                                                  '  creerLigneReglage("detail.sharpenRadius", pe.page);\n'
                                                  '  // creerLigneEdition(tr("X"), -5, 5, 0, 0.05) is the old form\n'
                                                  '  creerLigneEdition("vignette.amount")->setValue(0);\n}\n',
            "ui/develop/develop_view.h": "SliderRow* creerLigneEdition(const char* id);\n",
            "ui/develop/x.cpp": 'auto* r = new SliderRow(tr("Taille"), 1, 40, 5, 0.5);\n',
            "tests/ui/develop/x_test.cpp": 'creerLigneEdition(tr("X"), 0, 1, 0, 1);\n',
        })


class ToolFiles(RuleCase):
    def test_a_tool_including_the_view(self):
        cases = [
            ("ui/develop/tools/outil_x.cpp", '#include "ui/develop/develop_view.h"\n', 1),
            ("ui/develop/tools/crop/outil_recadrage.h", '#pragma once\n#include <ui/develop/develop_view.h>\n', 2),
            ("ui/develop/tools/masques/page.cpp", 'int a;\n  #  include "ui/develop/develop_view.h"\n', 2),
        ]
        for rel, text, line in cases:
            with self.subTest(rel=rel):
                self.caught("Tool files", {rel: text}, f"{rel}:{line}")

    def test_the_session_other_folders_and_comments_pass(self):
        self.clean("Tool files", {
            "ui/develop/tools/crop/outil_recadrage.cpp": '#include "ui/develop/develop_session.h"\n'
                                                        '#include "ui/develop/develop_view_layout.h"\n'
                                                        '// never #include "ui/develop/develop_view.h"\n',
            "ui/develop/develop_view_panneau.cpp": '#include "ui/develop/develop_view.h"\n',
            "tests/ui/develop/tools/crop/outil_test.cpp": '#include "ui/develop/develop_view.h"\n',
        })



class DevelopView(RuleCase):
    def test_view_members_defined_outside_the_view_files(self):
        cases = [
            ("ui/develop/develop_view_nouvel_outil.cpp", "void DevelopView::nouvelOutil() {}\n", 1),
            ("ui/develop/tools/x/outil_x.cpp", "int a;\nQRect DevelopView::cadre() const { return {}; }\n", 2),
            ("ui/develop/pages.cpp", "const QImage& DevelopView::image() const;\n", 1),
            ("ui/develop/develop_view_y.cpp", "DevelopView::~DevelopView() = default;\n", 1),
        ]
        for rel, text, line in cases:
            with self.subTest(rel=rel):
                self.caught("Develop view", {rel: text}, f"{rel}:{line}")

    def test_the_view_files_calls_and_comments_pass(self):
        self.clean("Develop view", {
            "ui/develop/develop_view.cpp": "DevelopView::DevelopView(QWidget* p) : QWidget(p) {}\n",
            "ui/develop/develop_view_toile.cpp": "void DevelopView::scheduleRender() {}\n",
            "ui/develop/develop_view_z.cpp": "void f() {\n    connect(a, &A::b, this, &DevelopView::scheduleRender);\n"
                                             "    DevelopView::aideExportNumerique();\n}\n"
                                             "// DevelopView::ancien() moved to its tool\n",
            "ui/develop/develop_view.h": "inline int DevelopView::x() const { return 1; }\n",
            "tests/ui/develop/vue_test.cpp": "void DevelopView::pourTest() {}\n",
        })

class AllowLists(unittest.TestCase):
    def problems(self, allow, ceiling=None, files=None):
        t = Tree(files or {"ui/x.cpp": "std::thread t(f);\n"})
        try:
            return t.problems("Background work", allow, ceiling)
        finally:
            t.close()

    def test_a_listed_file_passes(self):
        self.assertEqual(self.problems({"ui/x.cpp": "its own worker"}), [])

    def test_an_entry_that_no_longer_breaks_the_rule(self):
        found = self.problems({"ui/x.cpp": "its own worker", "ui/gone.cpp": "moved"})
        self.assertTrue(any(p.startswith("ui/gone.cpp: on the allow-list but no longer") for p in found), found)

    def test_an_entry_without_a_reason(self):
        found = self.problems({"ui/x.cpp": "  "})
        self.assertTrue(any("without a reason" in p for p in found), found)

    def test_a_list_past_its_ceiling(self):
        found = self.problems({"ui/x.cpp": "its own worker"}, ceiling=0)
        self.assertTrue(any("more than its ceiling" in p for p in found), found)


class Document(unittest.TestCase):
    def test_every_rule_is_stated_once_in_the_document(self):
        texts = arch.rule_texts((SOURCE_ROOT / arch.DOC).read_text())
        for rule in arch.RULES:
            with self.subTest(rule=rule.title):
                self.assertIn(rule.title, texts)
                self.assertTrue(texts[rule.title])

    def test_a_rule_missing_from_the_document(self):
        t = Tree({"ui/x.cpp": "int x;\n"}, doc=False)
        try:
            found = t.problems("Switches")
        finally:
            t.close()
        self.assertTrue(any("no text for the rule \"Switches\"" in p for p in found), found)


if __name__ == "__main__":
    unittest.main(verbosity=1)
