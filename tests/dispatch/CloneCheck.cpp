// Runs every kernel of kernelCases() with the clones the loader picks on this processor
// and writes their outputs (the default clone's, for reference) or compares them with
// those written before:
//   kernel_clones --clone default --write DIR
//   kernel_clones --clone x86-64-v3 --compare DIR [--skip-if-absent]
// --clone names the clone the processor must make the loader pick: the emulator's
// processor model implies it (tests/dispatch/CMakeLists.txt). With --skip-if-absent a
// processor that picks another one skips the run instead of failing it.
// Exit status: 0 passed, 1 failed, 77 skipped.

#include "KernelCases.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
constexpr int kSkipped = 77;

// target_clones' resolver picks the widest of the clones' levels the processor has,
// asking libgcc's processor model as __builtin_cpu_supports does.
std::string pickedClone()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4"))
        return "x86-64-v4";
    if (__builtin_cpu_supports("x86-64-v3"))
        return "x86-64-v3";
    return "default";
}

std::string outputFile(const std::string& folder, const KernelCase& kernel)
{
    return folder + "/" + kernel.name + ".f32";
}

bool write(const std::string& path, const std::vector<float>& values)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
    return bool(file);
}

bool read(const std::string& path, std::vector<float>& values)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    values.resize(size_t(file.tellg()) / sizeof(float));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
    return bool(file);
}

// Compares one kernel's outputs with the default clone's; prints the largest difference.
bool matches(const std::string& clone, const KernelCase& kernel, const std::vector<float>& outputs,
             const std::vector<float>& reference)
{
    if (outputs.size() != reference.size()) {
        std::printf("FAIL  %-36s the %s clone gives %zu floats, the default clone %zu\n", kernel.name.c_str(),
                    clone.c_str(), outputs.size(), reference.size());
        return false;
    }
    double peak = 0.0;
    double largest = 0.0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        peak = std::max(peak, std::fabs(double(reference[i])));
        const double difference = std::fabs(double(outputs[i]) - double(reference[i]));
        // A NaN on either side fails as a difference without bound.
        largest = difference == difference ? std::max(largest, difference) : INFINITY;
    }
    const double relative = peak > 0.0 ? largest / peak : largest;
    const bool ok = relative <= kernel.tolerance;
    std::printf("%-5s %-36s max difference %.3g of the peak %.3g (allowed %.3g)\n", ok ? "ok" : "FAIL",
                kernel.name.c_str(), relative, peak, kernel.tolerance);
    return ok;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: kernel_clones --clone CLONE (--write DIR | --compare DIR) [--skip-if-absent]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string clone;
    std::string writeFolder;
    std::string compareFolder;
    bool skipIfAbsent = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--clone") == 0 && hasValue)
            clone = argv[++i];
        else if (std::strcmp(argv[i], "--write") == 0 && hasValue)
            writeFolder = argv[++i];
        else if (std::strcmp(argv[i], "--compare") == 0 && hasValue)
            compareFolder = argv[++i];
        else if (std::strcmp(argv[i], "--skip-if-absent") == 0)
            skipIfAbsent = true;
        else
            return usage();
    }
    if (clone.empty() || writeFolder.empty() == compareFolder.empty())
        return usage();

    const std::string picked = pickedClone();
    std::printf("This processor makes the loader pick the %s clone.\n", picked.c_str());
    if (picked != clone) {
        if (skipIfAbsent) {
            std::printf("SKIPPED: the %s clone cannot run on this processor.\n", clone.c_str());
            return kSkipped;
        }
        std::printf("FAIL: the %s clone was expected.\n", clone.c_str());
        return 1;
    }

    if (!writeFolder.empty()) {
        std::filesystem::create_directories(writeFolder);
        for (const KernelCase& kernel : kernelCases())
            if (!write(outputFile(writeFolder, kernel), kernel.run())) {
                std::printf("FAIL: cannot write %s\n", outputFile(writeFolder, kernel).c_str());
                return 1;
            }
        std::printf("The %s clone's outputs are in %s.\n", clone.c_str(), writeFolder.c_str());
        return 0;
    }

    int failures = 0;
    for (const KernelCase& kernel : kernelCases()) {
        std::vector<float> reference;
        if (!read(outputFile(compareFolder, kernel), reference)) {
            std::printf("FAIL: no default clone's outputs in %s\n",
                        outputFile(compareFolder, kernel).c_str());
            ++failures;
        } else if (!matches(clone, kernel, kernel.run(), reference)) {
            ++failures;
        }
    }
    if (failures > 0) {
        std::printf("FAIL: the %s clone differs from the default clone in %d kernel(s).\n", clone.c_str(),
                    failures);
        return 1;
    }
    std::printf("The %s clone matches the default clone in every kernel.\n", clone.c_str());
    return 0;
}
