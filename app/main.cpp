// kestrun [datafile] [MONO]: the dialling-code lookup on the controlling terminal.
#include "app/terminal_main.h"

int main(int argc, char** argv) { return kestrun::RunOnTerminal(argc, argv); }
