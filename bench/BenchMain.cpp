// Pianopath's benchmarks: what a frame of play costs on the longest shipped level and on
// generated levels of 5000 and 20000 keys, what starting, reloading and a key's memory cost,
// and how many levels a second the headless autoplay gets through. Each case reports its
// figures as counters; a summary at the end gives each figure's median over the runs next to
// its aim, with pass or FAIL.
//
//   build/bench/pianopath_bench                                 every case once
//   build/bench/pianopath_bench --benchmark_repetitions=3       three runs of each, medians
//   build/bench/pianopath_bench --benchmark_filter=FrameOfPlay  frames of play (PlayBench.cpp)
//   build/bench/pianopath_bench --benchmark_filter=StartUp      start-up (LoadBench.cpp)
//   build/bench/pianopath_bench --benchmark_filter=Reload       reloads (LoadBench.cpp)
//   build/bench/pianopath_bench --benchmark_filter=HeapPerKey   memory per key (LoadBench.cpp)
//   build/bench/pianopath_bench --benchmark_filter=AutoplayLevels  levels a second, one game and
//                                                                   a game per core
//   build/bench/pianopath_bench --benchmark_filter=AudioMix     a 10 ms audio block, 32 voices
//                                                                   (AudioBench.cpp)
//
// Build optimised (scripts/test builds RelWithDebInfo); heap counts are off in the sanitizer
// build.

#include <benchmark/benchmark.h>

#include "Figures.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintSummary();
  return 0;
}
