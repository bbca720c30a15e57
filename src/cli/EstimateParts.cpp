/*
 * Writes, reads and joins the text files of an estimation whose trials were split into N parts.
 * EstimatePartText writes a header line (part numbers, trial range and an identity of file
 * digests, number mode and percent-encoded command), a CSV of trial, success and elite values, and
 * a footer with the line count and cost. ReadPart parses and checks that layout. JoinEstimateParts
 * reads every text and requires one shared identity key, trial count, part count and names. Each
 * part must hold exactly its share of trials, with no part repeated or missing; the trials are
 * then concatenated in part order and the costs summed.
 */
#include "cli/EstimateParts.h"

#include "engine/CodeGenerator.h"
#include "engine/InterpretedModel.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace kr::cli {

namespace {

// Fields: K, N, trials in this part, 1-based first trial, total trials. The writer and ReadPart
// both use this format, so a change here changes both and stops older files from parsing.
constexpr const char* HeaderFormat = "# estimate part %d/%d: %d trials from trial %d of %d";
constexpr const char* FooterFormat = "# end of estimate part %d/%d, %d data lines";
// Appended to the footer line; ReadPart finds it by its "; model runs " prefix.
constexpr const char* CostFormat = "; model runs %lld, failed %lld, calculation time %lf sec";

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

// Any exception while reading gives "missing", so a file absent both when recorded and now
// compares equal.
std::string FileDigest(const std::string& path) {
    try {
        return SourceStamp(ReadWholeFile(path));
    } catch (const std::exception&) {
        return "missing";
    }
}

// Arguments as one line: each one percent-encoded, separated by spaces.
std::string EncodeCommand(const Arguments& command) {
    std::string text;
    for (const std::string& argument : command) {
        if (!text.empty()) text += ' ';
        for (unsigned char c : argument) {
            // Escaping spaces and control bytes lets DecodeCommand split on whitespace, and
            // escaping '|' keeps the identity's " | " separator out of the command; for example "a
            // b" becomes "a%20b".
            if (c <= ' ' || c == '%' || c == '|' || c >= 0x7f) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text;
}

Arguments DecodeCommand(const std::string& text) {
    Arguments command;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string argument;
        for (size_t i = 0; i < word.size(); ++i) {
            unsigned value = 0;
            // A '%' followed by two more characters that sscanf reads as hex becomes that byte;
            // otherwise the character is copied as is, so "a%20b" decodes back to "a b".
            if (word[i] == '%' && i + 2 < word.size() &&
                std::sscanf(word.substr(i + 1, 2).c_str(), "%2X", &value) == 1) {
                argument += static_cast<char>(value);
                i += 2;
            } else {
                argument += word[i];
            }
        }
        command.push_back(argument);
    }
    return command;
}

// getline yields no trailing empty field, so a text ending in '\n' gives no empty last line, and
// ReadPart's lines.back() is the footer.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

// The fields "name=value" of an identity line's text; the command is the last field and
// may hold anything but a bar.
std::map<std::string, std::string> IdentityFields(const std::string& identity) {
    std::map<std::string, std::string> fields;
    for (size_t at = 0; at < identity.size();) {
        // A field ends at the next " | " unless it starts with "command=", which takes the rest of
        // the text. For "document=X | data=A,B | mode=any | command=p%20q" this gives four
        // entries.
        const size_t bar =
            identity.compare(at, 8, "command=") == 0 ? std::string::npos : identity.find(" | ", at);
        const std::string field = identity.substr(at, bar - at);
        const size_t equals = field.find('=');
        // Fields without '=' are skipped, and a repeated name keeps its last value.
        if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
        at = bar == std::string::npos ? identity.size() : bar + 3;
    }
    return fields;
}

// A recorded command taken apart: "petab FILE estimate OPTIONS" or "FILE OPTIONS" with the
// file anywhere among the options.
struct TCommandParts {
    std::string Document;
    std::vector<std::pair<std::string, std::string>> Options; // name, value ("" for a flag)
};

TCommandParts CommandParts(const Arguments& command) {
    // Options without a value; every other option takes the next word.
    static const std::set<std::string> flags = {"--quiet", "--compile", "--interpret",
                                                "--exact-times", "--table-format"};
    TCommandParts parts;
    size_t i = 0;
    // For "petab FILE estimate ..." the document is the second word, and scanning starts after the
    // third word.
    if (!command.empty() && command[0] == "petab") {
        if (command.size() > 1) parts.Document = command[1];
        i = 3;
    }
    for (; i < command.size(); ++i) {
        const std::string& a = command[i];
        // A word not starting with '-', or a lone "-", is taken as the document; the last such
        // word wins.
        if (a.size() < 2 || a[0] != '-') {
            parts.Document = a;
            continue;
        }
        std::string value;
        // A value option at the end of the command is recorded with an empty value.
        if (!flags.count(a) && i + 1 < command.size()) value = command[++i];
        parts.Options.emplace_back(a, value);
    }
    return parts;
}

// Whether the document and data files a part was made from are still where it was made, as
// they were.
bool FilesInPlace(const TEstimatePart& part) {
    std::map<std::string, std::string> fields = IdentityFields(part.Identity);
    TCommandParts command = CommandParts(part.Command);
    // Compares the file's current content digest with the one recorded when the part was made.
    if (FileDigest(command.Document) != fields["document"]) return false;
    // For petab commands only the document is checked.
    if (!part.Command.empty() && part.Command[0] == "petab") return true;
    std::string digests;
    for (const auto& [name, value] : command.Options)
        if (name == "--data") digests += (digests.empty() ? "" : ",") + FileDigest(value);
    return digests == fields["data"];
}

// Returns "" on success, or an error message, filling part as it goes. Expected lines: header,
// column header, one line per trial, footer.
std::string ReadPart(const std::string& name, const std::string& text, TEstimatePart& part) {
    std::vector<std::string> lines = Split(text, '\n');
    int first = 0, count = 0;
    if (lines.empty() || std::sscanf(lines[0].c_str(), HeaderFormat, &part.K, &part.N, &count,
                                     &first, &part.TrialCount) != 5)
        return Quoted(name) + " is not a part of an estimation (estimate --part K/N writes them)";
    // The header holds a 1-based first trial; part keeps a 0-based half-open range. "5 trials from
    // trial 11" gives FirstTrial 10 and EndTrial 15.
    part.FirstTrial = first - 1;
    part.EndTrial = part.FirstTrial + count;
    const size_t bar = lines[0].find(" | ");
    part.Identity = bar == std::string::npos ? "" : lines[0].substr(bar + 3);
    const size_t command = part.Identity.find("command=");
    if (command != std::string::npos)
        part.Command = DecodeCommand(part.Identity.substr(command + 8));
    int k = 0, n = 0, counted = 0;
    // Requires a final newline and a footer whose K and N match the header and whose count equals
    // the lines minus header, column header and footer.
    if (lines.size() < 3 || text.back() != '\n' ||
        std::sscanf(lines.back().c_str(), FooterFormat, &k, &n, &counted) != 3 || k != part.K ||
        n != part.N || counted != static_cast<int>(lines.size()) - 3)
        return Quoted(name) + " is cut off: its end line is missing";
    // Parts written before the cost was recorded count as costing nothing.
    const size_t cost = lines.back().find("; model runs ");
    // The cost is optional, but when present it must parse in full.
    if (cost != std::string::npos && std::sscanf(lines.back().c_str() + cost, CostFormat,
                                                 &part.Runs, &part.Failures, &part.Seconds) != 3)
        return Quoted(name) + " is cut off: its end line is missing";
    std::vector<std::string> header = Split(lines[1], ',');
    if (header.size() < 3 || header[0] != "trial" || header[1] != "success")
        return Quoted(name) + " is not a part of an estimation";
    part.Names.assign(header.begin() + 2, header.end());
    // Data lines are lines[2] up to the one before the footer.
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        std::vector<std::string> fields = Split(lines[i], ',');
        auto trial = fields.empty() ? std::nullopt : ParseInteger(fields[0]);
        if (fields.size() != header.size() || !trial)
            return Quoted(name) + " has a malformed line " + std::to_string(i + 1);
        // lines[i] must hold 1-based trial FirstTrial + i - 1; with FirstTrial 10, lines[2] must
        // say 11.
        if (*trial != part.FirstTrial + static_cast<long long>(i) - 1)
            return Quoted(name) + " lacks trial " +
                   std::to_string(part.FirstTrial + static_cast<long long>(i) - 1);
        std::vector<double> elite;
        for (size_t f = 2; f < fields.size(); ++f) {
            auto value = ParseNumber(fields[f]);
            if (!value) return Quoted(name) + " has a malformed line " + std::to_string(i + 1);
            elite.push_back(*value);
        }
        part.Elites.push_back(std::move(elite));
        // Only "1" counts as success.
        part.Success.push_back(fields[1] == "1");
    }
    // Catches a part whose data lines are fewer or more than the header's trial count.
    if (static_cast<int>(part.Elites.size()) != count)
        return Quoted(name) + " lacks trial " +
               std::to_string(part.FirstTrial + 1 + static_cast<int>(part.Elites.size()));
    return "";
}

} // namespace

