/*
 * Runs the eval command: it reads the arguments into an evaluation context, a mode and one text,
 * then prints the term's value, its C translation, or, with --check, the names and letters the
 * expression uses. Arguments are read left to right. The first argument that is not an option, or
 * the last one after a "--", becomes the text. A bad argument prints the usage line and returns 2.
 * An Error thrown while evaluating, translating or checking is printed and returns 1.
 */
#include "cli/Commands.h"
#include "cli/Help.h"

#include "expression/CTranslator.h"
#include "expression/Interpreter.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <iostream>
#include <optional>
#include <string_view>

namespace kr::cli {

namespace {

int EvalUsage() {
    std::cerr << "kinorax-cli: bad arguments for eval\n";
    return ShowUsage(EvalHelp);
}

// "1,2.5,-3" -> {1, 2.5, -3}
std::optional<std::vector<double>> ParseList(std::string_view text) {
    // A piece that ParseNumber rejects makes the whole list fail. For "1,2.5,-3" the pieces are
    // "1", "2.5" and "-3".
    std::vector<double> values;
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        // For the last piece, comma is npos, so comma - begin wraps to a huge count, and substr
        // clamps it to the rest of the text.
        auto value = ParseNumber(text.substr(begin, comma - begin));
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos) return values;
        begin = comma + 1;
    }
}

// Index i stands for the letter 'A' + i, and the used letters are joined by single spaces: used[0]
// and used[2] give "A C", and no used letter gives an empty string.
std::string LetterList(const std::array<bool, 26>& used) {
    std::string letters;
    for (int i = 0; i < 26; ++i)
        if (used[i])
            letters += std::string(letters.empty() ? "" : " ") + static_cast<char>('A' + i);
    return letters;
}

} // namespace

int EvalCommand(const Arguments& args) {
    enum class Mode { Value, C, Check } mode = Mode::Value;
    TEvaluationContext context;
    std::optional<std::string> text;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as a comma list into target. With no next argument, or with a
        // list that does not parse, it returns false and leaves target as it was.
        auto list = [&](std::vector<double>& target) {
            if (i + 1 >= args.size()) return false;
            auto values = ParseList(args[++i]);
            if (values) target = *values;
            return values.has_value();
        };
        bool ok = true;
        if ((arg == "-h" || arg == "--help") && !text) {
            return ShowHelp(EvalHelp);
        } else if (arg == "--c") {
            mode = Mode::C;
        } else if (arg == "--check") {
            mode = Mode::Check;
        } else if (arg == "--seed") {
            auto seed = i + 1 < args.size() ? ParseInteger(args[++i]) : std::nullopt;
            // A missing value gives nullopt and fails. The range 0 to 0xFFFFFFFF keeps the cast to
            // std::uint32_t from losing anything.
            ok = seed && *seed >= 0 && *seed <= 0xFFFFFFFFll;
            if (ok) context.Random.SetSeed(static_cast<std::uint32_t>(*seed));
        } else if (arg == "--state") {
            ok = list(context.StateValues);
        } else if (arg == "--param") {
            ok = list(context.ParameterValues);
        } else if (arg == "--rate") {
            ok = list(context.RateValues);
        } else if (arg == "--" && i + 2 == args.size() && !text) {
            text = args[++i];
        } else if (!text && arg != "--") {
            text = arg; // texts such as "-2^2" are not options
        } else {
            ok = false;
        }
        if (!ok) return EvalUsage();
    }
    // With no text at all, nothing is evaluated.
    if (!text) return EvalUsage();

    try {
        switch (mode) {
        case Mode::Value:
            std::cout << FormatGeneral(EvaluateIPTerm(*text, context)) << "\n";
            break;
        case Mode::C:
            std::cout << TranslateIPTermToC(*text) << "\n";
            break;
        case Mode::Check: {
            const TCheckResult result = CheckExpression(*text, context);
            std::cout << "names:";
            for (const std::string& name : result.UsedNames)
                std::cout << " " << name;
            std::cout << "\nsubstrate letters: " << LetterList(result.UsedSubstrateLetters)
                      << "\nmodifier letters: " << LetterList(result.UsedModifierLetters) << "\n";
            break;
        }
        }
    } catch (const Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace kr::cli
