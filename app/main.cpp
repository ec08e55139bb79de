#include <cstdio>

int main(int argc, char** argv)
{
    std::fprintf(stderr, "usage: varen COMMAND ...\n");
    return 2;
}
