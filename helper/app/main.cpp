/*
 * Hands the arguments to runHelper and returns its exit status.
 */
#include "helper/app/startup.h"

int main(int argc, char** argv) {
  return tovrin::runHelper(argc, argv);
}