// The data digests keep the order of data, which FilesInPlace relies on when it rebuilds them from
// --data options.
std::string EstimateIdentity(const std::string& document, const std::vector<std::string>& data,
                             const std::string& mode, const Arguments& command) {
    std::string digests;
    for (const std::string& path : data)
        digests += (digests.empty() ? "" : ",") + FileDigest(path);
    return "document=" + FileDigest(document) + " | data=" + digests + " | mode=" + mode +
           " | command=" + EncodeCommand(command);
}

std::string EstimateIdentityKey(const std::string& identity, bool withMode) {
    std::map<std::string, std::string> fields = IdentityFields(identity);
    // An identity without a mode field stores its number mode only as --compile or --interpret in
    // the command.
    const bool oldPart = !fields.count("mode");
    TCommandParts command = CommandParts(DecodeCommand(fields["command"]));
    // Dropped options are output, splitting, parallelism, progress and time-limit settings, plus
    // --data, whose files are already covered by the data digests.
    const std::set<std::string> dropped = {"--part",  "-o",     "--jobs",
                                           "--quiet", "--data", "--compile-time-limit"};
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto& [a, value] : command.Options)
        if (!dropped.count(a) &&
            ((oldPart && withMode) || (a != "--compile" && a != "--interpret")))
            options.emplace_back(a, value);
    // Repeated options (--bounds, --guess) name one parameter each, and the parameters are
    // estimated in the model's order, so their order on the command line changes nothing.
    std::sort(options.begin(), options.end());
    Arguments normal;
    for (const auto& [name, value] : options) {
        normal.push_back(name);
        normal.push_back(value);
    }
    return "document=" + fields["document"] + " | data=" + fields["data"] +
           (withMode ? " | mode=" + fields["mode"] : "") + " | options=" + EncodeCommand(normal);
}

