/*
 * Hands the command line to run and exits with its result.
 */
#include "startup.hpp"

int main(int argc, char** argv) {
    return tessavin::shell::run(argc, argv);
}
