// The rules between the groups of a wrapping strip: a rule stands only between two
// buttons of the same row, never alone at the end or start of one.
import { useLayoutEffect, type RefObject } from 'react';

const midOf = (r: DOMRect) => r.top + r.height / 2;
const sameRow = (a: DOMRect, b: DOMRect) => midOf(a) >= b.top && midOf(a) <= b.bottom;

function placeRules(strip: HTMLElement, ruleSelector: string) {
  for (const rule of strip.querySelectorAll<HTMLElement>(ruleSelector)) {
    const before = rule.previousElementSibling?.querySelectorAll('button');
    const after = rule.nextElementSibling?.querySelector('button');
    const last = before?.[before.length - 1];
    const own = rule.getBoundingClientRect();
    const between = !!last && !!after && sameRow(own, last.getBoundingClientRect()) && sameRow(own, after.getBoundingClientRect());
    // Hidden, not removed: the rule keeps its room, so the rows do not move under it.
    rule.style.visibility = between ? '' : 'hidden';
  }
}

export function useRowRules(strip: RefObject<HTMLElement | null>, ruleSelector: string, layoutKey: string) {
  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return;
    placeRules(el, ruleSelector);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => placeRules(el, ruleSelector));
    observer.observe(el);
    return () => observer.disconnect();
  }, [strip, ruleSelector, layoutKey]);
}
