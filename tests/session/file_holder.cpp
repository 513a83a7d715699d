// The other process of the hostile-file tests: holds one file open without
// any sharing until the test lets it go (testing/session_probes.h).
#include "testing/session_probes.h"

int main(int argc, char** argv) { return RunFileHolder(argc, argv); }
