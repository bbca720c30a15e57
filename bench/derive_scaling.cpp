// Derivation time and peak memory of one synthetic model: `species` species and as many
// reaction steps (run through bench/derive-scaling, one size per process).
#include "SyntheticModel.h"

#include "platform/Interaction.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int species = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (species < 2) return 2;
    kr::RecordingInteraction ui;
    kr::TConfigurationDataset dataset(ui);
    kr::bench::BuildSyntheticScheme(dataset.Scheme, species, species);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = dataset.DeriveModel();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %.3f %.1f %s\n", species, seconds, usage.ru_maxrss / 1024.0,
                ok ? "derived" : "failed");
    return ok ? 0 : 1;
}
