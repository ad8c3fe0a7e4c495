// Loading and saving "settings.ini" must cost time in proportion to the file.
// A model list ten times as long is loaded and saved against the shorter one
// as the baseline in the same run. Linear work gives a ratio of 10 and some
// more, as the longer list no longer fits the processor's caches (20 to 35 on
// a busy machine); looking each key up through the lines again gave about 200
// (100,000 models took 34 s to start).
#include "model/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

double LoadAndSaveSeconds(const std::filesystem::path& folder, int models) {
    const auto file = folder / ("settings-" + std::to_string(models) + ".ini");
    {
        std::ofstream out(file, std::ios::binary);
        out << "[General]\r\nCountry=Germany\r\n[Model]\r\n";
        for (int n = 1; n <= models; ++n) out << n << "=Studio-Modell-" << n << "\r\n";
    }
    const auto start = std::chrono::steady_clock::now();
    Settings settings(file, nullptr);
    settings.Load();
    settings.Models[0] = "Erstes";
    const bool saved = settings.Save();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!saved || settings.Models.size() != std::size_t(models) + Settings::BuiltInModels().size()) {
        std::fprintf(stderr, "%d models: not read or saved whole: %s\n", models, settings.LastError().c_str());
        std::exit(2);
    }
    return seconds;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbara-bench-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    setenv("NIMBARA_PROGRAMFILES", (folder / "programs").c_str(), 1);
    // The best of three runs each, so that another process's burst on a
    // shared machine does not count.
    double base = 1e9, tenfold = 1e9;
    for (int run = 0; run < 3; ++run) {
        base = std::min(base, LoadAndSaveSeconds(folder, 10000));
        tenfold = std::min(tenfold, LoadAndSaveSeconds(folder, 100000));
    }
    std::filesystem::remove_all(folder);
    const double ratio = tenfold / base;
    std::printf("load and save, 10,000 models: %.3f s; 100,000 models: %.3f s; ratio %.1f (linear: 10 to 35)\n",
                base, tenfold, ratio);
    return ratio < 50 ? 0 : 1;
}
