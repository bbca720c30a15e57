/*
 * Loads a PEtab problem for the command line and fills parameter values from a parameter table.
 * Both functions catch the library's Error, print its message to stderr with the program prefix,
 * and signal failure by a null model or false, so callers only test the result.
 */
#include "cli/PetabSupport.h"

#include "cli/ConsoleInteraction.h"
#include "exchange/SBMLImport.h"

#include <iostream>

namespace kr::cli {

std::unique_ptr<petab::TPetabModel> LoadPetabProblem(const std::string& yaml,
                                                     TConfigurationDataset& dataset) {
    try {
        petab::TProblem problem = petab::ReadProblem(yaml);
        return std::make_unique<petab::TPetabModel>(std::move(problem), dataset);
    } catch (const Error& e) {
        // A refused model leaves nothing open here to keep.
        std::string text = e.what();
        // A message that ends with the kept-scheme text has that suffix cut before printing; the
        // size test keeps a shorter message from being compared past its start.
        const std::string& kept = SBMLSchemeKeptText();
        if (text.size() >= kept.size() &&
            text.compare(text.size() - kept.size(), kept.size(), kept) == 0)
            text.erase(text.size() - kept.size());
        std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(text) << "\n";
        return nullptr;
    }
}

bool ReadParameterValues(const petab::TPetabModel& model, const std::string& path,
                         std::vector<double>& values) {
    try {
        for (const petab::TParameter& p : petab::ReadParameterTable(path)) {
            int index = model.Problem().ParameterIndex(p.Id);
            // An id the problem does not know is turned into a PEtab error naming the file, row
            // and column, so it is reported like any other table fault.
            if (index < 0)
                throw petab::TPetabError(std::filesystem::path(path).filename().string(), p.Row,
                                         "parameterId",
                                         "'" + p.Id + "' is not a parameter of the problem");
            // `values` must already hold an entry for every problem parameter, since the index
            // from ParameterIndex is used directly; parameters the table does not name keep their
            // earlier value.
            values[static_cast<size_t>(index)] = p.Nominal;
        }
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return false;
    }
    return true;
}

} // namespace kr::cli
