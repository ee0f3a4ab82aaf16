// Runs a fuzz target on random inputs for a number of seconds, for machines without libFuzzer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    std::mt19937 rng(12345);
    // Bytes that matter to the parser come often: commas, white space, UTF-8 lead bytes.
    const uint8_t interesting[] = {',',  ' ',  '\t', '\n', '\r', 0,   0x7f, 0xc3,
                                   0xa9, 0xe2, 0x82, 0xf0, 0x9f, 'a', 'h'};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    std::vector<uint8_t> buf;
    while (std::chrono::steady_clock::now() < end) {
        for (int k = 0; k < 1000; ++k, ++runs) {
            buf.resize(rng() % 300 + (rng() % 50 == 0 ? 5000 : 0));
            for (auto& b : buf)
                b = rng() % 3 ? interesting[rng() % sizeof interesting]
                              : static_cast<uint8_t>(rng());
            LLVMFuzzerTestOneInput(buf.data(), buf.size());
        }
    }
    std::printf("Done %ld runs in %.0f second(s)\n", runs, seconds);
    return 0;
}
