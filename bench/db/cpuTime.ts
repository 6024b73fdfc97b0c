// CPU time of this process and of a child program, for benchmarks on a shared machine:
// while other work holds the cores, wall time mostly counts waiting for one.
import { readdirSync, readFileSync } from 'node:fs';

/**
 * Nanoseconds the process's threads have spent on a CPU (/proc/PID/task/TID/schedstat), or 0
 * when unknown. Every thread counts: the service copies its log on a thread of its own.
 */
export function scheduledNs(pid: number | undefined): number {
  if (pid === undefined) return 0;
  try {
    let total = 0;
    for (const tid of readdirSync(`/proc/${pid}/task`)) total += Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]) || 0;
    return total;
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