std::string NumbersMode(const TConfigurationDataset& dataset, bool compiled) {
    // A model not derived yet counts as drawing random numbers.
    if (!dataset.Model.RightHandSides.empty() &&
        !DrawsRandomNumbers(dataset.Model, dataset.Conditions))
        return "any";
    return compiled ? "compiled" : "interpreted";
}

std::string EstimatePartText(const TEstimatePart& part) {
    char line[200];
    std::snprintf(line, sizeof line, HeaderFormat, part.K, part.N, part.EndTrial - part.FirstTrial,
                  part.FirstTrial + 1, part.TrialCount);
    std::ostringstream text;
    // The identity goes to the stream directly, so only the numeric header must fit in line.
    text << line << " | " << part.Identity << "\n";
    text << "trial,success";
    for (const std::string& name : part.Names)
        text << "," << name;
    text << "\n";
    for (size_t t = 0; t < part.Elites.size(); ++t) {
        text << part.FirstTrial + 1 + static_cast<int>(t) << ","
             << (t < part.Success.size() && part.Success[t] ? "1" : "0");
        for (double value : part.Elites[t])
            text << "," << ShortestText(value);
        text << "\n";
    }
    std::snprintf(line, sizeof line, FooterFormat, part.K, part.N,
                  static_cast<int>(part.Elites.size()));
    // The footer and cost share one line, where ReadPart looks for the cost.
    text << line;
    std::snprintf(line, sizeof line, CostFormat, part.Runs, part.Failures, part.Seconds);
    text << line << "\n";
    return text.str();
}

