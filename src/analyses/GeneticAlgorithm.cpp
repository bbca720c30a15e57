/*
 * Implements one generation step of a real-coded genetic search, plus the helpers that it and the
 * trial driver use. AlternateGeneration draws n + 1 parents from Population. MakeOffspring samples
 * offspring around the parents' rank-weighted centre, evaluates them as one batch and adapts
 * ExpansionRate. In hybrid mode LocalPowellSearch then refines the best offspring. Finally the
 * best offspring overwrite the parents' slots in Population, Fitness and Refinable.
 */
#include "analyses/GeneticAlgorithm.h"

#include "analyses/ModifiedPowell.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// Uniform integer in [low, high].
int UniformInteger(TRandomGenerator& random, int low, int high) {
    return low + static_cast<int>(random.NextInteger(static_cast<std::uint32_t>(high - low + 1)));
}

// True unless both bounds are strictly positive or both strictly negative: (-1, 5) and (0, 5) give
// true, (2, 5) gives false.
bool MixedSigns(double minimum, double maximum) {
    return !(minimum > 0 && maximum > 0) && !(minimum < 0 && maximum < 0);
}

double Distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

} // namespace

// The sort is not stable. For fitness {3, 1, 2}, pass j = 0 gives {1, 0, 2} and pass j = 1 gives
// {1, 2, 0}.
std::vector<int> RankByFitness(const std::vector<double>& fitness, int count) {
    std::vector<int> index(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        index[i] = i;
    for (int j = 0; j < count; ++j)
        for (int i = j + 1; i < count; ++i)
            if (fitness[index[i]] < fitness[index[j]]) std::swap(index[i], index[j]);
    return index;
}

int IndexOfBest(const std::vector<double>& fitness, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (fitness[i] <= fitness[best]) best = i;
    return best;
}

// For 0.001 and 100, T = 2 and U = -3. For -5 and 100, U starts at 1, then T stays 2 and U becomes
// -2.
TSamplingExponents SamplingExponents(double minimum, double maximum) {
    TSamplingExponents e;
    e.T = static_cast<int>(std::ceil(std::log10(std::fabs(maximum))));
    e.U = static_cast<int>(std::ceil(std::log10(std::fabs(minimum))));
    if (MixedSigns(minimum, maximum)) {
        e.T = std::max(e.T, e.U);
        e.U = e.T - 4;
    }
    return e;
}

// Draws repeat until one lands strictly inside the bounds. A random decimal exponent scales a
// uniform number, so values spread over decades rather than evenly over the range.
double SampleInitialValue(double minimum, double maximum, TRandomGenerator& random) {
    const TSamplingExponents x = SamplingExponents(minimum, maximum);
    for (;;) {
        int e;
        // For 1 and 1000 (U = 0, T = 3), e is one of 0..3; for 0.0001 and 0.01 the next branch
        // gives e from -2 down to -4.
        if (x.T >= 0 && x.U >= 0) {
            e = UniformInteger(random, x.U, x.T);
        } else if (x.T < 0 && x.U < 0) {
            e = -(std::abs(x.T) + UniformInteger(random, 0, std::abs(x.U) - std::abs(x.T)));
        } else {
            int sign = random.NextUniform() >= 0.5 ? -1 : 1;
            e = sign * UniformInteger(random, 0, std::abs(x.U) > x.T ? std::abs(x.U) : x.T);
        }
        double value = std::pow(10.0, e) * random.NextUniform();
        if (minimum < 0 && maximum < 0)
            value = -value;
        else if (MixedSigns(minimum, maximum) && random.NextUniform() < 0.5)
            value = -value;
        if (minimum < value && value < maximum) return value;
    }
}

// For alpha 1.5, n 2 (c = 0.1) and lcdp / lavg = 2, the result is 1.5 * sqrt(1.1), about 1.573.
double UpdateExpansionRate(double alpha, int n, double lcdp, double lavg) {
    if (lavg > 0) {
        const double c = 1.0 / (5.0 * n);
        alpha *= std::sqrt(1.0 - c + c * lcdp / lavg);
    }
    return std::max(alpha, 1.0);
}

// A single elite keeps every deviation at 0; otherwise the divisor is trials - 1.
void TrialStatistics(const std::vector<std::vector<double>>& elites, std::vector<double>& mean,
                     std::vector<double>& deviation) {
    const size_t n = elites.empty() ? 0 : elites.front().size();
    const double trials = static_cast<double>(elites.size());
    mean.assign(n, 0.0);
    deviation.assign(n, 0.0);
    for (const auto& e : elites)
        for (size_t k = 0; k < n; ++k)
            mean[k] += e[k];
    for (double& m : mean)
        m /= trials;
    if (elites.size() < 2) return;
    for (size_t k = 0; k < n; ++k) {
        double sum = 0.0;
        for (const auto& e : elites)
            sum += (e[k] - mean[k]) * (e[k] - mean[k]);
        deviation[k] = std::sqrt(sum / (trials - 1));
    }
}

TGeneticAlgorithm::TGeneticAlgorithm(TEstimationContext& context, bool hybrid,
                                     const TPowellRules* localRules)
    : context_(context), hybrid_(hybrid), localRules_(localRules),
      n_(context.Conditions.UnknownCount()) {}

bool TGeneticAlgorithm::MakeOffspring(const std::vector<std::vector<double>>& parents,
                                      const std::vector<double>& parentFitness,
                                      std::vector<std::vector<double>>& offspring,
                                      std::vector<double>& offspringFitness) {
    const TOptConditions& c = context_.Conditions;
    const int m = static_cast<int>(parents.size());
    // The m best offspring replace the m parents and feed the rate update, so at least m are
    // drawn.
    const int count = std::max(c.EffectiveOffspring(), m);
    std::vector<std::vector<double>> X(parents);
    // Without LinearSpace the search runs on log10 of the values, and offspring come back through
    // 10^y.
    if (!LinearSpace)
        for (auto& x : X)
            for (double& v : x)
                v = std::log10(v);
    std::vector<double> g(n_, 0.0), s(n_, 0.0);
    for (const auto& x : X)
        for (int k = 0; k < n_; ++k)
            g[k] += x[k] / m;
    std::vector<int> order = RankByFitness(parentFitness, m);
    std::vector<std::vector<double>> W(m, std::vector<double>(n_));
    for (int j = 1; j <= m; ++j) {
        // The weights sum to 1 with the best parent heaviest; for m = 3 they are 3/6, 2/6 and 1/6.
        // s is this weighted centre, while g is the plain mean.
        double w = 2.0 * (m + 1 - j) / (static_cast<double>(m) * (m + 1));
        for (int k = 0; k < n_; ++k) {
            W[j - 1][k] = w * X[order[j - 1]][k];
            s[k] += W[j - 1][k];
        }
    }
    std::vector<std::vector<double>> Y(count, std::vector<double>(n_));
    offspring.assign(count, std::vector<double>(n_));
    std::vector<double> xi(m);
    for (int o = 0; o < count; ++o) {
        // Each offspring is s plus the parents' deviations from g, times Gaussian coefficients
        // scaled by ExpansionRate / n. It is redrawn whole until every component lies in its
        // bounds; after 1000 failures false is returned with offspring only partly filled.
        for (int attempt = 0;; ++attempt) {
            if (attempt == 1000) return false;
            for (int i = 0; i < m; ++i)
                xi[i] = ExpansionRate * context_.Random.NextGaussian() / n_;
            bool inside = true;
            for (int k = 0; k < n_; ++k) {
                double y = s[k];
                for (int i = 0; i < m; ++i)
                    y += xi[i] * (X[i][k] - g[k]);
                Y[o][k] = y;
                offspring[o][k] = LinearSpace ? y : std::pow(10.0, y);
                const TUnknownKineticVariable& u = c.Unknowns[k];
                inside = inside && u.Minimum <= offspring[o][k] && offspring[o][k] <= u.Maximum;
            }
            if (inside) break;
        }
    }
    offspringFitness = context_.Fitness.EvaluateAll(offspring);

    // Expansion-rate update from the m best offspring.
    std::vector<int> rank = RankByFitness(offspringFitness, count);
    // lcdp is the squared distance from s to the mean of the m best offspring in search space.
    // lavg is alpha squared times the summed distances of the weighted parent rows from s, divided
    // by sqrt(n) times m.
    std::vector<double> mean(n_, 0.0);
    for (int j = 0; j < m; ++j)
        for (int k = 0; k < n_; ++k)
            mean[k] += Y[rank[j]][k] / m;
    double lcdp = Distance(mean, s);
    lcdp *= lcdp;
    double lavg = 0.0;
    for (int j = 0; j < m; ++j)
        lavg += Distance(W[j], s);
    lavg *= ExpansionRate * ExpansionRate / (std::sqrt(static_cast<double>(n_)) * m);
    ExpansionRate = UpdateExpansionRate(ExpansionRate, n_, lcdp, lavg);
    context_.Report.StatusMark("\r\n");
    return true;
}

bool TGeneticAlgorithm::AlternateGeneration() {
    TOptConditions& c = context_.Conditions;
    const int m = n_ + 1;
    const int size = static_cast<int>(Population.size());
    std::vector<int> index(m);
    std::vector<std::vector<double>> offspring;
    std::vector<double> offspringFitness;
    for (;;) {
        bool neighbours;
        // Only cyclic neighbours are compared, the last with the first included. So {2, 0, 2} is
        // redrawn, but with four or more parents {1, 0, 1, 2} passes and individual 1 appears
        // twice.
        do {
            for (int& i : index)
                i = static_cast<int>(
                    context_.Random.NextInteger(static_cast<std::uint32_t>(size - 1)));
            neighbours = false;
            for (int j = 0; j < m; ++j)
                neighbours = neighbours || index[j] == index[(j + 1) % m];
        } while (neighbours);
        std::vector<std::vector<double>> parents(m);
        std::vector<double> parentFitness(m);
        for (int j = 0; j < m; ++j) {
            parents[j] = Population[index[j]];
            parentFitness[j] = Fitness[index[j]];
        }
        context_.Report.StatusLine("Generating offsprings:\r\n");
        // A failed draw starts again with freshly chosen parents.
        if (MakeOffspring(parents, parentFitness, offspring, offspringFitness)) break;
    }
    const int count = static_cast<int>(offspring.size());
    std::vector<bool> refinable(count, true);
    int best = IndexOfBest(offspringFitness, count);
    // Only the best offspring is refined, and not when its evaluation failed. Such a generation,
    // and every non-hybrid one, counts as unrefined.
    if (hybrid_ && offspringFitness[best] != c.FailureFitness) {
        context_.Report.StatusLine(
            "Elite individual fitness: " + FitnessText(offspringFitness[best]) + "\r\n");
        refinable[best] = LocalPowellSearch(offspring[best], offspringFitness[best]);
    } else {
        ++c.Log.GenerationsUnrefined;
    }
    // Ranking follows the refinement, so the refined fitness decides. The m best offspring take
    // the parents' slots even when worse, carrying their Refinable flags with them.
    std::vector<int> rank = RankByFitness(offspringFitness, count);
    for (int j = 0; j < m; ++j) {
        Population[index[j]] = offspring[rank[j]];
        Fitness[index[j]] = offspringFitness[rank[j]];
        Refinable[index[j]] = refinable[rank[j]];
    }
    return true;
}

bool TGeneticAlgorithm::LocalPowellSearch(std::vector<double>& x, double& f) {
    TOptConditions& c = context_.Conditions;
    for (int k = 0; k < n_; ++k)
        c.Unknowns[k].Value = x[k];
    TModifiedPowell powell(context_, true, localRules_);
    auto [y, g] = powell.Local(x, f);
    bool inside = true;
    for (int k = 0; k < n_; ++k)
        inside = inside && c.Unknowns[k].Minimum <= y[k] && y[k] <= c.Unknowns[k].Maximum;
    // A result is taken only if its fitness is strictly lower and it lies inside every bound; the
    // returned flag becomes the individual's Refinable flag.
    bool improved = g < f && inside;
    if (improved) {
        context_.Report.StatusLine("\r\nSuccess !!");
        context_.Report.StatusLine("Fitness: " + FitnessText(f) + " -> " + FitnessText(g));
        x = y;
        f = g;
        ++c.Log.Refinements;
    }
    context_.Report.StatusMark("\r\n");
    return improved;
}

} // namespace kr
