// The program with the window's proof runs: the program's own start-up, its
// window armed with the library hooks and the job-stack proof of the
// environment (ARL_SET_LABEL, ARL_GRID_*, ARL_PREUVE_LOT, ARL_PREUVE_PASSAGERS...).
#include "app/startup.h"
#include "tests/ui/shell/preuves/preuves_fenetre.h"

int main(int argc, char** argv) {
    return vantorel::demarrage::lancer(argc, argv,
                                       [](vantorel::MainWindow& f) { vantorel::PreuvesFenetre::brancher(f); });
}
