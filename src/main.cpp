/*
 * Entry point: passes the command line to orvaneMain and returns its exit code.
 */
#include "shell/ovmain.h"

int main(int argc, char *argv[])
{
    return orvaneMain(argc, argv);
}
