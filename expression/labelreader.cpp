// Tree labels read back into node kinds and parameters.
#include "labelreader.h"

#include "numbertext.h"

#include <cmath>
#include <string>

namespace {

// Turns a tree label into a node kind and up to three parameters. ReadNodeLabel first tries the
// whole label as a name through LabelKind; failing that, it looks for the row of kParameterForms
// whose prefix starts the label and lets ReadParameterList take the numbers. ParseParameterList
// wraps the same list reader for callers that need just yes or no. The reading is reset at the
// start and gets its kind and parameters only on success, so a refused label leaves just the error
// text.
struct ParameterForm {
    std::string_view prefix;
    NodeKind kind;
    int count;
    int first;   // the parameter that takes the first number
};

// Each prefix includes its bracket, so "SPIR(" cannot match a label that begins with "SPIRC(" and
// the order of the rows does not matter.
constexpr ParameterForm kParameterForms[] = {
    {"BW(", K_BW, 1, 0},     {"RGB(", K_RGB, 3, 0},     {"R2C(", K_R2C, 2, 0},
    {"SPIR(", K_SPIR, 1, 2}, {"SPIRC(", K_SPIRC, 3, 0},
};

} // namespace

NodeKind LabelKind(std::string_view label)
{
    if (label == "Const")
        return K_RGB;
    if (label == "+")
        return K_PLUS;
    if (label == "*")
        return K_TIMES;
    for (int kind = 0; kind < kKindCount; ++kind)
        if (KindName[kind] == label)
            return kind;
    return -1;
}

namespace {

enum class ListFault { None, MissingSeparator, OutOfRange };

ListFault ReadParameterList(std::string_view text, int count, double values[3])
{
    std::size_t pos = 0;
    for (int k = 0; k < count && k < 3; ++k) {
        const char separator = k + 1 < count ? ',' : ')';
        const std::size_t end = text.find(separator, pos);
        if (end == std::string_view::npos)
            return ListFault::MissingSeparator;
        const double value = ParseNumberPrefix(text.substr(pos, end - pos), true);
        // The negated test refuses a NaN as well as the infinity that an overflowing exponent
        // gives.
        if (!(std::fabs(value) <= 1.0))
            return ListFault::OutOfRange;
        values[k] = value;
        // The next search starts after the separator; the blank in "0.500, 0.250" is left for the
        // number parser to skip.
        pos = end + 1;
    }
    return ListFault::None;
}

std::string FormShape(const ParameterForm& form)
{
    std::string shape(form.prefix);
    for (int k = 0; k < form.count; ++k)
        shape += k == 0 ? "a" : ", " + std::string(1, static_cast<char>('a' + k));
    return shape + ")";
}

} // namespace

bool ParseParameterList(std::string_view text, int count, double values[3])
{
    return ReadParameterList(text, count, values) == ListFault::None;
}

bool ReadNodeLabel(std::string_view label, LabelReading& reading)
{
    reading = LabelReading{};
    if (const NodeKind kind = LabelKind(label); kind >= 0) {
        reading.kind = kind;
        reading.named = true;
        return true;
    }
    for (const ParameterForm& form : kParameterForms) {
        if (label.substr(0, form.prefix.size()) != form.prefix)
            continue;
        double values[3] = {0.0, 0.0, 0.0};
        switch (ReadParameterList(label.substr(form.prefix.size()), form.count, values)) {
        case ListFault::None:
            break;
        case ListFault::MissingSeparator:
            reading.error = FormShape(form) + " takes " + std::to_string(form.count) +
                            (form.count == 1 ? " number" : " numbers separated by commas") +
                            ", closed by \")\"";
            return false;
        case ListFault::OutOfRange:
            reading.error = "the numbers of " + FormShape(form) + " lie between -1 and 1";
            return false;
        }
        reading.kind = form.kind;
        // For "SPIR(0.250)" `first` is 2, so the one number goes to param[2] while param[0] and
        // param[1] stay 0.
        for (int k = 0; k < form.count; ++k)
            reading.param[form.first + k] = values[k];
        return true;
    }
    reading.error = "\"" + std::string(label) +
                    "\" is neither a function name (such as sin or plus) nor a constant (such as BW(0.500))";
    return false;
}
