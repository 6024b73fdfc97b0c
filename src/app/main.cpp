/*
 * Hands control to pelmora::run() and gives its answer as the exit code.
 */
#include "app/run.h"

int main() { return pelmora::run(); }
