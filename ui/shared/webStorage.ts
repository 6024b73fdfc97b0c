// The page's web storage, or null where there is none or reading it throws (a sandboxed or
// private context): callers then keep what they have in memory.
export function webStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}
