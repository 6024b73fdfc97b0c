// Where the main window's toasts sit: 24 px from the bottom, or above the docked compose sheet
// (its height plus 40 px more) while it is open, following the sheet as it resizes.
import { useEffect, useState } from 'react';
import { useMailStore } from '../store/port';

export const TOAST_BOTTOM = 24;
const ABOVE_SHEET = 40;
const DOCKED_SHEET = '.compose--dock';

export function toastOffset(sheetHeight: number): number {
  return sheetHeight > 0 ? TOAST_BOTTOM + sheetHeight + ABOVE_SHEET : TOAST_BOTTOM;
}

export function useToastOffset(): number {
  const docked = useMailStore((s) => s.composeOpen && (s.mailbox?.settings.composeMode ?? 'dock') === 'dock');
  const [height, setHeight] = useState(0);
  useEffect(() => {
    if (!docked) {
      setHeight(0);
      return;
    }
    let sheet: Element | null = null;
    const measure = () => setHeight(sheet ? Math.round(sheet.getBoundingClientRect().height) : 0);
    const sized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    // The sheet comes with the compose code, loaded on demand, and may leave the dock (floating).
    const find = () => {
      const now = document.querySelector(DOCKED_SHEET);
      if (now === sheet) return;
      if (sheet) sized?.unobserve(sheet);
      sheet = now;
      if (sheet) sized?.observe(sheet);
      measure();
    };
    const added = new MutationObserver(find);
    added.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
    find();
    return () => {
      added.disconnect();
      sized?.disconnect();
    };
  }, [docked]);
  return toastOffset(height);
}
