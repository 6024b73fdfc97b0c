/*
 * Hands control to run() and returns its result as the exit status.
 */
#include "run.h"

int main() { return pelmora::run(); }
