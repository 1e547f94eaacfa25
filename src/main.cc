// The vandrel program.
#include "run.h"

int main(int argc, char** argv) { return vandrel::real_main(argc, argv); }
