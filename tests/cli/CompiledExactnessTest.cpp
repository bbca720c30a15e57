/*
 * Checks that the command-line program gives the same numbers whether it compiles the model or
 * interprets it. One awkward SBML model is written into a fresh home and run once in each mode
 * with otherwise identical options. Both CSV outputs are read back through Rows. Every column
 * after the first must agree within a billionth of that column's largest interpreted magnitude,
 * and on x86-64 the two outputs must be identical text.
 */
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace kr {
namespace {

using test::CliHome;
using test::RunCli;

// Constants that do not survive 15 digits (0.1, a third to 30 digits, 1e-300 times
// Avogadro's number), powers and logarithms, in kinetic laws, parameters, initial
// values, a rule and an event.
const char* AwkwardModel = R"(<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4">
  <model id="Awkward">
    <listOfCompartments>
      <compartment id="cell" size="0.1"/>
    </listOfCompartments>
    <listOfSpecies>
      <species id="A" compartment="cell" initialConcentration="0.333333333333333314829616256247"/>
      <species id="B" compartment="cell" initialConcentration="6.02214076e-1"/>
      <species id="C" compartment="cell" initialConcentration="0"/>
    </listOfSpecies>
    <listOfParameters>
      <parameter id="k1" value="0.1"/>
      <parameter id="tiny" value="1.00000000000000003e-300"/>
      <parameter id="avogadro" value="6.02214076e23"/>
      <parameter id="D" value="0" constant="false"/>
    </listOfParameters>
    <listOfReactions>
      <reaction id="R1" reversible="false">
        <listOfReactants><speciesReference species="A"/></listOfReactants>
        <listOfProducts><speciesReference species="B"/></listOfProducts>
        <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
          <apply><times/><ci>cell</ci><ci>A</ci>
            <apply><plus/><ci>k1</ci><apply><times/><cn>0.333333333333333314829616256247</cn><ci>B</ci></apply></apply>
          </apply></math></kineticLaw>
      </reaction>
      <reaction id="R2" reversible="false">
        <listOfReactants><speciesReference species="B"/></listOfReactants>
        <listOfProducts><speciesReference species="A"/></listOfProducts>
        <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
          <apply><times/><ci>cell</ci><ci>B</ci><ci>tiny</ci><ci>avogadro</ci><cn type="e-notation">1.7<sep/>276</cn></apply>
        </math></kineticLaw>
      </reaction>
      <reaction id="R3" reversible="false">
        <listOfReactants><speciesReference species="B"/></listOfReactants>
        <listOfProducts><speciesReference species="C"/></listOfProducts>
        <kineticLaw><math xmlns="http://www.w3.org/1998/Math/MathML">
          <apply><times/><ci>cell</ci><cn>0.0123456789012345678</cn><apply><power/><ci>B</ci><cn>1.5</cn></apply><apply><power/><apply><plus/><cn>1</cn><ci>A</ci></apply><cn>3</cn></apply><apply><ln/><apply><plus/><cn>2</cn><ci>C</ci></apply></apply><apply><divide/><cn>1</cn><cn>3</cn></apply></apply>
        </math></kineticLaw>
      </reaction>
    </listOfReactions>
    <listOfRules>
      <assignmentRule variable="D"><math xmlns="http://www.w3.org/1998/Math/MathML">
        <apply><plus/><apply><times/><cn>0.333333333333333314829616256247</cn><ci>A</ci></apply>
          <apply><times/><ci>tiny</ci><ci>avogadro</ci><cn type="e-notation">1<sep/>276</cn></apply></apply>
      </math></assignmentRule>
    </listOfRules>
    <listOfEvents>
      <event id="E1"><trigger><math xmlns="http://www.w3.org/1998/Math/MathML">
        <apply><geq/><csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol><cn>10.1</cn></apply>
      </math></trigger>
      <listOfEventAssignments><eventAssignment variable="B"><math xmlns="http://www.w3.org/1998/Math/MathML">
        <apply><plus/><ci>B</ci><cn>0.1</cn><apply><times/><ci>D</ci><cn>6.02214076e-24</cn></apply></apply>
      </math></eventAssignment></listOfEventAssignments></event>
    </listOfEvents>
  </model>
</sbml>
)";

// Parses CSV text into rows of doubles and drops the first line as a header. Each later line is
// split on commas, and every cell goes through std::stod, which throws on an empty or non-numeric
// cell, so malformed output fails the test at once. A final newline adds no empty row because
// getline then fails, but an empty line in the middle would add an empty row.
std::vector<std::vector<double>> Rows(const std::string& csv) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

TEST(CompiledExactnessTest, CompiledAndInterpretedRunsGiveTheSameNumbers) {
    CliHome home;
    const test::fs::path model = home / "Awkward.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it
    // before either run reads the file.
    std::ofstream(model) << AwkwardModel;
    std::string csv[2];
    // Index m picks the mode, the output file run0.csv or run1.csv, and the slot in csv, so csv[0]
    // always holds the compiled run.
    const char* modes[2] = {"--compile", "--interpret"};
    for (int m = 0; m < 2; ++m) {
        const test::fs::path out = home / (std::string("run") + std::to_string(m) + ".csv");
        test::RunResult result = RunCli({"run", model.string(), "--end", "50", "--points", "50",
                                         "--convergence", "1e-10", modes[m], "-o", out.string()},
                                        &home);
        // A failing run ends the test here, before its missing output is read.
        ASSERT_EQ(result.exitCode, 0) << modes[m] << ": " << result.err;
        csv[m] = test::Slurp(out);
        // Only the compiled run must report a compile time on stderr.
        if (m == 0) {
            ASSERT_NE(result.err.find("Compile time:"), std::string::npos) << result.err;
        }
    }
    const auto compiled = Rows(csv[0]), interpreted = Rows(csv[1]);
    // With --points 50 the output must have 51 rows: the 50 points plus one more row.
    ASSERT_EQ(compiled.size(), 51u);
    ASSERT_EQ(compiled.size(), interpreted.size());
    // Column 0 is not compared. The column count comes from the compiled first row, so every
    // interpreted row must be at least as wide.
    for (size_t c = 1; c < compiled[0].size(); ++c) {
        // The tolerance is relative to the largest magnitude in the interpreted column. A peak of
        // 0.6 allows a difference of up to 6e-10 in every row. A column that is zero throughout
        // gives top 0, so it must match exactly.
        double top = 0;
        for (const auto& row : interpreted)
            top = std::max(top, std::fabs(row[c]));
        for (size_t r = 0; r < compiled.size(); ++r)
            ASSERT_LE(std::fabs(compiled[r][c] - interpreted[r][c]), 1e-9 * top)
                << "column " << c << " row " << r;
    }
#if defined(__x86_64__)
    // Without fused multiply-add the compiled code rounds step for step like the
    // interpreter, so the runs are the same to the last bit.
    EXPECT_EQ(csv[0], csv[1]);
#endif
}

} // namespace
} // namespace kr
