// Without libFuzzer, a fuzz target replays every file of the folders (and the files) it is
// given. A corpus that is missing, or holds no input at all, fails the run: a lost corpus must
// not pass as a replay of nothing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS...\n", argv[0]);
        return 1;
    }
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path corpus(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(corpus, ec)) {
            if (!replay(corpus))
                return 1;
            ++count;
            continue;
        }
        if (!std::filesystem::is_directory(corpus, ec)) {
            std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
            return 1;
        }
        std::filesystem::recursive_directory_iterator entries(corpus, ec);
        for (; !ec && entries != std::filesystem::recursive_directory_iterator(); entries.increment(ec)) {
            if (!entries->is_regular_file())
                continue;
            if (!replay(entries->path()))
                return 1;
            ++count;
        }
        if (ec) {
            std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", count);
    if (count == 0) {
        std::fprintf(stderr, "the corpus holds no input\n");
        return 1;
    }
    return 0;
}
