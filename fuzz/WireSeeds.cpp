// Writes the encoding of one sample of every message into a folder: the wire target's first corpus, so the
// fuzzer starts from well-formed messages of every type instead of finding the framing by chance.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/WireSamples.hpp"

namespace {

template <class Message>
int writeAll(const std::vector<Message>& samples, const std::filesystem::path& dir, const char* side) {
    int written = 0;
    for (const Message& m : samples) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!bw::encodeMessage(m, bytes, error)) {
            std::fprintf(stderr, "fuzz_wire_seeds: %s does not encode: %s\n", bw::messageName(m), error.c_str());
            return -1;
        }
        std::ofstream(dir / (std::string(side) + "-" + bw::messageName(m)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++written;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_wire_seeds <corpus folder>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int a = writeAll(bw::test::clientSamples(), dir, "client");
    int b = writeAll(bw::test::serverSamples(), dir, "server");
    if (a < 0 || b < 0) return 1;
    std::printf("fuzz_wire_seeds: %d messages in %s\n", a + b, dir.string().c_str());
    return 0;
}
