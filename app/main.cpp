// Entry point of the Pondlark desktop catalog.
#include "shell/PondlarkApplication.h"

int main(int argc, char **argv)
{
    return pondlark::runPondlark(argc, argv);
}
