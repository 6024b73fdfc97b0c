// Work for a moment when the window has nothing else to do (within 2 s at the latest); returns its cancel.
export type Idle = (work: () => void) => () => void;

export const whenIdle: Idle = (work) => {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(work, { timeout: 2000 });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(work, 100);
  return () => clearTimeout(id);
};
