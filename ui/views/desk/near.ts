// One observer for every placeholder period on the desk, measured against the desk's own
// scroller so the margin really reaches ahead of what is visible.
export interface NearWatcher {
  watch(el: Element, onNear: () => void): () => void;
  disconnect(): void;
}

export function nearWatcher(root: Element | null, margin: string): NearWatcher {
  const waiting = new Map<Element, () => void>();
  const io =
    typeof IntersectionObserver === 'undefined'
      ? null
      : new IntersectionObserver(
          (entries) => {
            for (const e of entries) {
              if (!e.isIntersecting) continue;
              const onNear = waiting.get(e.target);
              waiting.delete(e.target);
              io?.unobserve(e.target);
              onNear?.();
            }
          },
          { root, rootMargin: margin },
        );
  return {
    watch(el, onNear) {
      // without an observer (old engines, tests) everything counts as near
      if (!io) {
        onNear();
        return () => {};
      }
      waiting.set(el, onNear);
      io.observe(el);
      return () => {
        waiting.delete(el);
        io.unobserve(el);
      };
    },
    disconnect() {
      waiting.clear();
      io?.disconnect();
    },
  };
}
