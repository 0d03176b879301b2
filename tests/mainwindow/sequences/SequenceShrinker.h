#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace sequences {

// The shortest sequence found by dropping steps that still fails: runs of
// consecutive steps first, halving their length down to single steps, then
// single steps again until none can be dropped. Few runs go to the long
// stretches a failure does not need.
template <class Step>
std::vector<Step> shrinkSequence(std::vector<Step> sequence,
                                 const std::function<bool(const std::vector<Step>&)>& fails)
{
    size_t length = std::max<size_t>(sequence.size() / 2, 1);
    for (;;) {
        bool dropped = false;
        for (size_t from = 0; from + length <= sequence.size();) {
            std::vector<Step> shorter = sequence;
            shorter.erase(shorter.begin() + long(from), shorter.begin() + long(from + length));
            if (fails(shorter)) {
                sequence = shorter;
                dropped = true;
            } else {
                from += length;
            }
        }
        if (length > 1)
            length /= 2;
        else if (!dropped)
            return sequence;
    }
}

} // namespace sequences
