#pragma once

#include <functional>
#include <string>
#include <vector>

// One run of a dispatched kernel (engine/dsp/CpuDispatch.h) through the class that
// calls it, on fixed seeded input; its outputs are compared between the kernel's clones.
struct KernelCase
{
    std::string name; // the kernel's name first; also the name of its output file
    // Largest difference from the default clone's outputs allowed, as a fraction of their
    // peak; 0 asks for the same floats to the bit.
    double tolerance;
    std::function<std::vector<float>()> run;
};

const std::vector<KernelCase>& kernelCases();