bool IsEstimatePart(const std::string& text) {
    // Checks only the header prefix; ReadPart does the full validation.
    return text.rfind("# estimate part ", 0) == 0;
}

// names and texts are parallel; on failure error is set and nullopt returned.
std::optional<TEstimatePart> JoinEstimateParts(const std::vector<std::string>& names,
                                               const std::vector<std::string>& texts,
                                               std::string& error) {
    // Keyed by K, so later loops visit the parts in part order whatever the argument order.
    std::map<int, TEstimatePart> parts;
    std::map<int, std::string> partNames;
    for (size_t p = 0; p < texts.size(); ++p) {
        TEstimatePart part;
        error = ReadPart(names[p], texts[p], part);
        if (!error.empty()) return std::nullopt;
        if (!parts.empty()) {
            const TEstimatePart& first = parts.begin()->second;
            // Each new part is compared with the lowest-K part read so far.
            if (EstimateIdentityKey(part.Identity) != EstimateIdentityKey(first.Identity) ||
                part.N != first.N || part.TrialCount != first.TrialCount ||
                part.Names != first.Names) {
                error = Quoted(names[p]) + " is a part of another estimation than " +
                        Quoted(partNames.begin()->second);
                return std::nullopt;
            }
        }
        const long long trials = part.TrialCount;
        // Part K of N must cover floor((K-1)T/N) to floor(KT/N), computed in long long so the
        // product cannot overflow int. With T=10 and N=3 the ranges are 0-3, 3-6 and 6-10.
        if (part.K < 1 || part.K > part.N || part.FirstTrial != (part.K - 1) * trials / part.N ||
            part.EndTrial != part.K * trials / part.N) {
            error = Quoted(names[p]) + " does not hold the trials of part " +
                    std::to_string(part.K) + "/" + std::to_string(part.N);
            return std::nullopt;
        }
        if (partNames.count(part.K)) {
            error = Quoted(names[p]) + " repeats part " + std::to_string(part.K) + "/" +
                    std::to_string(part.N) + " of " + Quoted(partNames[part.K]);
            return std::nullopt;
        }
        partNames[part.K] = names[p];
        parts[part.K] = std::move(part);
    }
    if (parts.empty()) {
        error = "no part files given";
        return std::nullopt;
    }
    TEstimatePart joined = parts.begin()->second;
    // With each K in 1..N and none repeated, this ensures all N parts are present.
    for (int k = 1; k <= joined.N; ++k)
        if (!parts.count(k)) {
            error = "part " + std::to_string(k) + "/" + std::to_string(joined.N) +
                    " of the estimation is missing";
            return std::nullopt;
        }
    // The merge evaluates on the files of a part made where they still are: parts made on
    // other machines name files that may be gone there.
    for (auto& [k, part] : parts)
        if (FilesInPlace(part)) {
            joined.Identity = part.Identity;
            joined.Command = part.Command;
            break;
        }
    if (std::error_code ec; !std::filesystem::exists(CommandParts(joined.Command).Document, ec)) {
        error = "the document of the parts, '" + CommandParts(joined.Command).Document +
                "', is not there: merge reads the document and data files where a part was made";
        return std::nullopt;
    }
    // The result reads as part 1/1 covering every trial.
    joined.K = 1;
    joined.FirstTrial = 0;
    joined.EndTrial = joined.TrialCount;
    joined.Elites.clear();
    joined.Success.clear();
    joined.Runs = joined.Failures = 0;
    joined.Seconds = 0.0;
    // The ranges adjoin in K order, so appending gives the trials in order from 0 to TrialCount.
    for (auto& [k, part] : parts) {
        joined.Elites.insert(joined.Elites.end(), part.Elites.begin(), part.Elites.end());
        joined.Success.insert(joined.Success.end(), part.Success.begin(), part.Success.end());
        joined.Runs += part.Runs;
        joined.Failures += part.Failures;
        joined.Seconds += part.Seconds;
    }
    return joined;
}

} // namespace kr::cli
