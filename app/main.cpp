/*
 * Hands the command line to lancer, whose result becomes the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return vantorel::demarrage::lancer(argc, argv); }
