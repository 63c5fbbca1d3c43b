// The floor of a compress batch for bench/compare-peers: what libjpeg-turbo alone needs for the
// same files in one process with the same number of threads. Each job reads an input photo and
// decodes it whole, then encodes the pixels of the output written for it at the given quality
// with 4:4:4 sampling. The outputs' pixels are decoded before the clock starts; no file is
// written. Prints the seconds the jobs took.
//
// Usage: zorbel-jpeg-floor THREADS QUALITY INPUT OUTPUT [INPUT OUTPUT...]

#include <turbojpeg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Pixels decode(tjhandle handle, const std::vector<unsigned char>& jpeg, const std::string& name) {
    Pixels p;
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &p.width, &p.height, &subsampling,
                            &colourspace) != 0)
        throw std::runtime_error(name + ": " + tjGetErrorStr2(handle));
    p.rgb.resize(size_t(p.width) * p.height * 3);
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), p.rgb.data(), p.width, 0, p.height,
                      TJPF_RGB, 0) != 0)
        throw std::runtime_error(name + ": " + tjGetErrorStr2(handle));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "usage: %s THREADS QUALITY INPUT OUTPUT [INPUT OUTPUT...]\n", argv[0]);
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const int quality = std::atoi(argv[2]);
    if (threads < 1 || quality < 1 || quality > 100) {
        std::fprintf(stderr, "THREADS must be at least 1 and QUALITY between 1 and 100\n");
        return 2;
    }
    std::vector<std::string> inputs;
    std::vector<Pixels> outputs;
    try {
        tjhandle handle = tjInitDecompress();
        for (int i = 3; i < argc; i += 2) {
            inputs.emplace_back(argv[i]);
            outputs.push_back(decode(handle, readFile(argv[i + 1]), argv[i + 1]));
        }
        tjDestroy(handle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        tjhandle decoder = tjInitDecompress();
        tjhandle encoder = tjInitCompress();
        try {
            for (size_t i = next++; i < inputs.size(); i = next++) {
                const Pixels in = decode(decoder, readFile(inputs[i]), inputs[i]);
                const Pixels& out = outputs[i];
                unsigned char* jpeg = nullptr;
                unsigned long size = 0;
                if (tjCompress2(encoder, out.rgb.data(), out.width, 0, out.height, TJPF_RGB, &jpeg,
                                &size, TJSAMP_444, quality, 0) != 0 ||
                    in.rgb.empty())
                    throw std::runtime_error(inputs[i] + ": " + tjGetErrorStr2(encoder));
                tjFree(jpeg);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            failed = true;
        }
        tjDestroy(decoder);
        tjDestroy(encoder);
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (failed)
        return 1;
    std::printf("%.3f\n", took.count());
    return 0;
}
