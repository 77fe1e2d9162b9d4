/* Start-up and termination timed from spawn to reap.
 *
 * Usage: startup_timer ROUNDS SPAWNS PROGRAM...
 * Every round spawns each program SPAWNS times in turn, in an order that
 * rotates from round to round, so that a change in the machine's load falls
 * on all of them alike.  One spawn is timed from just before posix_spawn to
 * the return of wait4, standard input and output on /dev/null; wait4's
 * resource use gives the child's minor page faults.  The first program is
 * the peer: each line gives its ratio to it.
 *
 * Printed per program: the median of every spawn, its 10th and 90th
 * percentiles, the smallest and largest round median, the median of the
 * minor page faults, and the ratios of the median and the 10th percentile to
 * the peer's.  A program that fails to start or exits other than with 0 is
 * an error (exit status 1).
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct samples {
  double* values;
  size_t count;
};

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* The value at fraction `at` (0..1) of the sorted samples. */
static double quantile(struct samples s, double at) {
  qsort(s.values, s.count, sizeof *s.values, by_value);
  size_t index = (size_t)(at * (double)(s.count - 1) + 0.5);
  return s.values[index];
}

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* One spawn of `program`: its time in microseconds and its minor faults;
   0 on success. */
static int spawn_once(const char* program, posix_spawn_file_actions_t* actions, double* us, long* faults) {
  char* argv[] = {(char*)program, NULL};
  pid_t pid;
  double start = now_us();
  if (posix_spawn(&pid, program, actions, NULL, argv, environ) != 0) return -1;
  int status;
  struct rusage use;
  if (wait4(pid, &status, 0, &use) != pid) return -1;
  *us = now_us() - start;
  *faults = use.ru_minflt;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

static const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: startup_timer ROUNDS SPAWNS PROGRAM...\n");
    return 2;
  }
  int rounds = atoi(argv[1]), spawns = atoi(argv[2]);
  int n = argc - 3;
  char** programs = argv + 3;
  if (rounds <= 0 || spawns <= 0) {
    fprintf(stderr, "startup_timer: ROUNDS and SPAWNS are positive counts\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  size_t per_program = (size_t)rounds * (size_t)spawns;
  double* times = calloc((size_t)n * per_program, sizeof *times);
  double* faults = calloc((size_t)n * per_program, sizeof *faults);
  double* round_medians = calloc((size_t)n * (size_t)rounds, sizeof *round_medians);
  if (!times || !faults || !round_medians) return 2;

  /* Each program once before timing: its pages are in the page cache. */
  for (int i = 0; i < n; ++i) {
    double us;
    long f;
    if (spawn_once(programs[i], &actions, &us, &f) != 0) {
      fprintf(stderr, "startup_timer: %s did not run and exit with 0\n", programs[i]);
      return 1;
    }
  }
  for (int k = 0; k < rounds; ++k) {
    for (int j = 0; j < n; ++j) {
      int i = (j + k) % n;
      double* t = times + (size_t)i * per_program + (size_t)k * (size_t)spawns;
      double* f = faults + (size_t)i * per_program + (size_t)k * (size_t)spawns;
      for (int s = 0; s < spawns; ++s) {
        long minflt;
        if (spawn_once(programs[i], &actions, &t[s], &minflt) != 0) {
          fprintf(stderr, "startup_timer: %s did not run and exit with 0\n", programs[i]);
          return 1;
        }
        f[s] = (double)minflt;
      }
      double* copy = malloc((size_t)spawns * sizeof *copy);
      if (!copy) return 2;
      memcpy(copy, t, (size_t)spawns * sizeof *copy);
      round_medians[(size_t)i * (size_t)rounds + (size_t)k] = quantile((struct samples){copy, (size_t)spawns}, 0.5);
      free(copy);
    }
  }

  printf("%-22s %9s %9s %9s %17s %7s %7s %7s\n", "program", "median", "p10", "p90", "round medians",
         "faults", "ratio", "p10 r.");
  double peer_median = 0, peer_low = 0;
  for (int i = 0; i < n; ++i) {
    struct samples all = {times + (size_t)i * per_program, per_program};
    struct samples rm = {round_medians + (size_t)i * (size_t)rounds, (size_t)rounds};
    struct samples f = {faults + (size_t)i * per_program, per_program};
    double median = quantile(all, 0.5), low = quantile(all, 0.1), high = quantile(all, 0.9);
    double rm_low = quantile(rm, 0.0), rm_high = quantile(rm, 1.0);
    if (i == 0) {
      peer_median = median;
      peer_low = low;
    }
    char spread[40];
    snprintf(spread, sizeof spread, "%.1f..%.1f", rm_low, rm_high);
    printf("%-22s %9.1f %9.1f %9.1f %17s %7.0f %7.2f %7.2f\n", base_name(programs[i]), median, low, high,
           spread, quantile(f, 0.5), median / peer_median, low / peer_low);
  }
  printf("(microseconds from spawn to reap: %d rounds of %d spawns each, the order rotating; faults: the\n"
         " median of the minor page faults; ratios: the median and the 10th percentile over %s's)\n",
         rounds, spawns, base_name(programs[0]));
  return 0;
}
