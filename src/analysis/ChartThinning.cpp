#include "analysis/ChartThinning.h"

std::vector<std::size_t> ReadableLabels(std::size_t count, int room) {
    const std::size_t most = std::size_t(std::clamp(room, 1, kMostAxisLabels));
    std::size_t step = 1;
    for (std::size_t power = 1; count / step > most; power *= 10)
        for (std::size_t m : {2, 5, 10})
            if (count / step > most) step = m * power;
    std::vector<std::size_t> labelled;
    for (std::size_t i = step - 1; i < count; i += step) labelled.push_back(i);
    return labelled;
}
