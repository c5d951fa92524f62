#pragma once

#include <string>

// The figures the cases measure, collected over repetitions so that one summary at the end
// shows each figure's median next to the aim it is held to.
namespace bench {

void Record(const std::string& figure, double value);

// A table of every figure recorded: its median, its aim and whether it meets it.
void PrintSummary();

}  // namespace bench
