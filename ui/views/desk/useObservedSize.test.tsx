// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, expect, test } from 'vitest';
import { useObservedSize, type Size } from './useObservedSize';

// An observer the test fires by hand, standing in for the browser's report after layout.
const observers: { callback: () => void; targets: Element[] }[] = [];
globalThis.ResizeObserver = class {
  private entry: { callback: () => void; targets: Element[] };
  constructor(callback: () => void) {
    this.entry = { callback, targets: [] };
    observers.push(this.entry);
  }
  observe(el: Element) {
    this.entry.targets.push(el);
  }
  unobserve() {}
  disconnect() {
    observers.splice(observers.indexOf(this.entry), 1);
  }
} as never;
afterEach(cleanup);

function Probe({ seen, reads, follow = true, tag = 0 }: { seen: Size[]; reads: string[]; follow?: boolean; tag?: number }) {
  const ref = useRef<HTMLDivElement>(null);
  seen.push(useObservedSize(ref, follow));
  return (
    <div
      ref={(el) => {
        ref.current = el;
        if (!el) return;
        // the inner size, counted each time it is read
        Object.defineProperty(el, 'clientWidth', { configurable: true, get: () => (reads.push('width'), 640 + tag) });
        Object.defineProperty(el, 'clientHeight', { configurable: true, get: () => (reads.push('height'), 480) });
      }}
    />
  );
}

test('the size is not read while mounting; the window stands in until the observer reports', () => {
  const seen: Size[] = [];
  const reads: string[] = [];
  render(<Probe seen={seen} reads={reads} />);
  expect(reads).toEqual([]);
  expect(seen.at(-1)).toEqual({ width: window.innerWidth, height: window.innerHeight });
  expect(observers).toHaveLength(1);
  act(() => observers[0].callback());
  expect(seen.at(-1)).toEqual({ width: 640, height: 480 });
  // the same size again is the same object: what depends on it is not worked out again
  const size = seen.at(-1);
  act(() => observers[0].callback());
  expect(seen.at(-1)).toBe(size);
});

test('a size not followed draws nothing; the next draw reads the latest, and following again draws each change', () => {
  const seen: Size[] = [];
  const reads: string[] = [];
  const view = render(<Probe seen={seen} reads={reads} follow={false} />);
  act(() => observers[0].callback());
  expect(seen).toHaveLength(1);
  expect(reads).toEqual(['width', 'height']);
  // drawn for another reason
  view.rerender(<Probe seen={seen} reads={reads} follow={false} />);
  expect(seen.at(-1)).toEqual({ width: 640, height: 480 });
  view.rerender(<Probe seen={seen} reads={reads} follow tag={20} />);
  const drawn = seen.length;
  act(() => observers[0].callback());
  expect(seen.length).toBe(drawn + 1);
  expect(seen.at(-1)).toEqual({ width: 660, height: 480 });
});
