/*
 * Collects named benchmark figures and prints them as a table of medians against aims. Record
 * appends a value under a name, once per run, to a store that lives as long as the process.
 * PrintSummary then walks a fixed list of rows, looks up each row's median by that name and judges
 * it. The names are the sole link between the two sides: a figure that no row names is not
 * printed, and a row without values is left out. It therefore has to be called after the
 * benchmarks have run.
 */
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

namespace {

std::map<std::string, std::vector<double>>& Recorded() {
  // Built at first use, so recording does not depend on the order in which static objects are
  // initialised.
  static std::map<std::string, std::vector<double>> figures;
  return figures;
}

std::optional<double> Median(const std::string& figure) {
  auto found = Recorded().find(figure);
  // No value is distinct from a value of zero: allocation figures are aimed at 0, and a missing
  // one must not pass as such.
  if (found == Recorded().end() || found->second.empty()) return std::nullopt;
  // Sorting a copy keeps the recorded values in run order.
  std::vector<double> values = found->second;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  // An even count averages the middle pair: 1, 2, 3, 4 gives 2.5, where bench::Percentile would
  // pick 2.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum class Aim {
  None,        // shown for what it tells, held to nothing
  AtMost,      // value <= limit
  AtLeast,     // value >= limit
  TimesAtMost  // value <= limit x the median of `of`
};

// One line of the summary. The figure must match the name given to Record exactly, including any
// tag after the slash; the defaults make a row that is shown without an aim.
struct Row {
  std::string label = {};
  std::string figure = {};
  const char* unit = "";
  Aim aim = Aim::None;
  double limit = 0;
  std::string of = {};  // the figure a TimesAtMost limit multiplies
};

Row AtMost(std::string label, std::string figure, const char* unit, double limit) {
  return {.label = std::move(label),
          .figure = std::move(figure),
          .unit = unit,
          .aim = Aim::AtMost,
          .limit = limit};
}

// The frame figures of one level. They leave the bot's Poll out: it stands in for the
// player's finger. The aims are on CPU time; wall time is shown beside it.
void AddFrameRows(std::vector<Row>& rows, const std::string& tag, const std::string& label,
                  Row frameAim) {
  // The caller's row supplies just the unit and the aim; label and figure are filled in here, so
  // one function serves both the fixed limit of the shipped level and the relative limit of the
  // generated ones.
  frameAim.label = "frame, " + label + " (CPU)";
  frameAim.figure = "frame_cpu_us/" + tag;
  rows.push_back(frameAim);
  // The p99 is held to the same level's own median: a median of 18 us allows a p99 of 36 us.
  rows.push_back({.label = "  p99 (CPU)",
                  .figure = "frame_cpu_p99_us/" + tag,
                  .unit = "us",
                  .aim = Aim::TimesAtMost,
                  .limit = 2,
                  .of = "frame_cpu_us/" + tag});
  rows.push_back({.label = "  wall time", .figure = "frame_us/" + tag, .unit = "us"});
  rows.push_back({.label = "  p99 (wall)", .figure = "frame_p99_us/" + tag, .unit = "us"});
  rows.push_back({.label = "  bot's share (median)", .figure = "bot_us/" + tag, .unit = "us"});
  rows.push_back({.label = "  with the bot", .figure = "frame_with_bot_us/" + tag, .unit = "us"});
  rows.push_back(AtMost("  frames allocating", "frames_allocating/" + tag, "", 0));
  rows.push_back(AtMost("  allocations", "allocations/" + tag, "", 0));
}

// The aims the engine work is held to.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  AddFrameRows(rows, "shipped", "longest shipped level",
               {.unit = "us", .aim = Aim::AtMost, .limit = 20});
  // Longer levels are measured against the shipped one, which checks that frame cost hardly grows
  // with the key count: if the shipped median is 16 us, both may take up to 24 us.
  for (const char* keys : {"5000", "20000"}) {
    AddFrameRows(rows, keys, std::string(keys) + " keys",
                 {.unit = "us", .aim = Aim::TimesAtMost, .limit = 1.5, .of = "frame_cpu_us/shipped"});
  }
  rows.push_back(AtMost("start-up, new process", "startup_process_ms", "ms", 15));
  rows.push_back({.label = "  to its exit", .figure = "lifetime_process_ms", .unit = "ms"});
  rows.push_back(AtMost("start-up, in process", "startup_in_process_ms", "ms", 15));
  rows.push_back(AtMost("reload, longest shipped level", "reload_ms/shipped", "ms", 2));
  rows.push_back(AtMost("reload, 5000 keys", "reload_ms/5000", "ms", 20));
  rows.push_back(
      {.label = "headless levels a second, 1 game", .figure = "levels_per_second", .unit = "/s"});
  rows.push_back({.label = "  with --jobs (a game a core)",
                  .figure = "levels_per_second_jobs",
                  .unit = "/s",
                  .aim = Aim::AtLeast,
                  .limit = 50});
  rows.push_back({.label = "  jobs (cores, at most 8)", .figure = "jobs"});
  rows.push_back(AtMost("heap per key", "bytes_per_key", "B", 1024));
  // One is the copy's name: "key_white(Clone)" is longer than a string keeps in place.
  rows.push_back({.label = "a key copied in and destroyed in play: allocations",
                  .figure = "key_in_and_out_allocations"});
  rows.push_back({.label = "  its copy (median)", .figure = "key_copy_us", .unit = "us"});
  rows.push_back({.label = "windowed, 1080x1920: frames a second",
                  .figure = "windowed_fps",
                  .unit = "/s",
                  .aim = Aim::AtLeast,
                  .limit = 120});
  rows.push_back({.label = "  frame p99", .figure = "windowed_frame_p99_ms", .unit = "ms"});
  rows.push_back({.label = "  game step (CPU, without the bot)",
                  .figure = "windowed_step_cpu_us",
                  .unit = "us"});
  rows.push_back({.label = "  drawing and showing", .figure = "windowed_draw_ms", .unit = "ms"});
  rows.push_back({.label = "  draw calls", .figure = "windowed_draw_calls"});
  rows.push_back(AtMost("  game frames allocating", "windowed_step_frames_allocating", "", 0));
  rows.push_back({.label = "  drawing's allocations a frame (driver's too)",
                  .figure = "windowed_draw_allocations_per_frame"});
  rows.push_back(AtMost("windowed start-up, new process", "windowed_startup_ms", "ms", 150));
  for (const char* tag : {"shipped", "20000"}) {
    // A std::string makes the comparison below one of text; comparing the bare pointers would
    // compare addresses.
    const std::string t = tag;
    const std::string level = t == "shipped" ? "longest shipped level" : "20000 keys";
    rows.push_back({.label = "scene draw, " + level + " (GL)",
                    .figure = "scene_draw_ms/" + t,
                    .unit = "ms"});
    rows.push_back({.label = "  p99", .figure = "scene_draw_p99_ms/" + t, .unit = "ms"});
    rows.push_back(AtMost("  draw calls", "scene_draw_calls/" + t, "", 16));
    rows.push_back({.label = "  allocations (driver's too)", .figure = "scene_draw_allocations/" + t});
    rows.push_back(
        {.label = "  frames allocating (driver)", .figure = "scene_draw_frames_allocating/" + t});
    rows.push_back(
        {.label = "  batching, the renderer's own", .figure = "scene_batch_us/" + t, .unit = "us"});
    // Only the batching is held to zero allocations, since the counts above it include the
    // driver's.
    rows.push_back(AtMost("  batching allocations", "scene_batch_allocations/" + t, "", 0));
  }
  rows.push_back({.label = "audio block, 32 voices (CPU)", .figure = "audio_block_cpu_us", .unit = "us"});
  rows.push_back({.label = "  p99 (CPU)", .figure = "audio_block_cpu_p99_us", .unit = "us"});
  rows.push_back({.label = "  wall time", .figure = "audio_block_us", .unit = "us"});
  rows.push_back(AtMost("  share of a core", "audio_core_percent", "%", 5));
  rows.push_back(AtMost("  allocations mixing", "audio_allocations", "", 0));
  return rows;
}

}  // namespace

