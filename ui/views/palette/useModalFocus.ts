import { useLayoutEffect, type RefObject } from 'react';

const TABBABLE = 'input:not([disabled]), button:not([disabled]), textarea:not([disabled]), select:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

/**
 * Focus for a light modal box: while `open`, focus starts on `first`, Tab and Shift+Tab go
 * round the box's own controls, and on closing focus goes back where it was. Done by hand
 * rather than by a dialog library, whose focus scope and aria-hidden on every other element
 * restyle a full page before the box can show.
 */
export function useModalFocus(open: boolean, box: RefObject<HTMLElement | null>, first: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    if (!open) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    first.current?.focus();
    const el = box.current;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || !el) return;
      const stops = [...el.querySelectorAll<HTMLElement>(TABBABLE)].filter((x) => x.tabIndex >= 0);
      if (stops.length === 0) return;
      const at = stops.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at < 0 || at === stops.length - 1 ? 0 : at + 1;
      e.preventDefault();
      stops[next].focus();
    };
    el?.addEventListener('keydown', onKey);
    return () => {
      el?.removeEventListener('keydown', onKey);
      // back to where the user was, unless something else took focus meanwhile
      const active = document.activeElement;
      if (before?.isConnected && (!active || active === document.body || el?.contains(active))) before.focus();
    };
  }, [open, box, first]);
}
