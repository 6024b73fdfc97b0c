// CPU time of this process and of a child program, for benchmarks on a shared machine:
// while other work holds the cores, wall time mostly counts waiting for one.
import { readdirSync, readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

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

/** Milliseconds this process's threads other than the main one have spent on a CPU. */
function helpersMs(): number {
  let total = 0;
  try {
    for (const tid of readdirSync('/proc/self/task')) {
      if (tid === String(process.pid)) continue;
      try {
        total += Number(readFileSync(`/proc/self/task/${tid}/schedstat`, 'utf8').split(' ')[0]) / 1e6 || 0;
      } catch {
        // A thread that ended meanwhile.
      }
    }
  } catch {
    return 0;
  }
  return total;
}

/** Starts a count of CPU milliseconds used by this process's threads other than the main one (the collector's helpers, mostly). */
export function helperMeter(): () => number {
  const start = helpersMs();
  return () => helpersMs() - start;
}

const gc = (globalThis as { gc?: () => void }).gc;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * A full collection (with --expose-gc; without it nothing is done), then a wait of at least
 * `atLeastMs` and until the collector's helper threads have finished with it, up to `limitMs`.
 * The collection only marks; sweeping the heap goes on in helper threads afterwards, about
 * 100-200 ms of their CPU for a heap of a few hundred MB: on two cores they would share the
 * cores with the call timed next, and the page's own thread would sweep for its allocations too.
 * Answers the milliseconds waited.
 */
export async function collectAndSettle(atLeastMs: number, limitMs = 3000): Promise<number> {
  if (!gc) return 0;
  gc();
  const start = performance.now();
  await pause(atLeastMs);
  // Quiet: less than half a millisecond of the helpers' CPU in a 10 ms stretch.
  for (let last = helpersMs(); performance.now() - start < limitMs; ) {
    await pause(10);
    const now = helpersMs();
    if (now - last < 0.5) break;
    last = now;
  }
  return performance.now() - start;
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
