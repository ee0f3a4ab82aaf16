#include <cstdio>
int main() { std::puts("bus_stunt"); return 0; }
