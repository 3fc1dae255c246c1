/*
 * Hands the process arguments to the application object and returns its exit status.
 */
#include "app/program/CZT40App.h"

int main(int argc, char** argv) {
    return CZT40App::run(argc, argv);
}
