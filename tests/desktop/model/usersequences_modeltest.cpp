// Random sequences of user actions against the desktop program's promises (see useractions.cpp),
// with RapidCheck: a fixed seed and number of sequences in the suite, others for a soak. A
// failure prints the seed and the shrunk sequence of actions.
//
// Environment: RC_PARAMS as RapidCheck reads it (seed=, max_success=, max_size=, noshrink);
// without a seed there the fixed one is used. TESU_MODEL_SEQUENCES sets the number of sequences
// when RC_PARAMS does not (the sanitizer stage runs fewer).
//
// GoogleTest runs the property from a main of its own: the program's widgets need one
// QApplication for the whole process, made before any test and on the offscreen platform.
#include "useractions.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr std::uint64_t kSuiteSeed = 20240611;
constexpr int kSuiteSequences = 100;
constexpr int kMaxActions = 80;

int EnvironmentNumber(const char* name, int otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : otherwise;
}

} // namespace

TEST(UserSequences, KeepTheProgramsPromises)
{
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    const std::string given = std::getenv("RC_PARAMS") ? std::getenv("RC_PARAMS") : "";
    if (given.find("seed=") == std::string::npos)
        params.seed = kSuiteSeed;
    if (given.find("max_success=") == std::string::npos)
        params.maxSuccess = EnvironmentNumber("TESU_MODEL_SEQUENCES", kSuiteSequences);
    if (given.find("max_size=") == std::string::npos)
        params.maxSize = kMaxActions;
    std::cout << "seed " << params.seed << ", " << params.maxSuccess << " sequences of up to " << params.maxSize
              << " actions" << std::endl;

    rc::detail::TestMetadata metadata;
    metadata.id = "UserSequences/KeepTheProgramsPromises";
    metadata.description = "random sequences of user actions";
    const rc::detail::TestResult result = rc::detail::checkTestable(&RunRandomSequence, metadata, params);
    std::ostringstream report;
    rc::detail::printResultMessage(result, report);
    if (!result.template is<rc::detail::SuccessResult>())
        FAIL() << "seed " << params.seed << "\n"
               << report.str() << "\nTo run it again: RC_PARAMS=\"seed=" << params.seed
               << " max_success=" << params.maxSuccess << " max_size=" << params.maxSize << "\"";
    std::cout << report.str() << ActionsDone() << " actions done" << std::endl;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The program ends with Exit in some sequences and is started again: the process goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