void Record(const std::string& figure, double value) {
  Recorded()[figure].push_back(value);
}

void PrintSummary() {
  // Nothing is recorded when no benchmark ran, and then not even the heading is printed.
  if (Recorded().empty()) return;
  std::printf("\n%-32s %14s  %-30s %s\n", "figure (median of runs)", "value", "aim", "");
  for (const Row& row : Rows()) {
    std::optional<double> value = Median(row.figure);
    // A filtered run thus lists only the figures it produced.
    if (!value) continue;
    char aim[64] = "";
    // Stays true for rows without an aim, but they show no verdict, because the aim text is empty.
    bool pass = true;
    switch (row.aim) {
      case Aim::None:
        break;
      case Aim::AtMost:
        std::snprintf(aim, sizeof aim, "<= %g %s", row.limit, row.unit);
        pass = *value <= row.limit;
        break;
      case Aim::AtLeast:
        std::snprintf(aim, sizeof aim, ">= %g %s", row.limit, row.unit);
        pass = *value >= row.limit;
        break;
      case Aim::TimesAtMost: {
        std::optional<double> reference = Median(row.of);
        // The reference may not have been measured, as when a filter leaves out the shipped level.
        // The aim then stays empty and the value is printed without a verdict.
        if (!reference) break;
        // Prints the factor, the reference and their product, such as "<= 1.5x 16.0 = 24.0 us".
        std::snprintf(aim, sizeof aim, "<= %gx %.1f = %.1f %s", row.limit, *reference,
                      row.limit * *reference, row.unit);
        // The unrounded value is compared, as in the cases above, so 20.04 against a limit of 20
        // shows as 20.0 and still fails.
        pass = *value <= row.limit * *reference;
        break;
      }
    }
    // Counts and bytes are whole numbers; times keep a decimal.
    const int decimals = *row.unit && row.unit[0] != 'B' ? 1 : 0;
    // The widths are minimums: a longer label is printed whole and pushes its line to the right.
    std::printf("%-32s %10.*f %-3s  %-30s %s\n", row.label.c_str(), decimals, *value, row.unit, aim,
                row.aim == Aim::None || !*aim ? ""
                : pass                        ? "pass"
                                              : "FAIL");
  }
  std::fflush(stdout);
}

}  // namespace bench
