// CPU time of this process and of a child program, for benchmarks on a shared machine:
// while other work holds the cores, wall time mostly counts waiting for one.
import { readFileSync } from 'node:fs';

/** Nanoseconds the process has spent on a CPU (/proc/PID/schedstat), or 0 when unknown. */
function scheduledNs(pid: number | undefined): number {
  if (pid === undefined) return 0;
  try {
    return Number(readFileSync(`/proc/${pid}/schedstat`, 'utf8').split(' ')[0]) || 0;
  } catch {
    return 0;
  }
}

/** Starts a count of CPU milliseconds used by this process and the given child together. */
export function cpuMeter(child?: number): () => number {
  const own = process.cpuUsage();
  const theirs = scheduledNs(child);
  return () => {
    const used = process.cpuUsage(own);
    return (used.user + used.system) / 1000 + (scheduledNs(child) - theirs) / 1e6;
  };
}
