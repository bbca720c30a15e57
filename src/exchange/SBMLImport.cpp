/*
 * Drives an SBML import, either from a file or from a string held in memory. ImportSBML refuses a
 * path that is not a regular file, whose size cannot be read, or that is larger than
 * MaxSBMLDocumentBytes. Otherwise it reads the whole file in binary and passes the text to
 * ImportSBMLText. That function repeats the read and the build once for each parameter mode, from
 * the requested one upward, and resets the scheme to a single empty layer before each try. It
 * returns at the first success; a value error stops the retries early, and a failure leaves the
 * scheme reset.
 */
#include "exchange/SBMLImport.h"

#include "exchange/SBMLSchemeBuilder.h"

#include <fstream>
#include <new>
#include <sstream>

namespace kr {

namespace {

// The builder writes into the front layer, so this one layer must exist before Build. A failed
// attempt therefore never leaves its symbols behind for the next one.
void NewEmptyScheme(TReactionScheme& scheme) {
    scheme.Reset();
    scheme.AddLayer("Layer 1");
}

} // namespace

TSBMLImportResult ImportSBMLText(const std::string& text, const std::string& fileName,
                                 SBMLParameterMode start, TReactionScheme& scheme,
                                 TSBMLInformation& information, TRandomGenerator& random) {
    TSBMLImportResult result;
    // One components object serves every attempt; SetMode switches it before each ReadText.
    TSBMLComponents components(information, random);
    // The modes are walked by their enum values, so the order of SBMLParameterMode decides which
    // fallbacks are tried; starting at AllParameters gives exactly one attempt.
    for (int m = static_cast<int>(start); m <= static_cast<int>(SBMLParameterMode::AllParameters);
         ++m) {
        result.Mode = static_cast<SBMLParameterMode>(m);
        components.SetMode(result.Mode);
        NewEmptyScheme(scheme);
        try {
            components.ReadText(text, fileName);
            TSBMLSchemeBuilder(components, scheme, *scheme.Layers.front()).Build();
            result.Ok = true;
            result.ModelName = components.Model ? components.Model->Name : fileName;
            result.Caption = "WinKINO-RAX - " + fileName + " (" + result.ModelName + ")";
            return result;
        } catch (const SBMLImportError& e) {
            result.ShortError = e.what();
        } catch (const SBMLValueError& e) {
            // The same in every parameter mode: no use trying the next one.
            information.Error(e.what());
            result.ShortError = SBMLErrors::IncorrectValue;
            break;
        } catch (const TMathMLError& e) {
            // The converter has written its line already.
            result.ShortError = e.what();
        } catch (const std::bad_alloc&) {
            information.Error("Error: There is not enough memory to import the document.");
            result.ShortError = "Critical Error.";
        } catch (const std::exception& e) {
            information.Error(std::string("Error: ") + e.what());
            result.ShortError = "Critical Error.";
        }
    }
    // Reached only when every mode failed or a value error broke the loop; this clears whatever
    // the last attempt had partly built.
    NewEmptyScheme(scheme);
    return result;
}

TSBMLImportResult ImportSBML(const std::filesystem::path& path, SBMLParameterMode start,
                             TReactionScheme& scheme, TSBMLInformation& information,
                             TRandomGenerator& random) {
    const std::string fileName = path.filename().string();
    // Each early refusal clears the information lines, writes its single error line, resets the
    // scheme, and reports the starting mode with the cannot-read short error.
    auto refuse = [&](const std::string& line) {
        information.Clear();
        information.Error(line);
        NewEmptyScheme(scheme);
        TSBMLImportResult result;
        result.Mode = start;
        result.ShortError = SBMLErrors::CannotRead;
        return result;
    };
    // The error_code overloads report filesystem failures through ec instead of throwing; a
    // failing file_size is caught just below.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return refuse("Error: The file [" + path.string() + "] cannot be read.");
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return refuse("Error: The file [" + path.string() + "] cannot be read.");
    // The limit is printed in whole megabytes, because the integer division rounds it down.
    if (size > MaxSBMLDocumentBytes)
        return refuse("Error: The file [" + fileName + "] is larger than " +
                      std::to_string(MaxSBMLDocumentBytes / (1024 * 1024)) +
                      " MB and is not read as an SBML document.");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // This refuses a stream left failed without reaching end of file, such as one that could not
    // be opened.
    if (!in && !in.eof()) return refuse("Error: The file [" + path.string() + "] cannot be read.");
    return ImportSBMLText(content.str(), fileName, start, scheme, information, random);
}

} // namespace kr
